/*
 * Turns one frame's platform events into a FrameInput and lets shortcut code find, consume or take
 * presses from its key list. Consuming a press marks it in the list and also clears it from
 * ImGui's key state, so widgets drawn later in the frame miss it; take_key is find_key followed by
 * consume_key.
 */
#include "ui/toolkit/frame_input.hpp"

#include <imgui.h>

namespace vorlane::ui::toolkit {

FrameInput FrameInput::from_events(platform::FrameEvents events) {
  FrameInput in;
  in.keys = std::move(events.keys);
  in.text = std::move(events.text);
  in.dropped_files = std::move(events.dropped_files);
  in.wheel_x = events.wheel_x;
  in.wheel_y = events.wheel_y;
  return in;
}

std::optional<std::size_t> FrameInput::find_key(std::int32_t keycode, std::uint16_t mods,
                                                bool allow_repeat) const {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const KeyPress& k = keys[i];
    // Modifiers must match exactly: a Ctrl+Shift press does not match a search for Ctrl alone.
    if (!k.consumed && k.keycode == keycode && k.mods == mods && (allow_repeat || !k.repeat)) {
      return i;
    }
  }
  return std::nullopt;
}

void FrameInput::consume_key(std::size_t index) {
  if (index >= keys.size()) {
    return;
  }
  KeyPress& k = keys[index];
  k.consumed = true;
  // Without a current ImGui context only the mark is set.
  if (ImGui::GetCurrentContext() == nullptr) {
    return;
  }
  ImGuiIO& io = ImGui::GetIO();
  constexpr int kKeyCount = static_cast<int>(sizeof(io.KeysDown) / sizeof(io.KeysDown[0]));
  // A scancode outside ImGui's key array is only marked consumed.
  if (k.scancode >= 0 && k.scancode < kKeyCount) {
    // NewFrame already turned the press into a duration of 0; both go so
    // IsKeyPressed and IsKeyDown miss it until the key goes down again.
    io.KeysDown[k.scancode] = false;
    io.KeysDownDuration[k.scancode] = -1.0f;
  }
}

bool FrameInput::take_key(std::int32_t keycode, std::uint16_t mods, bool allow_repeat) {
  if (auto i = find_key(keycode, mods, allow_repeat)) {
    consume_key(*i);
    return true;
  }
  return false;
}

}  // namespace vorlane::ui::toolkit
