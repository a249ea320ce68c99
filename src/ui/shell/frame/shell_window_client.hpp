#pragma once
// The shell as the window's client: builds the App when the window exists,
// runs one App update per frame and hands the window the next repaint
// deadline; drops the App (engine first) before the window goes.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/platform/window.hpp"
#include "ui/shell/app/app.hpp"
#include "ui/shell/frame/smoke_script.hpp"
#include "ui/toolkit/fonts.hpp"

namespace vorlane::ui::shell {

/// One frame of the App in the window (between ImGui's NewFrame and Render):
/// its update; the cursor the frame asked for, shown through `cursors`; the
/// next repaint deadline, the clear colour and whether the frame may be
/// shown.
platform::FrameResult shell_frame(App& app, platform::FrameEvents events,
                                  platform::CursorSetter& cursors);

class ShellWindowClient final : public platform::WindowClient {
 public:
  /// `smoke`: what the window smoke test asks for (empty in a user's start).
  ShellWindowClient(std::vector<std::string> args, Instant start_instant, SmokeScript smoke = {});
  /// The client of an App built elsewhere, as after `start` (tests: an App
  /// over fake devices and jobs); only the end's questions are asked of it.
  explicit ShellWindowClient(std::unique_ptr<App> app);
  ~ShellWindowClient() override;

  bool start(platform::PlatformServices& services) override;
  bool before_frame() override;
  platform::FrameResult frame(platform::FrameEvents events) override;
  /// No input reaches the App while a file dialog is open over it.
  bool input_blocked() override;
  /// Ready once no job runs and no file dialog is open: a save or export
  /// still writing keeps the window drawing its status and spinner until it
  /// is done; an open dialog is ended (its tool is killed, its answer
  /// dropped), so that a quit or a close is never held by it.
  bool ready_to_end() override;
  /// While a job still runs: letting the App go would wait for it (an
  /// export's file is written to its end, never cut off) with no frame drawn.
  bool stop_would_wait() override;
  void stop() override;

  /// The App while the window exists (null before `start` and after `stop`).
  App* app() noexcept { return app_.get(); }

 private:
  std::vector<std::string> args_;
  Instant start_instant_;
  toolkit::ToolkitContext toolkit_;
  std::unique_ptr<App> app_;
  platform::CursorSetter* cursors_ = nullptr;  // the window's, from `start` on
  SmokeRun smoke_;
  int frames_ = 0;
};

}  // namespace vorlane::ui::shell
