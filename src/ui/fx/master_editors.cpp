#include "ui/fx/master_editors.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/fx/fx_summaries.hpp"
#include "ui/widgets/knob.hpp"

namespace vorlane::ui::fx {

namespace {
using T = MasterKnobText;
constexpr KnobRole P = KnobRole::Primary;
constexpr KnobRole S = KnobRole::Secondary;
}  // namespace

// The double-clicks of THRESH, RATIO and ATK restore the glue settings
// (-14 dB, 2:1, 25 ms), not the header's "Default" (-18 dB, 4:1, 10 ms).
const std::array<MasterKnobSpec, kMasterKnobCount> kMasterKnobs{{
    // caption     min       max       default  log    bipolar text         size   role
    {"DRIVE", 0.0f, 24.0f, 0.0f, false, false, T::SignedDb, 32.0f, P},
    {"CEIL", -6.0f, -0.1f, -1.0f, false, false, T::Dbtp, 32.0f, P},
    {"RELEASE", 10.0f, 500.0f, 80.0f, true, false, T::Ms, 32.0f, S},
    {"HPF", 20.0f, 250.0f, 20.0f, true, false, T::HighPass, 26.0f, S},
    {"LOW", -12.0f, 12.0f, 0.0f, false, true, T::SignedDb, 26.0f, P},
    {"MID", -12.0f, 12.0f, 0.0f, false, true, T::SignedDb, 26.0f, P},
    {"HIGH", -12.0f, 12.0f, 0.0f, false, true, T::SignedDb, 26.0f, P},
    {"LPF", 4000.0f, 20000.0f, 20000.0f, true, false, T::LowPass, 26.0f, S},
    {"THRESH", -40.0f, 0.0f, -14.0f, false, false, T::Db, 28.0f, P},
    {"RATIO", 1.0f, 10.0f, 2.0f, true, false, T::Ratio, 28.0f, P},
    {"ATK", 1.0f, 100.0f, 25.0f, true, false, T::Ms, 28.0f, S},
    {"MAKEUP", -6.0f, 12.0f, 0.0f, false, true, T::SignedDb, 28.0f, S},
}};
static_assert(kMasterKnobs.size() == 12);

std::string master_knob_text(MasterKnobText kind, float value) {
  switch (kind) {
    case T::SignedDb:
      return format_signed(value, 1) + "dB";
    case T::Db:
      return format_fixed(value, 1) + "dB";
    case T::Dbtp:
      return format_fixed(value, 1) + "dBTP";
    case T::Ms:
      return format_fixed(value, 0) + "ms";
    case T::Ratio:
      return format_fixed(value, 1) + ":1";
    case T::HighPass:
      return value <= 21.0f ? std::string("OFF") : format_frequency(value);
    case T::LowPass:
      return value >= 19900.0f ? std::string("OFF") : format_frequency(value);
  }
  return {};
}

namespace {

/// One knob per column, each centred in its column, the row as high as its
/// tallest knob. `first` is the row's first entry of the table.
void knob_row(const toolkit::ThemePalette& palette, bool& changed,
              const toolkit::EqualColumns& columns, std::size_t first,
              std::span<float* const> fields, toolkit::Color32 primary,
              toolkit::Color32 secondary) {
  const ImVec2 top = ImGui::GetCursorScreenPos();
  float height = 0.0f;
  for (std::size_t i = 0; i < fields.size() && i < columns.count; ++i) {
    const MasterKnobSpec& k = kMasterKnobs[first + i];
    const std::string text = master_knob_text(k.text, *fields[i]);
    widgets::KnobSpec spec{.value = *fields[i],
                           .min = k.min,
                           .max = k.max,
                           .default_value = k.default_value,
                           .logarithmic = k.logarithmic,
                           .bipolar = k.bipolar,
                           .colour = k.role == KnobRole::Primary ? primary : secondary,
                           .size = k.size,
                           .caption = k.caption,
                           .value_text = text};
    const ImVec2 size = widgets::knob_size(k.size, true);
    ImGui::SetCursorScreenPos(ImVec2(columns.column_centre(i) - size.x * 0.5f, top.y));
    ImGui::PushID(static_cast<int>(first + i));
    if (widgets::knob(palette, spec)) {
      changed = true;
    }
    ImGui::PopID();
    height = std::max(height, size.y);
  }
  const float width = columns.count > 0
                          ? columns.column_left(columns.count - 1) + columns.width - columns.left
                          : 0.0f;
  ImGui::SetCursorScreenPos(top);
  ImGui::ItemSize(ImVec2(width, height));
}

}  // namespace

void show_limiter_knobs(const toolkit::ThemePalette& palette, bool& changed,
                        const toolkit::EqualColumns& columns, float& input_drive_db,
                        float& ceiling_dbtp, float& release_ms, toolkit::Color32 primary,
                        toolkit::Color32 secondary) {
  const std::array<float*, kLimiterKnobs> fields{&input_drive_db, &ceiling_dbtp, &release_ms};
  knob_row(palette, changed, columns, 0, fields, primary, secondary);
}

void show_master_eq_knobs(const toolkit::ThemePalette& palette, bool& changed,
                          const toolkit::EqualColumns& columns, float& high_pass_hz,
                          float& low_gain_db, float& mid_gain_db, float& high_gain_db,
                          float& low_pass_hz, toolkit::Color32 primary,
                          toolkit::Color32 secondary) {
  const std::array<float*, kMasterEqKnobs> fields{&high_pass_hz, &low_gain_db, &mid_gain_db,
                                                  &high_gain_db, &low_pass_hz};
  knob_row(palette, changed, columns, kLimiterKnobs, fields, primary, secondary);
}

void show_master_comp_knobs(const toolkit::ThemePalette& palette, bool& changed,
                            const toolkit::EqualColumns& columns, float& threshold_db, float& ratio,
                            float& attack_ms, float& makeup_gain_db, toolkit::Color32 primary,
                            toolkit::Color32 secondary) {
  const std::array<float*, kMasterCompKnobs> fields{&threshold_db, &ratio, &attack_ms,
                                                    &makeup_gain_db};
  knob_row(palette, changed, columns, kLimiterKnobs + kMasterEqKnobs, fields, primary, secondary);
}

}  // namespace vorlane::ui::fx
