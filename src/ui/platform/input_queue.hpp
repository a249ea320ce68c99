#pragma once
// Key, text and mouse-button events on their way from the window system to
// ImGui, paced so that none is lost.
//
// ImGui 1.86 has no input queue: it sees a key or button only as "down" or
// "up" at each frame's start, so a key that goes down and up between two
// frames (or down twice) loses a press. The queue hands ImGui at most one
// transition per key and per mouse button each frame and keeps the rest for
// the next frames, in their order; the loop draws the next frame at once
// while anything waits. Typed text keeps its order with the editing keys
// around it: ImGui applies a frame's characters before its keys, so text
// that came after an editing key (Backspace, Delete, Enter, arrows, a Ctrl
// or Super chord) waits for the next frame.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include <SDL.h>
#include <imgui.h>

#include "ui/platform/frame_events.hpp"

namespace vorlane::ui::platform {

/// A key press from SDL's keycode, scancode and modifier bits. The keypad's
/// Enter, + and - come out as the main row's keys.
KeyPress translate_key(std::int32_t sdl_keycode, std::int32_t scancode, std::uint16_t sdl_mod,
                       bool repeat);

class InputQueue {
 public:
  /// Takes a key, text or mouse-button event into the queue; false for any
  /// other event (the caller hands those to ImGui's back end).
  bool take(const SDL_Event& event);

  /// After the back end's NewFrame and before ImGui::NewFrame: gives ImGui
  /// this frame's share of the queue (key states, modifiers, characters,
  /// mouse buttons and the pointer at a press or release), and adds the key
  /// presses and text of that share to `events`.
  void feed(ImGuiIO& io, FrameEvents& events);

  /// Instead of `feed` while the window takes no input (a system dialog is
  /// open over it): drops what waits, and tells ImGui that every key and
  /// button is up and the pointer away, so nothing is held when input comes
  /// back.
  void release_all(ImGuiIO& io);

  /// Events wait for a later frame.
  bool pending() const noexcept { return !items_.empty(); }

 private:
  struct Item {
    enum class Kind : std::uint8_t { KeyDown, KeyUp, Text, ButtonDown, ButtonUp };
    Kind kind = Kind::KeyDown;
    KeyPress key;      ///< key events
    std::string text;  ///< text events
    int button = 0;    ///< ImGui's button index of button events
    ImVec2 pos;        ///< the pointer at a button event
  };
  std::deque<Item> items_;
  /// The buttons as ImGui was last told (the back end reads the device,
  /// which may be ahead of the queue).
  std::array<bool, 3> buttons_{};
};

}  // namespace vorlane::ui::platform
