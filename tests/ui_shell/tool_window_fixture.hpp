#pragma once
// The tool windows as the user meets them: a settled App (English, no tour)
// with the real window contents installed, the modal layer run in headless
// frames, and clicks on the rectangles the windows record.

#include <gtest/gtest.h>

#include <imgui.h>

#include <memory>
#include <string>

#include "shell_fixture.hpp"
#include "ui/shell/modals/modal_layer.hpp"
#include "ui/shell/modals/tool_window_hook.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::shell::testing {

class ToolWindowTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    skip_first_run();
    install_tool_windows(hooks);
  }

  /// The App, once the test has set up its devices and hooks.
  App& start() {
    app = make_app();
    app->jobs.status_text.clear();
    return *app;
  }

  /// One frame of the modal layer.
  void frame() {
    ui.bare_frame([this](toolkit::FrameInput& in) { show_modals(*app, in); });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      frame();
    }
  }
  /// A frame in which `keycode` is pressed (`scancode`: what ImGui sees).
  void press(std::int32_t keycode, std::int32_t scancode = -1) {
    ui.press_key(keycode, toolkit::kModNone, scancode);
    frame();
  }

  /// The centre of a recorded rectangle (fails the test when there is none).
  ImVec2 centre(const std::string& name) {
    const ImRect* r = ui.rect_of(name);
    EXPECT_NE(r, nullptr) << name;
    return r != nullptr ? r->GetCenter() : ImVec2(-100.0f, -100.0f);
  }
  /// Pointer over `name`, pressed, released: three frames.
  void click(const std::string& name) {
    ui.move_mouse(centre(name));
    frame();
    ui.set_button(0, true);
    frame();
    ui.set_button(0, false);
    frame();
  }

  bool is_open() const { return is_tool_window(app->overlay.modal); }

  toolkit::HeadlessUi ui{ImVec2(1400.0f, 860.0f)};
  std::unique_ptr<App> app;
};

}  // namespace vorlane::ui::shell::testing
