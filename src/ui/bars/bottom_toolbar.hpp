#pragma once
// The bottom bar's strip: a busy spinner or status dot, the status line, and
// from the right edge leftwards the language switch with its quick menu, the
// shortcut-sheet button, the tour button and the technical readout.
//
// Design notes:
// - UI thread only. The strip draws what it is given (`ToolbarInputs`),
//   with the language the frame started with, so a switch asked for here
//   shows from the next frame on.
// - It changes nothing: its one-frame slots (the picked language, the
//   quick-setup request, the two buttons) are handed back as
//   `ToolbarRequests`, which the shell carries out after the strip is drawn,
//   in the same frame.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "ui/toolkit/color.hpp"
#include "ui/toolkit/engine_view.hpp"
#include "ui/toolkit/inline_text.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::bars {

/// What the strip shows.
struct ToolbarInputs {
  const toolkit::ThemePalette& palette;
  toolkit::Language language;  ///< the frame's copy: the texts
  const toolkit::EngineView& engine;
  std::uint64_t jobs_in_flight = 0;
  std::string_view status_text;
  std::uint8_t status_kind = 0;        ///< 0 information, 1 error
  toolkit::Language current_language;  ///< the App's: the button and the menu's mark
  std::uint8_t keymap_preset = 0;
  bool shortcut_sheet_open = false;
  bool tour_running = false;
  double memory_mb = 0.0;
  double startup_ms = 0.0;
};

/// Width of the status line's area with `available` points left in the row.
float status_line_width(float available) noexcept;

/// The readout's values.
struct ReadoutValues {
  double memory_mb = 0.0;
  double startup_ms = 0.0;
  std::optional<std::uint32_t> stream_rate;  ///< none without a stream
  float latency_ms = 0.0f;                   ///< delay compensation in total
  std::uint64_t underruns = 0;
};
ReadoutValues readout_values(double memory_mb, double startup_ms,
                             const toolkit::EngineView& engine);
/// "RAM {:.1} MB  ·  Init {:.0}ms  ·  {:.1} kHz{}  ·  {} underruns".
toolkit::InlineText<128> readout_text(const ReadoutValues& v);
toolkit::Color32 readout_colour(const toolkit::ThemePalette& palette, const ReadoutValues& v);

/// The status dot's colour (shown while no job runs).
toolkit::Color32 status_dot_colour(const toolkit::ThemePalette& palette, std::uint8_t status_kind,
                                   bool recording, bool playing);

/// The language button's label for the current language.
std::string_view language_button_label(toolkit::Language current);
/// The language menu's entry of `entry`, as the current language shows it.
std::string_view language_entry_text(toolkit::Language entry, toolkit::Language current);

/// The shortcuts button's hover text.
std::string shortcuts_hover_text(std::uint8_t preset);

/// `c` at k/255 (every channel and the alpha), premultiplied; painted straight.
toolkit::Color32 tinted_fill(toolkit::Color32 c, std::uint8_t k);

/// The strip's one-frame requests, applied after the strip is drawn.
struct ToolbarRequests {
  toolkit::Language picked_language = toolkit::Language::Unset;  ///< Unset: none
  bool open_quick_setup = false;
  bool toggle_shortcuts = false;
  bool toggle_tour = false;
};

/// The bottom bar's content: one row as wide as the space left and as high
/// as the toolkit's interactive height, holding the strip.
ToolbarRequests show_bottom_toolbar_frame(const ToolbarInputs& in);

/// The strip in the row whose top left is `origin` and height `row_h`.
ToolbarRequests show_bottom_toolbar(const ToolbarInputs& in, ImVec2 origin, float row_h);

/// The status line: the toast cut to `width` points, the whole text on hover.
void toolbar_label(std::string_view status_text, std::uint8_t status_kind,
                   const toolkit::ThemePalette& pal, ImVec2 pos, float width, float centre_y);

/// Every five-language text of the strip, for the font atlas's glyphs.
std::vector<toolkit::LocalText> bottom_toolbar_texts();

}  // namespace vorlane::ui::bars
