// Renders every widget and icon in both themes into a real GL window and
// saves the picture as a PNG for a person to look at. Needs a display (run
// under xvfb-run); skipped without one. The picture goes to
// $VORLANE_GALLERY_PNG, else widget_gallery.png in the working folder
// (ctest runs in the build tree, so it stays out of the repository).

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/theme_palette.hpp"
#include "ui/widgets/chip_button.hpp"
#include "ui/widgets/icon_row_button.hpp"
#include "ui/widgets/knob.hpp"
#include "ui/widgets/toggle_switch.hpp"
#include "ui/widgets/value_slider.hpp"
#include "ui/widgets/vector_icons.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace vorlane::ui::widgets {
namespace {

// Size of the window, the ImGui display and the pixel readback; each theme's column takes half the
// width, so the luma checks split the picture at kWidth / 2.
constexpr int kWidth = 1240;
constexpr int kHeight = 680;

// The values the gallery's widgets edit, one set per theme.
struct GalleryState {
  // Each theme edits its own copy, so a drag or click in one column never moves the other's
  // widgets; the starting values match the value_text strings written in gallery_column.
  float gain = 0.35f;
  float pan = 0.4f;
  float freq = 632.5f;
  float big = 70.0f;
  float master = -6.0f;
  float low = -36.0f;
  bool on = true;
  bool off = false;
};

// Draws one theme's column as an undecorated, fixed-position ImGui window of half the picture's
// width, starting at x; the two colours pushed before Begin are popped after End, and id must
// differ between the columns so ImGui keeps them as separate windows.
void gallery_column(const toolkit::ThemePalette& pal, GalleryState& s, const char* id, float x) {
  ImGui::SetNextWindowPos(ImVec2(x, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(kWidth * 0.5f, kHeight));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, toolkit::to_imvec4(pal.panel_bg));
  ImGui::PushStyleColor(ImGuiCol_Text, toolkit::to_imvec4(pal.text));
  ImGui::Begin(id, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
  ImGui::TextUnformatted(pal.dark ? "Dark theme" : "Light theme");

  ImGui::TextUnformatted("Knobs");
  // The value_text strings are fixed labels, not formatted from s, so they agree with the drawn
  // position only while the value is untouched.
  KnobSpec k1{.value = s.gain,
              .min = 0.0f,
              .max = 1.0f,
              .default_value = 0.5f,
              .colour = pal.accent,
              .size = 28.0f,
              .caption = "GAIN",
              .value_text = "0.35"};
  knob(pal, k1);
  ImGui::SameLine();
  KnobSpec k2{.value = s.pan,
              .min = -1.0f,
              .max = 1.0f,
              .default_value = 0.0f,
              .bipolar = true,
              .colour = pal.selection,
              .size = 28.0f,
              .caption = "PAN",
              .value_text = "R40"};
  knob(pal, k2);
  ImGui::SameLine();
  KnobSpec k3{.value = s.freq,
              .min = 20.0f,
              .max = 20000.0f,
              .default_value = 1000.0f,
              .logarithmic = true,
              .colour = pal.success,
              .size = 32.0f,
              .caption = "FREQ",
              .value_text = "632 Hz"};
  knob(pal, k3);
  ImGui::SameLine();
  KnobSpec k4{.value = s.big,
              .min = 0.0f,
              .max = 100.0f,
              .default_value = 50.0f,
              .colour = pal.warning,
              .size = 60.0f,
              .value_text = "70 %"};
  knob(pal, k4);

  ImGui::TextUnformatted("Sliders");
  // After the value come the range -36 to 12, the default 0, the colour, a track width and the
  // text; the second slider passes an empty text and a wider track.
  value_slider(pal, s.master, -36.0f, 12.0f, 0.0f, pal.accent, 72.0f, "-6.0 dB");
  ImGui::SameLine();
  value_slider(pal, s.low, -36.0f, 12.0f, 0.0f, pal.accent, 120.0f, "");

  ImGui::TextUnformatted("Switches and chips");
  toggle_switch(pal, s.on, pal.accent);
  ImGui::SameLine();
  toggle_switch(pal, s.off, pal.accent);
  ImGui::SameLine();
  chip_button(pal, "Selected", true, true);
  ImGui::SameLine();
  chip_button(pal, "Chosen", true, false);
  ImGui::SameLine();
  chip_button(pal, "Live", false, true);
  ImGui::SameLine();
  chip_button(pal, "Quiet", false, false);

  ImGui::TextUnformatted("Icon buttons: idle, selected, selected in a colour");
  // Three variants: k == 0 idle, k == 1 selected, k == 2 selected with the danger colour as its
  // override.
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      ImGui::SameLine();
    }
    icon_row_button(pal, IconKind::Play, 28.0f, 24.0f, k > 0,
                    k == 2 ? std::optional(pal.danger) : std::nullopt, "Play");
  }

  ImGui::TextUnformatted("Icons at 20, 28 and 40 points");
  // Icons are painted straight into the window's draw list, which does not move ImGui's layout
  // cursor; the Dummy after each size reserves the space instead.
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  for (const float side : {20.0f, 28.0f, 40.0f}) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    for (std::size_t i = 0; i < kIconKindCount; ++i) {
      const float cell = side + 4.0f;
      // Small icons go 24 to a row and larger ones 12; with cell = side + 4, a 20-point row spans
      // 24 × 24 = 576 pixels and a 40-point row 44 × 12 = 528, both under the 620-pixel column
      // width.
      const int per_row = side > 24.0f ? 12 : 24;
      const ImVec2 min(origin.x + cell * static_cast<float>(i % per_row),
                       origin.y + cell * static_cast<float>(i / per_row));
      paint_icon(painter, static_cast<IconKind>(i), ImRect(min, ImVec2(min.x + side, min.y + side)),
                 pal.text);
    }
    // Row count matches per_row: one row at 20 points, two at 28 and 40.
    const int rows = side > 24.0f ? 2 : 1;
    ImGui::Dummy(ImVec2(0.0f, (side + 4.0f) * static_cast<float>(rows)));
  }
  ImGui::End();
  ImGui::PopStyleColor(2);
}

// Averages Rec. 601 luma (0.299 R + 0.587 G + 0.114 B) over every row of the column range [x0, x1)
// in a tightly packed RGBA buffer of kWidth by kHeight; x1 must exceed x0.
double mean_luma(const std::vector<unsigned char>& rgba, int x0, int x1) {
  double sum = 0.0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
      sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    }
  }
  return sum / (static_cast<double>(kHeight) * (x1 - x0));
}

TEST(WidgetGallery, BothThemesSavedAsPng) {
  // Without an X display SDL's video start-up would fail, so the test is skipped rather than
  // failed.
  if (std::getenv("DISPLAY") == nullptr) {
    GTEST_SKIP() << "no display; run under xvfb-run";
  }
#if defined(__SANITIZE_ADDRESS__)
  // SDL's video start-up and the GL driver keep buffers (D-Bus, Mesa) for
  // the life of the process; those are not ours to free. The widgets' own
  // allocations are leak-checked by the headless tests.
  __lsan::ScopedDisabler not_our_leaks;
#endif
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  // A 3.0 context matches the "#version 130" shaders requested from the ImGui OpenGL3 backend
  // below.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_Window* window = SDL_CreateWindow("widgets", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_GLContext gl = SDL_GL_CreateContext(window);
  ASSERT_NE(gl, nullptr) << SDL_GetError();

  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // No imgui.ini is read or written, and with no platform backend the display size has to be set
  // by hand.
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(kWidth, kHeight);
  toolkit::ToolkitContext tk;
  toolkit::attach_toolkit_context(tk);
  toolkit::write_theme_style(ImGui::GetStyle(), toolkit::theme_palette(false));
  toolkit::request_fonts(toolkit::Language::En);
  toolkit::apply_pending_fonts();
  ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 130"));

  const toolkit::ThemePalette light = toolkit::theme_palette(false);
  const toolkit::ThemePalette dark = toolkit::theme_palette(true);
  GalleryState light_state;
  GalleryState dark_state;
  // Twelve frames at a fixed 1/60 s step give ImGui's layout and any time-based widget state
  // several passes to settle, and keep the result independent of the machine's clock.
  for (int frame = 0; frame < 12; ++frame) {
    io.DeltaTime = 1.0f / 60.0f;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    // The global style was written from the light palette, so each column sets its own window
    // background and text colours.
    gallery_column(light, light_state, "##light", 0.0f);
    gallery_column(dark, dark_state, "##dark", kWidth * 0.5f);
    ImGui::Render();
    // Each frame clears to opaque black first, so frames where the windows drew nothing would fail
    // the light-half check.
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  }
  std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
  // Packing alignment 1 keeps rows contiguous, so the buffer matches the kWidth * 4 stride that
  // mean_luma and stb use.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Reads back after the last frame; GL returns the bottom row first.
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

  // Teardown runs in reverse of set-up: the renderer backend before the ImGui context, the GL
  // context before its window, and SDL last; the pixels are already copied out.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(ctx);
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  SDL_Quit();

  const char* env = std::getenv("VORLANE_GALLERY_PNG");
  // An unset or empty VORLANE_GALLERY_PNG falls back to the default name.
  const std::string path = env != nullptr && *env != '\0' ? env : "widget_gallery.png";
  stbi_flip_vertically_on_write(1);  // GL rows run bottom-up
  // stbi_write_png returns 0 on failure, such as an unwritable path.
  ASSERT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, pixels.data(), kWidth * 4), 0);

  // Not blank: the light half is bright, the dark half dark, both with detail.
  EXPECT_GT(mean_luma(pixels, 0, kWidth / 2), 180.0);
  // The vertical flip affects only the written file, not pixels, and the split is by columns, so
  // row order does not change either mean.
  EXPECT_LT(mean_luma(pixels, kWidth / 2, kWidth), 70.0);
}

}  // namespace
}  // namespace vorlane::ui::widgets
