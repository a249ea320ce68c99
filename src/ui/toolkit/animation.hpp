#pragma once
// Per-widget animation values kept in ImGui's per-window state storage under
// the widget's id: a value runs linearly between 0 and 1 over the standard
// animation time as the widget's bool changes. A value shown for the first
// time starts at its bool (nothing animates on first appearance).

#include <imgui.h>

namespace vorlane::ui::toolkit {

/// The standard animation time, in seconds.
inline constexpr float kAnimationSeconds = 0.08f;

/// One step of a value towards 1 (target on) or 0 (off) after `dt` seconds.
float animation_step(float current, bool target, float dt, float seconds = kAnimationSeconds);

/// The animated value of `value` for `id` in the current window, advanced by
/// this frame's delta time; linear in 0..1 (callers apply their easing).
float animate_bool(ImGuiID id, bool value, float seconds = kAnimationSeconds);

/// Whether an animated value was still on its way in the frame just drawn
/// (the frame loop then asks for the next frame at the animation deadline);
/// clears the mark.
bool take_animation_running();

}  // namespace vorlane::ui::toolkit
