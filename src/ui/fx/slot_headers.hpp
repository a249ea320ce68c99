#pragma once
// The header row every card of the effects panel opens with: an on/off
// switch, the expand arrow with the card's title, and at the right edge the
// card's buttons (while expanded) or its one-line summary (while collapsed).
//
// The ten headers differ only in their row of `kSlotHeaders`: title,
// whether they have a switch, their card, their buttons and which reset
// values they write. Each takes the palette, the language, the effect's on
// value (none for Spectrogram), the card's expanded flag, the summary, the
// record its buttons write, the changed flag and the pending request, and
// returns the new on value when the user flipped the switch; the caller
// writes it into `enabled` and sets the changed flag.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "dsp/fx_config.hpp"
#include "dsp/spectrogram.hpp"
#include "ui/fx/fx_panel_action.hpp"
#include "ui/fx/fx_sections.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::fx {

/// The reset label of the compressor and limiter headers; the gate and
/// de-esser sub-headers show the same text.
extern const toolkit::LocalText kDefaultLabel;
/// The arrow of a collapsed card's title (the same in every language; a
/// table so that the fonts bake it).
extern const toolkit::LocalText kCollapsedArrow;

/// What a header's right-hand button does.
enum class HeaderButton : std::uint8_t {
  Reset,     ///< writes the card's reset values ("Flat" or the Default label)
  Render,    ///< raises the card's render request
  PingPong,  ///< flips the delay's ping_pong
  Auto,      ///< flips the limiter's auto_release
};

/// Which reset values a header's Reset button writes.
enum class HeaderReset : std::uint8_t { None, FlatEq, DefaultCompressor, DefaultLimiter };

struct SlotHeaderDescriptor {
  std::string_view title;  ///< the same in every language
  FxSection section;
  bool has_switch;  ///< false: Spectrogram, which counts as on and has "Log Hz" instead
  std::array<HeaderButton, 2> buttons;  ///< from the right edge leftwards
  std::size_t button_count;
  HeaderReset reset;
  FxPanelCode render;  ///< the code of its Render button (None without one)
};

/// One row per card, in the order of `FxSection`.
extern const std::array<SlotHeaderDescriptor, kFxSectionCount> kSlotHeaders;

/// The descriptor of a card.
const SlotHeaderDescriptor& slot_header(FxSection section) noexcept;

/// The label of a button of a header.
std::string_view header_button_label(const SlotHeaderDescriptor& header, HeaderButton button,
                                     toolkit::Language language);

// ---- reset values (each keeps `enabled` as it is) ---------------------------

void write_flat_eq(dsp::ParametricEqConfig& eq) noexcept;
void write_default_compressor(dsp::CompressorConfig& compressor) noexcept;
void write_default_limiter(dsp::TruePeakLimiterConfig& limiter) noexcept;

// ---- the ten headers ----------------------------------------------------------

std::optional<bool> show_eq_slot_header(const toolkit::ThemePalette& palette,
                                        toolkit::Language language, bool on, bool& expanded,
                                        std::string_view summary, dsp::ParametricEqConfig& eq,
                                        bool& changed, FxPanelAction& pending);
std::optional<bool> show_compressor_slot_header(const toolkit::ThemePalette& palette,
                                                toolkit::Language language, bool on, bool& expanded,
                                                std::string_view summary,
                                                dsp::CompressorConfig& compressor, bool& changed,
                                                FxPanelAction& pending);
/// `on`: the gate or the de-esser is on; the caller writes a new value into
/// both.
std::optional<bool> show_gate_deesser_slot_header(const toolkit::ThemePalette& palette,
                                                  toolkit::Language language, bool on,
                                                  bool& expanded, std::string_view summary,
                                                  bool& changed, FxPanelAction& pending);
std::optional<bool> show_noise_reduction_slot_header(const toolkit::ThemePalette& palette,
                                                     toolkit::Language language, bool on,
                                                     bool& expanded, std::string_view summary,
                                                     bool& changed, FxPanelAction& pending);
std::optional<bool> show_delay_slot_header(const toolkit::ThemePalette& palette,
                                           toolkit::Language language, bool on, bool& expanded,
                                           std::string_view summary, dsp::DelayConfig& delay,
                                           bool& changed, FxPanelAction& pending);
std::optional<bool> show_reverb_slot_header(const toolkit::ThemePalette& palette,
                                            toolkit::Language language, bool on, bool& expanded,
                                            std::string_view summary, bool& changed,
                                            FxPanelAction& pending);
/// No switch of its own: its "Log Hz" switch writes `log_frequency` and sets
/// `spectrogram_changed` (the card's own flag). Always returns none.
std::optional<bool> show_spectrogram_slot_header(const toolkit::ThemePalette& palette,
                                                 toolkit::Language language, bool& expanded,
                                                 std::string_view summary,
                                                 dsp::SpectrogramSettings& settings,
                                                 bool& spectrogram_changed);
std::optional<bool> show_limiter_slot_header(const toolkit::ThemePalette& palette,
                                             toolkit::Language language, bool on, bool& expanded,
                                             std::string_view summary,
                                             dsp::TruePeakLimiterConfig& limiter, bool& changed,
                                             FxPanelAction& pending);
std::optional<bool> show_master_eq_slot_header(const toolkit::ThemePalette& palette,
                                               toolkit::Language language, bool on, bool& expanded,
                                               std::string_view summary,
                                               dsp::ParametricEqConfig& eq, bool& changed,
                                               FxPanelAction& pending);
std::optional<bool> show_master_comp_slot_header(const toolkit::ThemePalette& palette,
                                                 toolkit::Language language, bool on,
                                                 bool& expanded, std::string_view summary,
                                                 dsp::CompressorConfig& compressor, bool& changed,
                                                 FxPanelAction& pending);

// ---- test names ---------------------------------------------------------------

/// Records the last item's rectangle as "<card title>/<control>" when a test
/// listens: captions repeat across cards, so each control is named by its card.
void record_card_control(std::string_view card, std::string_view control);

}  // namespace vorlane::ui::fx
