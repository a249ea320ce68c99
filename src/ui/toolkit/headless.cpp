/*
 * Runs a private ImGui context for tests with no window system. The constructor builds the context
 * with the theme, the toolkit context and fonts baked at once; input is queued by press_key,
 * type_text, scroll and drop_file, fed to ImGui at the start of the next run and handed to the
 * body as a FrameInput. click and drag chain several frames, and draw_data, text_drawn and rect_of
 * read what the last frame produced.
 */
#include "ui/toolkit/headless.hpp"

#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::toolkit {

HeadlessUi::HeadlessUi(ImVec2 display, Language lang, std::span<const LocalText> texts) {
  // The caller's current context is restored at the end, so making a harness does not switch
  // contexts under other code.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ctx_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(ctx_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = display;
  io.DeltaTime = delta_time_;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  tk_.ui_texts.assign(texts.begin(), texts.end());
  tk_.rect_log = &rects_;
  attach_toolkit_context(tk_);
  write_theme_style(ImGui::GetStyle(), theme_palette(false));
  request_fonts(lang);
  // The toolkit context is left baking between frames, so this puts the fonts in place before the
  // first frame.
  apply_pending_fonts();
  // Any non-null id: nothing renders it.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
  if (previous != nullptr) {
    ImGui::SetCurrentContext(previous);
  }
}

HeadlessUi::~HeadlessUi() {
  // The bake is stopped before its ImGui context goes.
  stop_font_bake(tk_);
  ImGui::DestroyContext(ctx_);
}

void HeadlessUi::scroll(float notches_y, float notches_x) {
  pending_.wheel_y += notches_y;
  pending_.wheel_x += notches_x;
}

void HeadlessUi::press_key(std::int32_t keycode, std::uint16_t mods, std::int32_t scancode) {
  pending_.keys.push_back(KeyPress{.keycode = keycode, .scancode = scancode, .mods = mods});
}

void HeadlessUi::type_text(std::string_view text) {
  pending_.text.append(text);
}

void HeadlessUi::drop_file(std::string path) {
  pending_.dropped_files.push_back(std::move(path));
}

void HeadlessUi::run(const std::function<void(FrameInput&)>& body, bool with_window) {
  // Another context may be current, so each frame selects this one first.
  ImGui::SetCurrentContext(ctx_);
  if (apply_pending_fonts()) {
    ImGui::GetIO().Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
  }
  ImGuiIO& io = ImGui::GetIO();
  io.DeltaTime = delta_time_;
  io.MousePos = mouse_pos_;
  // Mouse position, buttons and modifiers persist across frames; wheel, keys and text come from
  // pending_ and are used once.
  for (int b = 0; b < 5; ++b) {
    io.MouseDown[b] = buttons_[b];
  }
  io.KeyCtrl = mods_.ctrl;
  io.KeyShift = mods_.shift;
  io.KeyAlt = mods_.alt;
  io.KeySuper = mods_.super;
  io.MouseWheel = pending_.wheel_y;
  io.MouseWheelH = pending_.wheel_x;
  // Key state is cleared first, so a queued press is down for this frame only; scancodes outside 0
  // to 511 reach only the FrameInput.
  std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
  for (const KeyPress& k : pending_.keys) {
    if (k.scancode >= 0 && k.scancode < 512) {
      io.KeysDown[k.scancode] = true;
    }
  }
  if (!pending_.text.empty()) {
    io.AddInputCharactersUTF8(pending_.text.c_str());
  }
  FrameInput input = FrameInput::from_events(std::move(pending_));
  // Reset after the move so the next frame starts with no queued input.
  pending_ = {};
  // Only this frame's drawn texts stay for text_drawn.
  rects_.texts.clear();

  ImGui::NewFrame();
  if (with_window) {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##headless", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    body(input);
    ImGui::End();
  } else {
    body(input);
  }
  ImGui::Render();
  ++frames_;
}

void HeadlessUi::frame(const std::function<void(FrameInput&)>& body) {
  run(body, true);
}

void HeadlessUi::bare_frame(const std::function<void(FrameInput&)>& body) {
  run(body, false);
}

// Three frames: hover, press, release, so widgets see the mouse over them before the button goes
// down.
void HeadlessUi::click(ImVec2 at, const std::function<void(FrameInput&)>& body, int button) {
  move_mouse(at);
  frame(body);
  set_button(button, true);
  frame(body);
  set_button(button, false);
  frame(body);
}

void HeadlessUi::drag(ImVec2 from, ImVec2 to, int steps,
                      const std::function<void(FrameInput&)>& body, int button) {
  move_mouse(from);
  frame(body);
  set_button(button, true);
  frame(body);
  // At least one step, so t reaches 1 and the mouse ends at `to`; with 4 steps it passes a
  // quarter, half and three quarters of the way.
  steps = steps < 1 ? 1 : steps;
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    move_mouse(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
    frame(body);
  }
  set_button(button, false);
  frame(body);
}

ImDrawData* HeadlessUi::draw_data() const {
  // GetDrawData reads the current context, so this one is selected first.
  ImGui::SetCurrentContext(ctx_);
  return ImGui::GetDrawData();
}

// Matches the whole text exactly; the first of several equal texts is returned.
const DrawnText* HeadlessUi::text_drawn(std::string_view text) const {
  for (const DrawnText& t : rects_.texts) {
    if (t.text == text) {
      return &t;
    }
  }
  return nullptr;
}

const ImRect* HeadlessUi::rect_of(std::string_view name) const {
  auto it = rects_.rects.find(std::string(name));
  return it == rects_.rects.end() ? nullptr : &it->second;
}

}  // namespace vorlane::ui::toolkit
