/*
 * Reads the smoke script from the environment, copies its window options, and runs the shell's
 * window client until the window closes. A rejected script or a failing window is reported on
 * standard error and returns EXIT_FAILURE.
 */
#include "ui/shell/frame/run_app.hpp"

#include "ui/platform/window.hpp"
#include "ui/shell/app/theme_fonts.hpp"
#include "ui/shell/frame/shell_window_client.hpp"
#include "ui/shell/frame/smoke_script.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/theme_palette.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <imgui.h>
#include <spdlog/spdlog.h>

namespace vorlane::ui::shell {

int run_app(int argc, char** argv, std::chrono::steady_clock::time_point start) {
  SmokeScript smoke = read_smoke_script();
  // A rejected script waits for a state that no frame could show, so the program ends here, before
  // any window opens.
  if (!smoke.rejected.empty()) {
    std::fprintf(stderr, "Vorlane: %s\n", smoke.rejected.c_str());
    return EXIT_FAILURE;
  }
  platform::WindowOptions options;
  // Must come before the script is moved into the client.
  apply_smoke_window_options(smoke, options);
  ShellWindowClient shell(std::vector<std::string>(argv, argv + argc), start, std::move(smoke));
  auto result = platform::run_window(options, shell);
  if (!result) {
    std::fprintf(stderr, "Vorlane: %s\n", result.error().c_str());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

}  // namespace vorlane::ui::shell
