#pragma once
// Where a value sits on a control's travel: the position t in 0..1 that the
// knob and the slider draw and drag, and the value back from a position.

namespace vorlane::ui::widgets {

/// Linear position of `v` in [min, max], in 0..1. A degenerate range is
/// floored at 0.000001 so it never divides by zero.
float linear_position(float v, float min, float max);

/// Position of `v` on a logarithmic scale over [min, max]; falls back to the
/// linear position when min <= 0 (a logarithm needs a positive range).
float log_position(float v, float min, float max);

/// `log_position` when `logarithmic` is set, else `linear_position`.
float normalised_position(float v, float min, float max, bool logarithmic);

/// The value at position t (not clamped): min + (max - min) * t, or
/// min * (max / min)^t on a logarithmic scale with min > 0.
float value_at_position(float t, float min, float max, bool logarithmic);

}  // namespace vorlane::ui::widgets
