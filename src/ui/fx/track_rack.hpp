#pragma once
// The track rack: the column of cards of the shown track's effect chain
// (EQ, Compressor, Gate & De-Esser, Noise Reduction, Stereo Delay, Stereo
// Reverb) and the Spectrogram view settings, each opening with its slot
// header and showing its body while expanded; and the shared card frame the
// master chain uses too.

#include <array>
#include <cstdint>
#include <utility>

#include <imgui.h>

#include "dsp/spectrogram.hpp"
#include "model/timeline.hpp"
#include "ui/fx/fx_panel_action.hpp"
#include "ui/fx/fx_sections.hpp"
#include "ui/toolkit/frame_scope.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::fx {

/// The two colours of an effect's knob rows: `accent` for its primary and
/// `text_dim` for its secondary knobs while the effect is on, `text_muted`
/// for both while it is off.
struct KnobColours {
  toolkit::Color32 primary;
  toolkit::Color32 secondary;
  friend bool operator==(const KnobColours&, const KnobColours&) = default;
};
KnobColours knob_colours(const toolkit::ThemePalette& palette, bool on) noexcept;

/// The frame of a card: fill `surface`, a 1-point `border` stroke, corner
/// radius 7, 10 points of margin on every side.
toolkit::FrameSpec rack_card_style(const toolkit::ThemePalette& palette) noexcept;

/// One card as wide as the available width, its content drawn by
/// `content()` under the id `id`.
template <typename Content>
void rack_card(const toolkit::ThemePalette& palette, int id, Content&& content) {
  ImGui::PushID(id);
  {
    toolkit::FrameScope frame(rack_card_style(palette), ImGui::GetContentRegionAvail().x);
    std::forward<Content>(content)();
  }
  ImGui::PopID();
}

/// The effects whose knob rows the rack colours, in rack order.
enum class RackEffect : std::size_t {
  Eq,
  Compressor,
  Gate,
  DeEsser,
  NoiseReduction,
  Delay,
  Reverb,
};
inline constexpr std::size_t kRackEffectCount = 7;

/// What the rack handed its editors in a frame: the knob colours of each
/// effect, taken after the card's header applied its switch.
struct TrackRackFrame {
  std::array<KnobColours, kRackEffectCount> knob_colours{};
};

/// Texts of the rack that follow the language.
extern const toolkit::LocalText kNoTrackTitle;
extern const toolkit::LocalText kNoTrackHint;
extern const toolkit::LocalText kNoiseProfileHint;
extern const toolkit::LocalText kAddPluginLabel;

/// The way into the plug-in browser: a "+" icon and "Add Audio Unit…",
/// raising `OpenPluginBrowser` for the track `track_id` (`on_track`) or for
/// the master bus.
void show_add_plugin_row(const toolkit::ThemePalette& palette, toolkit::Language language,
                         bool on_track, std::uint64_t track_id, FxPanelAction& pending);

/// The rack of `track` (null: the "No track selected" state) into the
/// current area. Edits set `changed`; requests go into `pending`; a changed
/// spectrogram setting writes `ClearSpectrogramCache` after its card.
TrackRackFrame show_track_rack(const toolkit::ThemePalette& palette, toolkit::Language language,
                               model::Timeline& project, model::Track* track,
                               dsp::SpectrogramSettings& spectrogram, FxPanelSections& sections,
                               const AnalyserSnapshot& readings, bool& changed,
                               FxPanelAction& pending);

}  // namespace vorlane::ui::fx
