/*
 * Draws the Spectrogram card's rows: a chip row that picks an FFT size, a chip row that picks a
 * colour map, and two slider rows for the floor and ceiling in dB. Each row is a HorizontalRow
 * laid out left to right with a muted caption first. Every control is passed to
 * record_card_control under the card name "Spectrogram". A click or drag writes the caller's value
 * in place and sets the caller's changed flag, which these functions set but never clear.
 */
#include "ui/fx/spectrogram_rows.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "ui/fx/fx_summaries.hpp"
#include "ui/fx/slot_headers.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/row_layout.hpp"
#include "ui/widgets/chip_button.hpp"
#include "ui/widgets/value_slider.hpp"

namespace vorlane::ui::fx {

namespace {

using toolkit::FontFamily;

constexpr std::string_view kCard = "Spectrogram";
constexpr float kChipCaptionSize = 10.0f;
constexpr float kSliderCaptionSize = 10.5f;

// Entry i names dsp::ColorMap(i), because show_spectrogram_colormaps casts the index to the enum,
// so this order must follow the enum's values.
constexpr std::array<std::string_view, 4> kColorMapNames{"Magma", "Inferno", "Classic", "Mono"};

/// One chip in the row; true when clicked.
bool row_chip(toolkit::HorizontalRow& row, const toolkit::ThemePalette& palette,
              std::string_view label, bool selected) {
  // The chip's own size is reserved in the row before it is drawn, so the chip lands in the row's
  // next slot.
  row.next(widgets::chip_button_size(label));
  const bool clicked = widgets::chip_button(palette, label, selected, selected);
  // Recorded under the chip's label text every frame, whether or not it was clicked.
  record_card_control(kCard, label);
  return clicked;
}

void caption(toolkit::HorizontalRow& row, std::string_view text, float size, FontFamily family,
             const toolkit::ThemePalette& palette) {
  const toolkit::LabelStyle style{.size = size, .colour = palette.text_muted, .family = family};
  row.next(toolkit::label_size(style, text));
  toolkit::label(text, style);
}

void slider_row(const toolkit::ThemePalette& palette, std::string_view caption_text,
                std::string_view name, float& value, float min, float max, float default_value,
                float slider_width, bool& changed) {
  toolkit::HorizontalRow row;
  caption(row, caption_text, kSliderCaptionSize, FontFamily::Proportional, palette);
  // Formatted before the slider runs, so during a drag the text shows the value from before this
  // frame's change.
  const std::string text = spectrogram_db_text(value);
  row.next(widgets::value_slider_size(slider_width, true));
  if (widgets::value_slider(palette, value, min, max, default_value, palette.text_dim, slider_width,
                            text)) {
    changed = true;
  }
  record_card_control(kCard, name);
}

}  // namespace

std::string spectrogram_db_text(float db) {
  return format_fixed(db, 0) + " dB";
}

float spectrogram_slider_width(float available) noexcept {
  // A width of 300 gives 204. At any width of 176 or less the track stays at the 80 minimum.
  return std::max(available - 96.0f, 80.0f);
}

void show_spectrogram_fft_sizes(const toolkit::ThemePalette& palette, std::uint64_t& fft_size,
                                bool& changed) {
  toolkit::HorizontalRow row;
  caption(row, "FFT", kChipCaptionSize, FontFamily::Monospace, palette);
  for (const std::uint64_t size : kSpectrogramFftSizes) {
    // Selection needs an exact match, so an fft_size that is not in kSpectrogramFftSizes leaves
    // every chip unselected until one is clicked.
    if (row_chip(row, palette, fmt::format("{}", size), size == fft_size)) {
      fft_size = size;
      changed = true;
    }
  }
}

void show_spectrogram_colormaps(const toolkit::ThemePalette& palette, dsp::ColorMap& color_map,
                                bool& changed) {
  toolkit::HorizontalRow row;
  caption(row, "LUT", kChipCaptionSize, FontFamily::Monospace, palette);
  for (std::size_t i = 0; i < kColorMapNames.size(); ++i) {
    // If color_map holds a value outside 0..3, no chip shows as selected.
    const auto map = static_cast<dsp::ColorMap>(i);
    if (row_chip(row, palette, kColorMapNames[i], map == color_map)) {
      color_map = map;
      changed = true;
    }
  }
}

void show_spectrogram_floor(const toolkit::ThemePalette& palette, float& floor_db,
                            float slider_width, bool& changed) {
  slider_row(palette, "Floor", "Floor", floor_db, kFloorMinDb, kFloorMaxDb, kFloorDefaultDb,
             slider_width, changed);
}

void show_spectrogram_ceiling(const toolkit::ThemePalette& palette, float& ceiling_db,
                              float slider_width, bool& changed) {
  // The caption and the recorded name are passed separately. Here the caption keeps a trailing
  // space that the name "Ceil" lacks.
  slider_row(palette, "Ceil ", "Ceil", ceiling_db, kCeilingMinDb, kCeilingMaxDb, kCeilingDefaultDb,
             slider_width, changed);
}

}  // namespace vorlane::ui::fx
