#pragma once
// The top chrome (transport bar and status area) in headless frames over an
// App past its first run whose default output is "Speakers"; the commands the
// chrome asks for are kept, its other requests applied as the frame does.

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <memory>
#include <vector>

#include "shell_fixture.hpp"
#include "ui/platform/window_control.hpp"
#include "ui/shell/commands/command.hpp"
#include "ui/shell/frame/bars_hook.hpp"
#include "ui/shell/operations/apply_command.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::shell::testing {

class TopChromeFrames : public ShellTest {
 protected:
  /// A suite adds its other devices, then calls `make_app`.
  void SetUp() override {
    ShellTest::SetUp();
    skip_first_run();
    add_default_output("Speakers");
  }
  void TearDown() override { app.reset(); }

  std::function<void(toolkit::FrameInput&)> body() {
    return [this](toolkit::FrameInput& in) {
      const bars::TransportBarRequest r = show_top_chrome(
          *app, PanelFrame{dark, language, &in, engine_view_of(app->audio.engine)}, &window);
      place_transport_tour_targets(*app, r);
      if (r.pending_command) {
        commands.push_back(*r.pending_command);
        apply_command(*app, *r.pending_command);
      }
    };
  }
  /// The item's rectangle in the last frame (an empty one when it was not drawn).
  const ImRect& rect(const char* name) {
    const ImRect* r = ui.rect_of(name);
    EXPECT_NE(r, nullptr) << name;
    static const ImRect none;
    return r != nullptr ? *r : none;
  }

  const toolkit::ThemePalette dark = toolkit::theme_palette(true);
  toolkit::Language language = toolkit::Language::En;
  toolkit::HeadlessUi ui;
  platform::FakeWindowControl window;
  std::vector<Command> commands;
  std::unique_ptr<App> app;
};

}  // namespace vorlane::ui::shell::testing
