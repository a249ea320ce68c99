#include "ui/shell/frame/run_app.hpp"

#include "ui/platform/window.hpp"
#include "ui/shell/app/theme_fonts.hpp"
#include "ui/shell/frame/shell_window_client.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/theme_palette.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <imgui.h>
#include <spdlog/spdlog.h>

namespace vorlane::ui::shell {

namespace {

// Environment hooks of the window smoke test: a screenshot after some frames
// (then the program ends), a resize asked for after the first frame and a
// scripted click.
void apply_test_hooks(platform::WindowOptions& o) {
  if (const char* shot = std::getenv("VORLANE_SCREENSHOT"); shot != nullptr && *shot != '\0') {
    platform::ScreenshotRequest r;
    r.path = shot;
    if (const char* n = std::getenv("VORLANE_SCREENSHOT_FRAMES")) {
      r.after_frames = std::max(1, std::atoi(n));
    }
    o.screenshot = r;
  }
  if (const char* size = std::getenv("VORLANE_SMOKE_RESIZE")) {
    int w = 0;
    int h = 0;
    if (std::sscanf(size, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
      o.resize_after_first_frame = std::make_pair(w, h);
    }
  }
  // "x,y@frame": a primary click there in that frame; "x,y@frame r": a
  // secondary one.
  if (const char* click = std::getenv("VORLANE_SMOKE_CLICK")) {
    platform::ScriptedClick c;
    char secondary = 0;
    const int n = std::sscanf(click, "%f,%f@%d %c", &c.x, &c.y, &c.frame, &secondary);
    if (n >= 3 && c.frame >= 2) {
      c.button = secondary == 'r' ? 1 : 0;
      o.scripted_click = c;
    }
  }
}

}  // namespace

int run_app(int argc, char** argv, std::chrono::steady_clock::time_point start) {
  platform::WindowOptions options;
  apply_test_hooks(options);
  ShellWindowClient shell(std::vector<std::string>(argv, argv + argc), start);
  auto result = platform::run_window(options, shell);
  if (!result) {
    std::fprintf(stderr, "Vorlane: %s\n", result.error().c_str());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

}  // namespace vorlane::ui::shell
