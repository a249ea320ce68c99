#pragma once
// Headless ImGui for tests: a real context with the real fonts and no
// renderer. A test scripts the pointer, modifiers, wheel, keys and frame time,
// runs a frame with its panel inside, and reads back the draw data, the
// widgets' rectangles (by the names widgets record) and its own results.

#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/frame_input.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/pointer.hpp"

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

namespace vorlane::ui::toolkit {

class HeadlessUi {
 public:
  /// A context of `display` size with the fonts of `lang` built over `texts`
  /// (the glyph ranges), ImGui's .ini file off.
  explicit HeadlessUi(ImVec2 display = ImVec2(1400.0f, 860.0f), Language lang = Language::En,
                      std::span<const LocalText> texts = {});
  ~HeadlessUi();
  HeadlessUi(const HeadlessUi&) = delete;
  HeadlessUi& operator=(const HeadlessUi&) = delete;

  // ---- input for the next frame ----
  void move_mouse(ImVec2 pos) { mouse_pos_ = pos; }
  void set_button(int button, bool down) { buttons_[button] = down; }
  void set_modifiers(Modifiers m) { mods_ = m; }
  void scroll(float notches_y, float notches_x = 0.0f);
  /// A key press delivered through the next frame's FrameInput (and ImGui's
  /// key state, so ImGui sees it unless consumed).
  void press_key(std::int32_t keycode, std::uint16_t mods = kModNone, std::int32_t scancode = -1);
  void type_text(std::string_view text);
  void drop_file(std::string path);
  void set_delta_time(float seconds) { delta_time_ = seconds; }

  /// One frame: NewFrame, a full-display window, `body(input)`, Render.
  void frame(const std::function<void(FrameInput&)>& body);
  /// One frame with no window around `body` (for bodies that make their own).
  void bare_frame(const std::function<void(FrameInput&)>& body);

  // ---- gestures over several frames ----
  /// Press at `at`, release there: two frames (plus one to settle).
  void click(ImVec2 at, const std::function<void(FrameInput&)>& body, int button = 0);
  /// Press `button` at `from`, move in `steps` frames to `to`, release.
  void drag(ImVec2 from, ImVec2 to, int steps, const std::function<void(FrameInput&)>& body,
            int button = 0);

  // ---- results ----
  ImDrawData* draw_data() const;
  /// Rectangle a widget recorded under `name` in the last frames; null when none.
  const ImRect* rect_of(std::string_view name) const;
  /// The texts drawn through the toolkit in the last frame, in order.
  const std::vector<DrawnText>& texts() const { return rects_.texts; }
  /// The first of them that reads exactly `text`; null when none.
  const DrawnText* text_drawn(std::string_view text) const;
  ImGuiContext* context() const { return ctx_; }
  ToolkitContext& toolkit() { return tk_; }
  int frame_count() const { return frames_; }

 private:
  void run(const std::function<void(FrameInput&)>& body, bool with_window);

  ImGuiContext* ctx_ = nullptr;
  ToolkitContext tk_;
  WidgetRectLog rects_;
  ImVec2 mouse_pos_{-1.0f, -1.0f};
  bool buttons_[5] = {};
  Modifiers mods_;
  float delta_time_ = 1.0f / 60.0f;
  platform::FrameEvents pending_;
  int frames_ = 0;
};

}  // namespace vorlane::ui::toolkit
