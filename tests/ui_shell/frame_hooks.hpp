#pragma once
// The hooks a test needs to run the program's whole frame headless: keys and
// effect shortcuts, the timeline panel, the modal layer, the transport bar
// and toolbar (no window to control) and the menus. Jobs, update threads and
// the tool windows stay out: a frame draws without them.

#include <memory>

#include "shell_fixture.hpp"
#include "ui/shell/app/shell_hooks.hpp"

namespace vorlane::ui::shell::testing {

void install_frame_hooks(ShellHooks& hooks);

/// A user past the first run, one output device, the whole frame's hooks.
class WholeFrameTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    skip_first_run();
    add_default_output("Speakers");
    install_frame_hooks(hooks);
  }
  void TearDown() override { app.reset(); }

  std::unique_ptr<App> app;
};

}  // namespace vorlane::ui::shell::testing
