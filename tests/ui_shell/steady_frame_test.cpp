// A frame in which nothing changes must not churn the heap: the whole window
// (menu bar, bars, timeline, panels) is drawn headless several times, and the
// allocations of the test thread during the last frame are counted.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "shell_fixture.hpp"
#include "ui/shell/app_keyboard.hpp"
#include "ui/shell/app_update.hpp"
#include "ui/shell/menu_commands.hpp"
#include "ui/shell/modal_layer.hpp"
#include "ui/shell/timeline_panel_hook.hpp"
#include "ui/shell/transport_bar.hpp"
#include "ui/toolkit/headless.hpp"

namespace {

// Counts the allocations of the thread that switched counting on.
thread_local bool t_counting = false;
std::atomic<std::size_t> g_allocations{0};

void* counted_alloc(std::size_t n) {
  if (t_counting) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
  }
  if (void* p = std::malloc(n == 0 ? 1 : n)) {
    return p;
  }
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) {
  return counted_alloc(n);
}
void* operator new[](std::size_t n) {
  return counted_alloc(n);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace vorlane::ui::shell::testing {
namespace {

class SteadyFrame : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    write_setting_file("language.txt", "en");
    write_setting_file("tour_seen_v1.txt", "1");
    add_default_output("Speakers");
    install_keyboard_and_effects(hooks);
    install_timeline_panel(hooks);
    install_modal_layer(hooks);
    install_transport_and_toolbar(hooks, nullptr);
    install_menus(hooks);
  }
  void TearDown() override { app.reset(); }

  /// Allocations of one whole frame on this thread.
  std::size_t frame() {
    std::size_t counted = 0;
    ui.bare_frame([&](toolkit::FrameInput& in) {
      FrameContext fc;
      fc.input = in;
      g_allocations.store(0);
      t_counting = true;
      app_update(*app, fc);
      t_counting = false;
      counted = g_allocations.load();
    });
    return counted;
  }

  toolkit::HeadlessUi ui;
  std::unique_ptr<App> app;
};

TEST_F(SteadyFrame, AllocatesAtMostAHandful) {
  app = make_app();
  ui.toolkit().rect_log = nullptr;  // the program records no widget rectangles
  // A project to draw: two tracks with clips, and a marker.
  for (int i = 0; i < 2; ++i) {
    const std::uint64_t id =
        model::add_default_track(app->doc.project, "Track " + std::to_string(i + 1));
    (void)id;
  }
  // Let the first frames build the menu, the fonts' caches and the layout.
  for (int i = 0; i < 5; ++i) {
    frame();
  }
  const std::size_t steady = frame();
  RecordProperty("allocations", static_cast<int>(steady));
  EXPECT_LE(steady, 8u) << "allocations in a frame where nothing changes";
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
