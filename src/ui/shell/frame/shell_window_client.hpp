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
#include "ui/toolkit/fonts.hpp"

namespace vorlane::ui::shell {

class ShellWindowClient final : public platform::WindowClient {
 public:
  ShellWindowClient(std::vector<std::string> args, Instant start_instant);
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
  void stop() override;

  /// The App while the window exists (null before `start` and after `stop`).
  App* app() noexcept { return app_.get(); }

 private:
  std::vector<std::string> args_;
  Instant start_instant_;
  toolkit::ToolkitContext toolkit_;
  std::unique_ptr<App> app_;
  /// Smoke-test hook: the top-level menu to open on the second frame.
  std::optional<std::size_t> smoke_open_menu_;
  /// Smoke-test hook: languages to switch to, one every other frame.
  std::vector<toolkit::Language> smoke_languages_;
  /// Smoke-test hook: menu ids to queue, each with the frame that queues it.
  std::vector<std::pair<std::int32_t, int>> smoke_menu_ids_;
  /// Smoke-test hook: fit the view to the project on the fourth frame.
  bool smoke_fit_ = false;
  int frames_ = 0;
};

}  // namespace vorlane::ui::shell
