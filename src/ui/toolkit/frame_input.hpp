#pragma once
// One frame's keyboard, text, dropped-file and wheel input. Shortcuts read
// the key list and consume what they act on; a consumed key is hidden from
// ImGui for the rest of the frame, so a text field does not see it too.

#include "ui/platform/frame_events.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::ui::toolkit {

using platform::KeyPress;
using platform::kModAlt;
using platform::kModCtrl;
using platform::kModNone;
using platform::kModShift;
using platform::kModSuper;

/// Points the view scrolls per wheel notch.
inline constexpr float kWheelPointsPerNotch = 48.0f;

struct FrameInput {
  std::vector<KeyPress> keys;
  std::string text;
  std::vector<std::string> dropped_files;
  float wheel_x = 0.0f;  // notches
  float wheel_y = 0.0f;  // notches

  static FrameInput from_events(platform::FrameEvents events);

  /// Index of the first unconsumed press of `keycode` with exactly `mods`
  /// (repeats included unless `allow_repeat` is false).
  std::optional<std::size_t> find_key(std::int32_t keycode, std::uint16_t mods,
                                      bool allow_repeat = true) const;
  /// Marks key `index` consumed and hides it from ImGui this frame.
  void consume_key(std::size_t index);
  /// find_key, then consume it; whether it was there.
  bool take_key(std::int32_t keycode, std::uint16_t mods, bool allow_repeat = true);
};

}  // namespace vorlane::ui::toolkit
