#pragma once
// What the event loop gathered from the window system for one frame, in a
// form the layers above can read without SDL headers.

#include <cstdint>
#include <string>
#include <vector>

namespace vorlane::ui::platform {

/// Modifier bits of a key press (either side of the keyboard).
enum KeyMod : std::uint16_t {
  kModNone = 0,
  kModCtrl = 1 << 0,
  kModShift = 1 << 1,
  kModAlt = 1 << 2,
  kModSuper = 1 << 3,
};

struct KeyPress {
  std::int32_t keycode = 0;   // SDL keycode (see toolkit/keycodes.hpp)
  std::int32_t scancode = 0;  // index into ImGui's io.KeysDown
  std::uint16_t mods = kModNone;
  bool repeat = false;
  bool consumed = false;

  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

struct FrameEvents {
  std::vector<KeyPress> keys;              // key downs in order, repeats included
  std::string text;                        // typed text (UTF-8)
  std::vector<std::string> dropped_files;  // paths dropped onto the window
  float wheel_x = 0.0f;                    // in notches, right positive
  float wheel_y = 0.0f;                    // in notches, away from the user positive
};

}  // namespace vorlane::ui::platform
