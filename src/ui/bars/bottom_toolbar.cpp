/*
 * Draws the bottom bar's strip in one immediate-mode pass and returns the clicks as a
 * ToolbarRequests value instead of acting on them. show_bottom_toolbar_frame reserves the row and
 * calls show_bottom_toolbar. That places the spinner or dot and the status line from the left,
 * then the language, shortcuts and tour buttons and the readout from the right edge leftwards,
 * each item's left edge becoming the next one's right limit. The small helpers (readout values and
 * text, colours, labels, tints) hold the strip's choices, so they can be checked without drawing.
 * The language popup is opened and begun under one fixed id in the same call each frame.
 */
#include "ui/bars/bottom_toolbar.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "ui/bars/bar_drawing.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/keymap_preset.hpp"
#include "ui/widgets/shortcut_text.hpp"
#include "ui/widgets/spinner.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::bars {

namespace {

using toolkit::Color32;
using toolkit::FontFamily;
using toolkit::Language;
using toolkit::LocalText;
using toolkit::ThemePalette;

// The "⌘" in these labels is rewritten for the platform by shortcuts_label, once per language.
constexpr LocalText kShortcutsLabel = {"⌘/ Phím tắt", "⌘/ Shortcuts", "⌘/ ショートカット",
                                       "⌘/ 快捷键", "⌘/ 단축키"};
constexpr LocalText kTourLabel = {"Tour", "Tour", "ツアー", "导览", "투어"};
constexpr LocalText kQuickSetup = {"Thiết lập nhanh (Onboarding)…", "Quick Setup Guide…",
                                   "クイックセットアップ…", "快速上手引导…", "빠른 시작 설정…"};

// Each shown only while its language is current (so at that language's index).
constexpr LocalText kLanguageLabels = {"VI", "EN", "日本語", "中文", "한국어"};
constexpr LocalText kLanguageNativeEntries = {"VI  ·  Tiếng Việt", "EN  ·  English",
                                              "JA  ·  日本語", "ZH  ·  简体中文", "KO  ·  한국어"};

constexpr float kButtonTextSize = 9.5f;
constexpr float kGap = 4.0f;
// One fixed popup id used by both OpenPopup and BeginPopup; both run in the same window's id
// stack, so they match.
constexpr const char* kLanguageMenuId = "##language_quick_menu";

/// A framed text button with its right edge at `right`; gives its cell.
BarCell framed_button(std::string_view label_id, std::string_view text, Color32 text_colour,
                      Color32 fill, Color32 outline, float right, float cy, float pad_x,
                      float pad_y) {
  // The button's size comes from its text: with padding 6 by 2 and a 40×12 text, the cell is
  // 52×16, its right edge at `right` and its centre on cy.
  const ImVec2 ts = bar_text_size(FontFamily::Proportional, kButtonTextSize, text);
  const ImVec2 size(ts.x + 2.0f * pad_x, ts.y + 2.0f * pad_y);
  const BarCell cell =
      bar_cell(ImVec2(right - size.x, cy - size.y * 0.5f), size, "toolbar", label_id);
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  // The frame is drawn before the label, so the text lies on top.
  dl.AddRectFilled(cell.rect.Min, cell.rect.Max, toolkit::to_imu32(fill), 4.0f);
  dl.AddRect(cell.rect.Min, cell.rect.Max, toolkit::to_imu32(outline), 4.0f, 0, 0.8f);
  bar_text(FontFamily::Proportional, kButtonTextSize,
           ImVec2(cell.rect.Min.x + pad_x, cy - ts.y * 0.5f), text_colour, text);
  return cell;
}

// Lists the five languages by their enum index: `current` marks the chosen entry and picks its
// native spelling, while `lang`, the frame's language, translates the quick-setup entry.
void show_language_quick_menu(Language current, ToolbarRequests& req, Language lang) {
  for (std::uint8_t i = 0; i < 5; ++i) {
    const auto entry = static_cast<Language>(i);
    const std::string_view text = language_entry_text(entry, current);
    ImGui::PushID(i);
    // The Selectable gets a hidden label and the text's size, and the text is drawn over it by
    // hand at the item's corner, so no label is parsed for "##"; PushID(i) keeps the five hidden
    // labels apart. A click closes the popup by default.
    if (ImGui::Selectable("##lang", entry == current, 0,
                          ImGui::CalcTextSize(text.data(), text.data() + text.size()))) {
      req.picked_language = entry;
    }
    ImGui::GetWindowDrawList()->AddText(ImGui::GetItemRectMin(), ImGui::GetColorU32(ImGuiCol_Text),
                                        text.data(), text.data() + text.size());
    // Recorded as "language_menu" with the entry's index, for tests.
    widgets::record_widget("language_menu", std::to_string(i),
                           ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
    ImGui::PopID();
  }
  ImGui::Separator();
  // Copied into a std::string because Button needs a null-terminated label.
  const std::string setup(toolkit::tr(lang, kQuickSetup));
  if (ImGui::Button(setup.c_str())) {
    req.open_quick_setup = true;
    // Unlike a Selectable, a Button does not close its popup, so it is closed here.
    ImGui::CloseCurrentPopup();
  }
  widgets::record_widget("language_menu", "quick_setup",
                         ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
}

}  // namespace

float status_line_width(float available) noexcept {
  // Keeps 460 points for the right group and never goes below 110: 1000 available gives 540, 500
  // gives 110.
  return std::max(available - 460.0f, 110.0f);
}

ReadoutValues readout_values(double memory_mb, double startup_ms,
                             const toolkit::EngineView& engine) {
  ReadoutValues v;
  v.memory_mb = memory_mb;
  v.startup_ms = startup_ms;
  // Without an open stream the rate stays empty and latency and underruns stay zero, so the
  // engine's meters are ignored.
  if (engine.stream_open) {
    v.stream_rate = engine.stream_rate;
    v.latency_ms = engine.meters.latency_ms;
    v.underruns = engine.meters.underruns;
  }
  return v;
}

toolkit::InlineText<128> readout_text(const ReadoutValues& v) {
  using Text = toolkit::InlineText<128>;
  // With no stream the readout shows 48.0 kHz; a stream at 44100 shows 44.1.
  const double khz = v.stream_rate ? static_cast<double>(*v.stream_rate) / 1000.0 : 48.0;
  // The delay part appears only with a stream and at least 0.05 ms; below that it would print as
  // 0.0 at one decimal.
  if (v.stream_rate && v.latency_ms >= 0.05f) {
    return Text("RAM {:.1f} MB  ·  Init {:.0f}ms  ·  {:.1f} kHz  ·  PDC {:.1f}ms  ·  {} underruns",
                v.memory_mb, v.startup_ms, khz, v.latency_ms, v.underruns);
  }
  return Text("RAM {:.1f} MB  ·  Init {:.0f}ms  ·  {:.1f} kHz  ·  {} underruns", v.memory_mb,
              v.startup_ms, khz, v.underruns);
}

Color32 readout_colour(const ThemePalette& palette, const ReadoutValues& v) {
  // Any underrun turns the whole readout to the warning colour.
  return v.underruns > 0 ? palette.warning : palette.text_muted;
}

Color32 status_dot_colour(const ThemePalette& palette, std::uint8_t status_kind, bool recording,
                          bool playing) {
  // An error status or a recording wins over playback: the dot is red even while playing.
  if (status_kind != 0 || recording) {
    return palette.danger;
  }
  return playing ? palette.success : palette.text_muted;
}

std::string_view language_button_label(Language current) {
  const auto i = static_cast<std::size_t>(current);
  // An index past the table (such as Unset) falls back to the English label.
  return i < kLanguageLabels.size() ? kLanguageLabels[i] : kLanguageLabels[1];
}

std::string_view language_entry_text(Language entry, Language current) {
  const auto& kNative = kLanguageNativeEntries;
  static constexpr std::array<std::string_view, 5> kLatin = {
      "VI  ·  Tiếng Việt", "EN  ·  English", "JA  ·  Japanese", "ZH  ·  Chinese (Simplified)",
      "KO  ·  Korean"};
  const auto i = static_cast<std::size_t>(entry);
  // An out-of-range entry falls back to the English line.
  if (i >= kNative.size()) {
    return kLatin[1];
  }
  // Only the current language's entry is spelled in its own script; the others use their Latin
  // names.
  return entry == current ? kNative[i] : kLatin[i];
}

std::string shortcuts_hover_text(std::uint8_t preset) {
  // Formats a new string on each call; the strip calls it only while the button is hovered.
  return fmt::format("Active keymap: {} (press ? or ⌘/ to switch)",
                     toolkit::keymap_preset_name(toolkit::keymap_preset_of(preset)));
}

Color32 tinted_fill(Color32 c, std::uint8_t k) {
  auto scale = [k](std::uint8_t v) {
    // Scales each channel, alpha included, by k/255 with rounding: k 28 turns 255 into 28 and 100
    // into 11. The result is then read as premultiplied.
    return static_cast<std::uint8_t>(std::lround(static_cast<float>(v) * k / 255.0f));
  };
  return toolkit::from_premultiplied({scale(c.r), scale(c.g), scale(c.b), scale(c.a)});
}

void toolbar_label(std::string_view status, std::uint8_t status_kind,
                   const toolkit::ThemePalette& pal, ImVec2 pos, float width, float cy) {
  // A 16-point-high cell over the line's area, used for its hover.
  const BarCell line = bar_cell(pos, ImVec2(width, 16.0f), "toolbar", "status");
  const auto measure = [](std::string_view t) {
    return bar_text_size(FontFamily::Proportional, 11.0f, t).x;
  };
  // Cut (a copy) only when the whole line does not fit.
  std::string cut;
  // `cut` is declared before `shown` can view it, so the cut text lives through every use of
  // `shown`.
  std::string_view shown = status;
  if (measure(status) > width) {
    cut = toolkit::truncate_to_width(status, width, measure);
    shown = cut;
  }
  const ImVec2 ss = bar_text_size(FontFamily::Proportional, 11.0f, shown);
  bar_text(FontFamily::Proportional, 11.0f, ImVec2(pos.x, cy - ss.y * 0.5f),
           status_kind == 0 ? pal.text_dim : pal.danger, shown);
  // The hover shows the uncut status, not `shown`.
  bar_hover_text(pal, line, status);
}

namespace {

/// The shortcut sheet button's label with this platform's key names, made
/// once per language rather than every frame.
std::string_view shortcuts_label(Language lang) {
  // Built on the first call, one entry per language, so the key names are formatted once rather
  // than every frame.
  static const std::array<std::string, toolkit::kLanguageCount> kLabels = [] {
    std::array<std::string, toolkit::kLanguageCount> out;
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = widgets::platform_shortcut_text(kShortcutsLabel[i]);
    }
    return out;
  }();
  const auto i = static_cast<std::size_t>(lang);
  // An out-of-range language gets the English label.
  return i < kLabels.size() ? kLabels[i] : kLabels[static_cast<std::size_t>(Language::En)];
}

}  // namespace

ToolbarRequests show_bottom_toolbar_frame(const ToolbarInputs& in) {
  // Draws the strip at the cursor, then puts the cursor back and reserves a 1-point-wide row of
  // frame height with ItemSize, so the window's layout moves past exactly one row whatever the
  // strip drew.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float row_h = ImGui::GetFrameHeight();
  ToolbarRequests req = show_bottom_toolbar(in, origin, row_h);
  ImGui::SetCursorScreenPos(origin);
  ImGui::ItemSize(ImVec2(1.0f, row_h));
  return req;
}

ToolbarRequests show_bottom_toolbar(const ToolbarInputs& in, ImVec2 origin, float row_h) {
  const ThemePalette& pal = in.palette;
  const Language lang = in.language;
  // Screen x of the content region's right edge, where the right group starts.
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  const float cy = origin.y + row_h * 0.5f;
  const toolkit::EngineView& ev = in.engine;
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  float x = origin.x;

  // 1. Busy spinner or status dot.
  if (in.jobs_in_flight != 0) {
    // The spinner is a laid-out widget, so the cursor is moved to centre it vertically on cy.
    ImGui::SetCursorScreenPos(ImVec2(x, cy - widgets::kSpinnerSize * 0.5f));
    widgets::spinner();
    x += widgets::kSpinnerSize + kGap;
  } else {
    // A 3-point dot centred 3.5 into a 7-point slot, matching the advance below.
    dl.AddCircleFilled(ImVec2(x + 3.5f, cy), 3.0f,
                       toolkit::to_imu32(status_dot_colour(pal, in.status_kind,
                                                           ev.recording.has_value(), ev.playing)));
    x += 7.0f + kGap;
  }

  // 2. Status line, cut to its area; the whole text on hover.
  const float line_w = status_line_width(right - x);
  // The line's top is 8 above cy because toolbar_label's cell is 16 high.
  toolbar_label(in.status_text, in.status_kind, pal, ImVec2(x, cy - 8.0f), line_w, cy);

  // 3. Right group, from the right edge leftwards.
  ToolbarRequests req;
  // rx is the right limit for the next item; each block below moves it past its own left edge and
  // a gap.
  float rx = right;
  {
    const std::string_view label = language_button_label(in.current_language);
    const ImVec2 ls = bar_text_size(FontFamily::Proportional, kButtonTextSize, label);
    const ImVec2 button(ls.x + 4.0f, ls.y + 2.0f);
    // The frame is 8 points wider than the text cell, which sits 4 in from the frame's left.
    const ImRect lang_frame(ImVec2(rx - 8.0f - button.x, cy - button.y * 0.5f),
                            ImVec2(rx, cy + button.y * 0.5f));
    dl.AddRectFilled(lang_frame.Min, lang_frame.Max, toolkit::to_imu32(pal.panel_bg), 4.0f);
    dl.AddRect(lang_frame.Min, lang_frame.Max, toolkit::to_imu32(pal.border), 4.0f, 0, 0.8f);
    const BarCell cell =
        bar_cell(ImVec2(lang_frame.Min.x + 4.0f, lang_frame.Min.y), button, "toolbar", "language");
    bar_text(FontFamily::Proportional, kButtonTextSize,
             ImVec2(cell.rect.Min.x + 2.0f, cy - ls.y * 0.5f), pal.text_dim, label);
    bar_hover_text(pal, cell, "Switch interface language instantly (5 languages)");
    widgets::record_widget("language_label", label, cell.rect);
    if (cell.response.clicked) {
      // Opened on click and begun below in the same frame, so the menu shows at once.
      ImGui::OpenPopup(kLanguageMenuId);
    }
    // The pivot (1,1) puts the popup's bottom right 2 points above the frame's top right, so it
    // opens upwards, right-aligned.
    ImGui::SetNextWindowPos(ImVec2(lang_frame.Max.x, lang_frame.Min.y - 2.0f), ImGuiCond_Always,
                            ImVec2(1.0f, 1.0f));
    if (ImGui::BeginPopup(kLanguageMenuId)) {
      show_language_quick_menu(in.current_language, req, lang);
      ImGui::EndPopup();
    }
    // 5 + kGap = 9 points between the language frame and the shortcuts button.
    rx = lang_frame.Min.x - 5.0f - kGap;
  }
  {
    const bool open = in.shortcut_sheet_open;
    const std::string_view text = shortcuts_label(lang);
    // While the sheet is open the button uses the accent colour with a faint accent fill (k 28).
    const BarCell cell = framed_button("shortcuts", text, open ? pal.accent : pal.text_dim,
                                       open ? tinted_fill(pal.accent, 28) : pal.panel_bg,
                                       open ? pal.accent : pal.border, rx, cy, 6.0f, 2.0f);
    // The hover text is built only while hovered, so a steady frame does not format it.
    if (cell.response.hovered) {
      bar_hover_text(pal, cell, shortcuts_hover_text(in.keymap_preset));
    }
    // A click becomes a one-frame request; the shell toggles the sheet.
    req.toggle_shortcuts = cell.response.clicked;
    rx = cell.rect.Min.x - 5.0f - kGap;
  }
  {
    const bool running = in.tour_running;
    const BarCell cell =
        framed_button("tour", toolkit::tr(lang, kTourLabel), pal.accent,
                      tinted_fill(pal.accent, running ? 44 : 20), pal.accent, rx, cy, 6.0f, 2.0f);
    bar_hover_text(pal, cell, "Start 6-step interactive Studio Quick Tour");
    req.toggle_tour = cell.response.clicked;
    rx = cell.rect.Min.x - 6.0f - kGap;
  }
  {
    const ReadoutValues v = readout_values(in.memory_mb, in.startup_ms, ev);
    const auto text = readout_text(v);
    const ImVec2 ts = bar_text_size(FontFamily::Proportional, 10.0f, text);
    // Right-aligned to rx, to the left of the tour button.
    const ImVec2 pos(rx - ts.x, cy - ts.y * 0.5f);
    bar_text(FontFamily::Proportional, 10.0f, pos, readout_colour(pal, v), text);
    widgets::record_widget("toolbar", "readout", ImRect(pos, ImVec2(rx, pos.y + ts.y)));
  }
  return req;
}

// Lists this file's LocalText constants so the atlas gets their glyphs; a new constant belongs
// here too.
std::vector<toolkit::LocalText> bottom_toolbar_texts() {
  return {kShortcutsLabel, kTourLabel, kQuickSetup, kLanguageLabels, kLanguageNativeEntries};
}

}  // namespace vorlane::ui::bars
