// A frame in which nothing changes must not churn the heap: the whole window
// (menu bar, bars, timeline, panels) is drawn headless several times, and the
// allocations during the last frame's update are counted.

#include <gtest/gtest.h>

#include "frame_hooks.hpp"
#include "media/generators.hpp"
#include "model/tracks.hpp"
#include "shell_fixture.hpp"
#include "support/realtime_checks.hpp"
#include "ui/shell/frame/app_update.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::shell::testing {
namespace {

class SteadyFrame : public WholeFrameTest {
 protected:
  /// Allocations of one whole frame on this thread.
  std::uint64_t frame() {
    std::uint64_t counted = 0;
    ui.bare_frame([&](toolkit::FrameInput& in) {
      FrameContext fc;
      fc.input = in;
      const vorlane::test::CountAllocations count;
      app_update(*app, fc);
      counted = count.count();
    });
    return counted;
  }

  toolkit::HeadlessUi ui;
};

TEST_F(SteadyFrame, AllocatesNothing) {
  app = make_app();
  ui.toolkit().rect_log = nullptr;  // the program records no widget rectangles
  // A project to draw: four tracks with a clip each.
  for (int i = 0; i < 4; ++i) {
    auto asset = media::generate_silence_asset(48000);
    ASSERT_TRUE(asset.has_value());
    model::add_track(app->doc.project, *asset, 0);
  }
  // Let the first frames build the menu, the fonts' caches and the layout.
  for (int i = 0; i < 5; ++i) {
    frame();
  }
  const std::uint64_t steady = frame();
  RecordProperty("allocations", static_cast<int>(steady));
  // 120 before the menu was shared and the names reused, 29 before the bars'
  // readouts were formatted in place and the timeline kept its scratch
  // memory from frame to frame.
  EXPECT_EQ(steady, 0u) << "allocations in a frame where nothing changes";
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
