// The cursor a frame asks for reaches the window: the whole window drawn
// headless through the frame the window runs, with a stand-in for the
// window's cursors recording what it was told to show.

#include <gtest/gtest.h>

#include <vector>

#include "frame_hooks.hpp"
#include "media/generators.hpp"
#include "model/tracks.hpp"
#include "shell_fixture.hpp"
#include "ui/shell/frame/shell_window_client.hpp"
#include "ui/timeline/lane_layout.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::shell::testing {
namespace {

using platform::CursorIcon;

struct RecordedCursors final : platform::CursorSetter {
  void set(CursorIcon icon) override { shown.push_back(icon); }
  std::vector<CursorIcon> shown;
};

class WindowCursor : public WholeFrameTest {
 protected:
  void SetUp() override {
    WholeFrameTest::SetUp();
    app = make_app();
    auto asset = media::generate_silence_asset(48000 * 4);
    ASSERT_TRUE(asset.has_value());
    model::add_track(app->doc.project, *asset, 0);
    frames(8);  // the layout settles
  }

  /// The cursor the window was told to show in one frame.
  CursorIcon frame() {
    const std::size_t before = cursors.shown.size();
    ui.bare_frame([&](toolkit::FrameInput&) { shell_frame(*app, {}, cursors); });
    EXPECT_EQ(cursors.shown.size(), before + 1) << "one cursor a frame";
    return cursors.shown.empty() ? CursorIcon::Count : cursors.shown.back();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      frame();
    }
  }
  ImRect rect(std::string_view name) {
    const ImRect* r = ui.rect_of(name);
    EXPECT_NE(r, nullptr) << name;
    return r != nullptr ? *r : ImRect();
  }

  toolkit::HeadlessUi ui;
  RecordedCursors cursors;
};

TEST_F(WindowCursor, TheCursorAPanelAsksForIsShown) {
  const ImRect ruler = rect("timeline_ruler");
  const ImRect name = rect("track_name");
  const float row_bottom = ruler.Max.y + timeline::row_height(app->doc.project.tracks[0].height);

  struct Case {
    const char* where;
    ImVec2 at;
    CursorIcon shown;
  };
  const Case cases[] = {
      // The track's height handle, at the bottom of its header.
      {"height handle", {name.Min.x + 20.0f, row_bottom - 1.0f}, CursorIcon::ResizeVertical},
      // ImGui's own text field: the I-beam.
      {"name field", name.GetCenter(), CursorIcon::Text},
      // The ruler, away from the playhead and the markers.
      {"ruler",
       {ruler.Min.x + ruler.GetWidth() * 0.6f, ruler.GetCenter().y},
       CursorIcon::PointingHand},
  };
  for (const Case& c : cases) {
    ui.move_mouse(c.at);
    frame();  // ImGui's hover follows the pointer one frame late
    EXPECT_EQ(frame(), c.shown) << c.where;
  }
}

TEST_F(WindowCursor, APanWithTheMiddleButtonShowsTheGrabbingHand) {
  const ImRect ruler = rect("timeline_ruler");
  const ImVec2 lane(ruler.Min.x + 300.0f, ruler.Max.y + 40.0f);
  ui.move_mouse(lane);
  frames(2);
  ui.set_button(2, true);
  frame();
  ui.move_mouse(ImVec2(lane.x - 30.0f, lane.y));
  EXPECT_EQ(frame(), CursorIcon::Grabbing);
  // The pointer rests a frame while the button still holds the view: the
  // hand stays (the lane's I-beam showed between two movements).
  EXPECT_EQ(frame(), CursorIcon::Grabbing);
  ui.set_button(2, false);
  frame();
  EXPECT_NE(frame(), CursorIcon::Grabbing);
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
