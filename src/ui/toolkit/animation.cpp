/*
 * Keeps a 0..1 animation value for each widget id in the current window's ImGui state storage and
 * moves it linearly towards the widget's bool by the frame's delta time. Any value not yet at its
 * goal sets the toolkit context's running flag, which take_animation_running reads and clears once
 * per frame.
 */
#include "ui/toolkit/animation.hpp"

#include <algorithm>
#include <utility>

#include <imgui_internal.h>

#include "ui/toolkit/fonts.hpp"

namespace vorlane::ui::toolkit {

namespace {
// Stored values are >= 0; this marks an id never animated in this window.
constexpr float kUnset = -1.0f;
}  // namespace

float animation_step(float current, bool target, float dt, float seconds) {
  const float goal = target ? 1.0f : 0.0f;
  // A time of zero, a negative time or NaN, or a negative or NaN dt, jumps straight to the goal.
  // Otherwise, with current 0.5, dt 0.016 and seconds 0.08, the step is 0.2 and the result 0.7.
  if (!(seconds > 0.0f) || !(dt >= 0.0f)) {
    return goal;
  }
  const float step = dt / seconds;
  return target ? std::min(current + step, goal) : std::max(current - step, goal);
}

float animate_bool(ImGuiID id, bool value, float seconds) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID key = ImHashStr("##anim", 0, id);
  float* stored = storage->GetFloatRef(key, kUnset);
  if (*stored < 0.0f) {
    *stored = value ? 1.0f : 0.0f;
  } else {
    *stored = animation_step(*stored, value, ImGui::GetIO().DeltaTime, seconds);
  }
  const float now = *stored;
  if (now != (value ? 1.0f : 0.0f)) {
    if (ToolkitContext* tc = toolkit_context()) {
      tc->animation_running = true;
    }
  }
  return now;
}

bool take_animation_running() {
  ToolkitContext* tc = toolkit_context();
  return tc != nullptr && std::exchange(tc->animation_running, false);
}

}  // namespace vorlane::ui::toolkit
