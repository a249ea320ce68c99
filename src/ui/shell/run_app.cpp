#include "ui/shell/run_app.hpp"

#include "ui/platform/window.hpp"
#include "ui/shell/settings_files.hpp"
#include "ui/shell/theme_fonts.hpp"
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
// (then the program ends) and a resize asked for after the first frame.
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
}

// Until the application object exists: the window in the chosen theme and
// language, empty.
class EmptyShell final : public platform::WindowClient {
 public:
  bool start(platform::PlatformServices& /*services*/) override {
    toolkit::attach_toolkit_context(toolkit_);
    toolkit_.ui_texts = all_ui_texts();
    const StartSettings settings = read_start_settings();
    palette_ = build_theme_palette(settings.dark_theme);
    // Without a language file the onboarding will ask: every script then.
    setup_fonts(settings.language_from_file ? settings.language : toolkit::Language::Unset);
    return true;
  }

  bool before_frame() override { return toolkit::apply_pending_fonts(); }

  platform::FrameResult frame(platform::FrameEvents /*events*/) override {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize,
                                                  toolkit::to_imu32(palette_.bg));
    platform::FrameResult r;
    const ImVec4 bg = toolkit::to_imvec4(palette_.bg);
    r.clear_rgba[0] = bg.x;
    r.clear_rgba[1] = bg.y;
    r.clear_rgba[2] = bg.z;
    r.clear_rgba[3] = 1.0f;
    return r;
  }

 private:
  toolkit::ToolkitContext toolkit_;
  toolkit::ThemePalette palette_ = toolkit::theme_palette(false);
};

}  // namespace

int run_app(int /*argc*/, char** /*argv*/, std::chrono::steady_clock::time_point /*start*/) {
  platform::WindowOptions options;
  apply_test_hooks(options);
  EmptyShell shell;
  auto result = platform::run_window(options, shell);
  if (!result) {
    std::fprintf(stderr, "Vorlane: %s\n", result.error().c_str());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

}  // namespace vorlane::ui::shell
