// Sections: step texts and keys; highlight and card geometry; starting and
// ending; the card's layout; drawing one frame.

#include "ui/shell/modals/quick_tour.hpp"

#include <fmt/format.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "core/settings.hpp"
#include "ui/shell/commands/shortcuts.hpp"
#include "ui/shell/modals/layer_paint.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/keycodes.hpp"
#include "ui/toolkit/pointer.hpp"
#include "ui/widgets/shortcut_text.hpp"

namespace vorlane::ui::shell {
namespace {

using toolkit::Color32;
using toolkit::FontFamily;
using toolkit::LocalText;

// ---- step texts and keys ---------------------------------------------------------------

/// A text written the same in every language.
constexpr LocalText same(std::string_view s) {
  return {s, s, s, s, s};
}

struct StepHint {
  LocalText key;
  LocalText label;
};

struct StepTable {
  LocalText title;
  LocalText body;
  std::array<StepHint, 3> hints;
  std::size_t hint_count;
};

const std::array<StepTable, kTourSteps>& step_table() {
  static constexpr std::array<StepTable, kTourSteps> kSteps{{
      {same("Smart Select, Move & Razor Tools"),
       same("Smart Select handles range selection, edge trims, and corner fades in one tool. "
            "Switch to Razor (3) for direct click-to-split with automatic click-free "
            "crossfades."),
       {{{same("1/2/3"), same("Switch tool")},
         {same(""), same("Split clip")},
         {same(""), same("Snap")}}},
       3},
      {same("WASAPI Transport, Mic Rec & Timecode"),
       same("Press Space for ultra-low-latency WASAPI playback, R to record straight from your "
            "microphone or audio interface, and L to loop your active selection."),
       {{{same("Space"), same("Play / Pause")},
         {same("R"), same("Record Mic")},
         {same("L"), same("Loop")}}},
       3},
      {same("Track Mixer, Spectrogram & Automation"),
       same("Dial in per-track gain (dB), stereo pan, and Mute (M) / Solo (S) / Arm (R). Toggle "
            "Waveform / STFT Spectrogram / Split view or enable Auto to draw volume curves."),
       {{{same("M / S"), same("Mute / Solo")}, {same("2×Click"), same("Reset 0 dB")}, {}}},
       2},
      {same("120fps GPU Timeline & Instant mmap"),
       same("Drop WAV, FLAC, MP3, M4A, or AIFF files anywhere for instant memory-mapped loading. "
            "Drag clip edges for non-destructive trims or double-click the ruler to place "
            "Markers."),
       {{{same("Q / W"), same("Trim Start / End")},
         {same("D / G"), same("Fade In / Out")},
         {same("⌘+ / −"), same("Zoom")}}},
       3},
      {same("Real-Time Studio DSP & Master Bus"),
       same("Sculpt tone directly on the 5-band Parametric EQ, trigger 1-Click Vocal Polish, "
            "Compressor, Noise Gate, De-Esser, 2-step Spectral Denoise, Delay/Reverb, and "
            "Master Bus Limiter."),
       {{{same("⌘\\"), same("Toggle FX")},
         {same("⌘1/2"), same("Track / Master")},
         {same("EQ"), same("Drag points")}}},
       3},
      {same("Broadcast LUFS / True-Peak, MONO & Export"),
       same("Monitor ITU-R BS.1770-4 Loudness (LUFS), 4× True-Peak, Stereo VU, and MONO sum "
            "live. Press ⇧⌘E or open File to export 24/32-bit WAV, 24-bit FLAC, Stems, or "
            "Marker splits."),
       {{{same("⇧⌘E"), same("Export WAV 24-bit")},
         {same("⌘S"), same("Save .vorlane")},
         {same("⌘,"), same("WASAPI")}}},
       3},
  }};
  return kSteps;
}

/// Step 0's split and snap keys per preset.
constexpr std::array<std::array<std::string_view, 2>, 4> kPresetKeys{{
    {"S", "N"},
    {"⌘K", "S"},
    {"⌘T", "N"},
    {"⌘I", "N"},
}};

constexpr LocalText kBadgeTitle{"Quick Tour", "Quick Tour", "クイックツアー", "快速导览",
                                "퀵 투어"};
constexpr LocalText kEndButton{"Đóng tour", "End tour", "終了", "结束导览", "투어 닫기"};
constexpr LocalText kBackButton{"← Trước", "← Back", "← 戻る", "← 上一步", "← 이전"};
constexpr LocalText kNextButton{"Tiếp theo →", "Next →", "次へ →", "下一步 →", "다음 →"};
constexpr LocalText kLastButton{"✓ Bắt đầu dựng!", "✓ Start Editing!", "✓ 編集を始める!",
                                "✓ 开始剪辑!", "✓ 편집 시작!"};
constexpr LocalText kKeyHelp{"← / → chuyển bước · Esc thoát", "← / → navigate · Esc close",
                             "← / → 移動 · Esc 終了", "← / → 切换 · Esc 退出",
                             "← / → 이동 · Esc 닫기"};

float round_to_32nd(float v) {
  return std::round(v * 32.0f) / 32.0f;
}

}  // namespace

TourStepTexts tour_step_texts(std::size_t step, KeymapPreset preset, toolkit::Language language) {
  const StepTable& s = step_table()[std::min(step, kTourSteps - 1)];
  TourStepTexts t;
  t.title = widgets::platform_shortcut_text(toolkit::tr(language, s.title));
  t.body = widgets::platform_shortcut_text(toolkit::tr(language, s.body));
  const auto preset_index = std::min<std::size_t>(static_cast<std::size_t>(preset), 3);
  for (std::size_t i = 0; i < s.hint_count; ++i) {
    std::string_view k = toolkit::tr(language, s.hints[i].key);
    if (step == 0 && i > 0) {
      k = kPresetKeys[preset_index][i - 1];
    }
    t.hints.push_back(TourHint{widgets::platform_shortcut_text(k),
                               std::string(toolkit::tr(language, s.hints[i].label))});
  }
  return t;
}

CardPlacement tour_card_placement(std::size_t step) noexcept {
  switch (step) {
    case 2:
      return CardPlacement::RightOf;
    case 4:
      return CardPlacement::LeftOf;
    default:
      return CardPlacement::BelowOrAbove;
  }
}

float tour_target_padding(std::size_t step) noexcept {
  return step == 5 ? 5.0f : 3.0f;
}

TourKeyOutcome tour_keys(std::uint64_t step, toolkit::FrameInput& input) {
  if (take_main_row_key(input, key::kEscape)) {
    return {step, true};
  }
  if (take_main_row_key(input, key::kRight) || take_main_row_key(input, key::kEnter)) {
    if (step + 1 > kTourSteps - 1) {
      return {step, true};
    }
    return {step + 1, false};
  }
  if (step > 0 && take_main_row_key(input, key::kLeft)) {
    return {step - 1, false};
  }
  return {step, false};
}

// ---- highlight and card geometry ------------------------------------------------------------

TourRect tour_screen(float x, float y, float w, float h) noexcept {
  return {round_to_32nd(x), round_to_32nd(y), round_to_32nd(x + w), round_to_32nd(y + h)};
}

TourRect tour_target_highlight(const std::optional<ScreenRect>& target, std::size_t step,
                               const TourRect& screen) noexcept {
  TourRect r;
  if (target) {
    r = {target->x, target->y, target->x + target->w, target->y + target->h};
  } else {
    const float cx = (screen.x0 + screen.x1) * 0.5f;
    const float cy = (screen.y0 + screen.y1) * 0.5f;
    r = {cx - 160.0f, cy - 60.0f, cx + 160.0f, cy + 60.0f};
  }
  const float pad = tour_target_padding(step);
  r = {r.x0 - pad, r.y0 - pad, r.x1 + pad, r.y1 + pad};
  // fmax/fmin: the screen's edge wins over a NaN edge.
  const TourRect inner{screen.x0 + 2.0f, screen.y0 + 2.0f, screen.x1 - 2.0f, screen.y1 - 2.0f};
  r.x0 = std::fmin(std::fmax(r.x0, inner.x0), inner.x1);
  r.y0 = std::fmin(std::fmax(r.y0, inner.y0), inner.y1);
  r.x1 = std::fmin(std::fmax(r.x1, inner.x0), inner.x1);
  r.y1 = std::fmin(std::fmax(r.y1, inner.y0), inner.y1);
  return r;
}

HighlightStep ease_highlight(const std::optional<TourRect>& last, const TourRect& target,
                             float dt) noexcept {
  if (!last) {
    return {target, false};
  }
  const float distance = std::fabs(last->x0 - target.x0) + std::fabs(last->y0 - target.y0) +
                         std::fabs(last->x1 - target.x1) + std::fabs(last->y1 - target.y1);
  if (!(distance >= 0.75f)) {
    return {target, false};
  }
  const float t = 1.0f - std::exp(-16.0f * std::clamp(dt, 0.004f, 0.05f));
  auto mix = [t](float a, float b) { return a + t * (b - a); };
  return {TourRect{mix(last->x0, target.x0), mix(last->y0, target.y0), mix(last->x1, target.x1),
                   mix(last->y1, target.y1)},
          true};
}

CardPlace place_tour_card(const TourRect& h, const TourRect& screen,
                          CardPlacement placement) noexcept {
  constexpr float m = kTourCardMargin;
  constexpr float ch = kTourCardPlacementHeight;
  const float w = std::min(screen.x1 - screen.x0 - 2.0f * m, kTourCardWidth);
  const float left_min = screen.x0 + m;
  const float left_max = std::max(screen.x1 - w - m, left_min);
  const float top_min = screen.y0 + m;
  const float top_max = std::max(screen.y1 - ch - m, top_min);
  const float hcx = (h.x0 + h.x1) * 0.5f;
  const float hcy = (h.y0 + h.y1) * 0.5f;
  CardPlace c;
  c.width = w;
  if (placement == CardPlacement::RightOf && h.x1 + m + w + m <= screen.x1) {
    c.left = std::clamp(h.x1 + m, left_min, left_max);
    c.top = std::clamp(h.y0 + 18.0f, top_min, top_max);
    c.arrow_edge = ArrowEdge::Left;
    c.arrow = std::clamp(hcy, c.top + 26.0f, c.top + ch - 26.0f);
    return c;
  }
  if (placement == CardPlacement::LeftOf && h.x0 - m - w >= left_min) {
    c.left = std::min(left_max, h.x0 - m - w);
    c.top = std::clamp(h.y0 + 34.0f, top_min, top_max);
    c.arrow_edge = ArrowEdge::Right;
    c.arrow = std::clamp(std::min(hcy, h.y0 + 120.0f), c.top + 26.0f, c.top + ch - 26.0f);
    return c;
  }
  c.left = std::clamp(hcx - w * 0.5f, left_min, left_max);
  c.arrow = std::clamp(hcx, c.left + 22.0f, c.left + w - 22.0f);
  const bool room_below = h.y1 + m + ch + m <= screen.y1;
  const bool room_above = h.y0 - m - ch > top_min;
  if (!room_below && room_above) {
    c.top = std::clamp(h.y0 - m - ch, top_min, top_max);
    c.arrow_edge = ArrowEdge::Bottom;
  } else {
    c.top = std::clamp(h.y1 + m, top_min, top_max);
    c.arrow_edge = ArrowEdge::Top;
  }
  return c;
}

std::array<ImVec2, 3> tour_arrow_points(const CardPlace& place, const TourRect& card) noexcept {
  const float ax =
      std::clamp(place.arrow, card.x0 + 20.0f, std::max(card.x1 - 20.0f, card.x0 + 20.0f));
  const float ay =
      std::clamp(place.arrow, card.y0 + 24.0f, std::max(card.y1 - 24.0f, card.y0 + 24.0f));
  switch (place.arrow_edge) {
    case ArrowEdge::Top:
      return {ImVec2(ax - 7.0f, card.y0 + 1.0f), ImVec2(ax, card.y0 - 7.0f),
              ImVec2(ax + 7.0f, card.y0 + 1.0f)};
    case ArrowEdge::Bottom:
      return {ImVec2(ax - 7.0f, card.y1 - 1.0f), ImVec2(ax, card.y1 + 7.0f),
              ImVec2(ax + 7.0f, card.y1 - 1.0f)};
    case ArrowEdge::Left:
      return {ImVec2(card.x0 + 1.0f, ay - 7.0f), ImVec2(card.x0 - 7.0f, ay),
              ImVec2(card.x0 + 1.0f, ay + 7.0f)};
    case ArrowEdge::Right:
      break;
  }
  return {ImVec2(card.x1 - 1.0f, ay - 7.0f), ImVec2(card.x1 + 7.0f, ay),
          ImVec2(card.x1 - 1.0f, ay + 7.0f)};
}

// ---- starting and ending ---------------------------------------------------------------------

void start_quick_tour(App& app) {
  app.overlay.modal = std::monostate{};
  const bool has_clip = std::ranges::any_of(app.doc.project.tracks,
                                            [](const model::Track& t) { return !t.clips.empty(); });
  if (!has_clip && app.hooks.load_demo_clips) {
    app.hooks.load_demo_clips(app);
    sync_engine_snapshot(app);
  }
  app.overlay.tour_step = 0;
  app.overlay.tour_state = kTourRunning;
}

void end_quick_tour(App& app) {
  app.overlay.tour_state = kTourOff;
  (void)core::write_setting(kTourSeenFileName, "1");
}

// ---- the card's layout
// ----------------------------------------------------------------------------

namespace {

/// Lines of `text` wrapped to `width` at `size` points.
std::vector<std::string_view> wrap_lines(FontFamily family, float size, std::string_view text,
                                         float width) {
  std::vector<std::string_view> lines;
  ImFont* font = toolkit::font_for(family, size);
  const float scale = size / std::max(font->FontSize, 1.0f);
  const char* p = text.data();
  const char* end = text.data() + text.size();
  while (p < end) {
    const char* cut = font->CalcWordWrapPositionA(scale, p, end, std::max(width, 1.0f));
    if (cut == p) {
      // Not even one character fits: take one anyway.
      unsigned int c = 0;
      cut = p + std::max(ImTextCharFromUtf8(&c, p, end), 1);
    }
    std::string_view line(p, static_cast<std::size_t>(cut - p));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    p = cut;
    while (p < end && (*p == ' ' || *p == '\n')) {
      ++p;
    }
  }
  return lines;
}

float text_width(FontFamily family, float size, std::string_view text) {
  return toolkit::measure_text(family, size, text).x;
}

struct PlacedText {
  ImVec2 pos;
  float size;
  std::string_view text;
};

struct HintBox {
  ImRect frame;
  ImRect chip;
  ImVec2 key_pos;
  ImVec2 label_pos;
  std::size_t index;
};

/// Everything on the card, relative to its top-left corner.
struct CardLayout {
  float width = 0.0f;
  float height = 0.0f;
  float header_h = 0.0f;
  ImRect badge;
  ImVec2 badge_text;
  std::array<ImRect, kTourSteps> dots;
  ImRect close;
  float body_top = 0.0f;
  ImVec2 title_pos;
  std::vector<std::string_view> body_lines;
  ImVec2 body_pos;
  std::vector<HintBox> hints;
  float buttons_top = 0.0f;
  ImRect end_button;
  std::optional<ImRect> back_button;
  ImRect primary_button;
  float help_top = 0.0f;
  ImVec2 help_pos;
};

constexpr float kBadgeTextSize = 10.0f;
constexpr float kTitleSize = 13.5f;
constexpr float kBodySize = 11.6f;
constexpr float kKeySize = 10.0f;
constexpr float kLabelSize = 10.5f;
constexpr float kSmallButtonSize = 11.5f;
constexpr float kPrimarySize = 12.0f;
constexpr float kHelpSize = 9.5f;
constexpr float kHeaderRow = 20.0f;
constexpr float kDotGap = 4.0f;

CardLayout layout_card(float w, std::uint64_t step, const TourStepTexts& texts,
                       const std::string& badge, toolkit::Language language) {
  CardLayout c;
  c.width = w;
  // a. Header.
  const float row_y = 9.0f;
  const float row_mid = row_y + kHeaderRow * 0.5f;
  const float badge_w = 8.0f + text_width(FontFamily::Proportional, kBadgeTextSize, badge) + 8.0f;
  const float badge_h = 2.0f + kBadgeTextSize + 2.0f;
  c.badge = ImRect(13.0f, row_mid - badge_h * 0.5f, 13.0f + badge_w, row_mid + badge_h * 0.5f);
  c.badge_text = ImVec2(c.badge.Min.x + 8.0f, c.badge.Min.y + 2.0f);
  float x = c.badge.Max.x + 6.0f;
  for (std::size_t i = 0; i < kTourSteps; ++i) {
    const float cell = i == step ? 15.0f : 6.0f;
    c.dots[i] = ImRect(x, row_mid - 6.0f, x + cell, row_mid + 6.0f);
    x += cell + kDotGap;
  }
  c.close = ImRect(w - 10.0f - 20.0f, row_y, w - 10.0f, row_y + 20.0f);
  c.header_h = row_y + kHeaderRow + 9.0f;
  // b. Separator, c. body.
  c.body_top = c.header_h + 1.0f;
  const float content_w = w - 28.0f;
  float y = c.body_top + 12.0f;
  c.title_pos = ImVec2(14.0f, y);
  y += kTitleSize + 6.0f;
  c.body_pos = ImVec2(14.0f, y);
  c.body_lines = wrap_lines(FontFamily::Proportional, kBodySize, texts.body, content_w);
  y += kBodySize * static_cast<float>(c.body_lines.size());
  if (!texts.hints.empty()) {
    y += 6.0f + 2.0f;
    float hx = 14.0f;
    float row_h = 0.0f;
    for (std::size_t i = 0; i < texts.hints.size(); ++i) {
      const TourHint& h = texts.hints[i];
      const float chip_w = 5.0f + text_width(FontFamily::Proportional, kKeySize, h.key) + 5.0f;
      const float chip_h = 1.0f + kKeySize + 1.0f;
      const float label_w = text_width(FontFamily::Proportional, kLabelSize, h.label);
      const float inner_h = std::max(chip_h, kLabelSize);
      const float hint_w = 6.0f + chip_w + 5.0f + label_w + 6.0f;
      const float hint_h = 3.0f + inner_h + 3.0f;
      if (hx > 14.0f && hx + hint_w > 14.0f + content_w) {
        hx = 14.0f;
        y += row_h + 5.0f;
        row_h = 0.0f;
      }
      HintBox b;
      b.index = i;
      b.frame = ImRect(hx, y, hx + hint_w, y + hint_h);
      const float mid = y + hint_h * 0.5f;
      b.chip = ImRect(hx + 6.0f, mid - chip_h * 0.5f, hx + 6.0f + chip_w, mid + chip_h * 0.5f);
      b.key_pos = ImVec2(b.chip.Min.x + 5.0f, b.chip.Min.y + 1.0f);
      b.label_pos = ImVec2(b.chip.Max.x + 5.0f, mid - kLabelSize * 0.5f);
      c.hints.push_back(b);
      hx += hint_w + 6.0f;
      row_h = std::max(row_h, hint_h);
    }
    y += row_h;
  }
  y += 12.0f;
  // d. Separator, e. buttons.
  c.buttons_top = y + 1.0f;
  const float strip_mid = c.buttons_top + 8.0f + 13.0f;
  const float end_w =
      6.0f + text_width(FontFamily::Proportional, kSmallButtonSize, tr(language, kEndButton)) +
      6.0f;
  const float end_h = 3.0f + kSmallButtonSize + 3.0f;
  c.end_button = ImRect(12.0f, strip_mid - end_h * 0.5f, 12.0f + end_w, strip_mid + end_h * 0.5f);
  const std::string_view primary = tr(language, step + 1 >= kTourSteps ? kLastButton : kNextButton);
  const float primary_w =
      std::max(92.0f, 10.0f + text_width(FontFamily::Proportional, kPrimarySize, primary) + 10.0f);
  c.primary_button = ImRect(w - 12.0f - primary_w, strip_mid - 13.0f, w - 12.0f, strip_mid + 13.0f);
  if (step > 0) {
    const float back_w = std::max(
        68.0f,
        10.0f + text_width(FontFamily::Proportional, kSmallButtonSize, tr(language, kBackButton)) +
            10.0f);
    const float right = c.primary_button.Min.x - 6.0f;
    c.back_button = ImRect(right - back_w, strip_mid - 13.0f, right, strip_mid + 13.0f);
  }
  // f. Key help.
  c.help_top = c.buttons_top + 8.0f + 26.0f + 8.0f;
  c.help_pos = ImVec2(12.0f, c.help_top + 4.0f);
  c.height = c.help_top + 4.0f + kHelpSize + 4.0f;
  return c;
}

ImRect offset(const ImRect& r, ImVec2 o) {
  return ImRect(r.Min.x + o.x, r.Min.y + o.y, r.Max.x + o.x, r.Max.y + o.y);
}

ImVec2 offset(ImVec2 p, ImVec2 o) {
  return ImVec2(p.x + o.x, p.y + o.y);
}

void text_at(ImDrawList& dl, float size, ImVec2 pos, Color32 col, std::string_view text) {
  toolkit::add_text(dl, FontFamily::Proportional, size, pos, toolkit::to_imu32(col), text);
}

void text_centred(ImDrawList& dl, float size, const ImRect& r, Color32 col, std::string_view text) {
  const float w = text_width(FontFamily::Proportional, size, text);
  text_at(dl, size, ImVec2(r.GetCenter().x - w * 0.5f, r.GetCenter().y - size * 0.5f), col, text);
}

constexpr ImGuiWindowFlags kTourLayerFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
    ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar;

/// Begins a layer window at `min`..`max` on top of everything so far.
void begin_layer(const char* id, ImVec2 min, ImVec2 max, ImGuiWindowFlags extra = 0) {
  ImGui::SetNextWindowPos(min);
  ImGui::SetNextWindowSize(ImVec2(std::max(max.x - min.x, 1.0f), std::max(max.y - min.y, 1.0f)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
  ImGui::Begin(id, nullptr, kTourLayerFlags | extra);
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
}

void end_layer() {
  ImGui::End();
  ImGui::PopStyleVar(3);
}

/// Scrim bands around the highlight and the highlight's frame; gives whether
/// the scrim was clicked.
bool draw_scrim(const TourRect& screen, const TourRect& h, const toolkit::ThemePalette& pal) {
  begin_layer(kTourScrimId, ImVec2(screen.x0, screen.y0), ImVec2(screen.x1, screen.y1));
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  const bool dark = pal.dark;
  const ImU32 fill =
      toolkit::to_imu32(Color32{0, 0, 0, dark ? std::uint8_t{172} : std::uint8_t{138}});
  auto band = [&](float x0, float y0, float x1, float y1) {
    if (x1 > x0 && y1 > y0) {
      dl.AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), fill);
    }
  };
  band(screen.x0, screen.y0, screen.x1, h.y0);
  band(screen.x0, h.y1, screen.x1, screen.y1);
  band(screen.x0, h.y0, h.x0, h.y1);
  band(h.x1, h.y0, screen.x1, h.y1);
  const Color32 glow = toolkit::with_alpha(pal.accent, dark ? 66 : 54);
  dl.AddRect(ImVec2(h.x0 - 3.5f, h.y0 - 3.5f), ImVec2(h.x1 + 3.5f, h.y1 + 3.5f),
             toolkit::to_imu32(glow), 10.0f, 0, 4.0f);
  dl.AddRect(ImVec2(h.x0, h.y0), ImVec2(h.x1, h.y1), toolkit::to_imu32(pal.accent), 8.0f, 0, 2.0f);
  const ImRect all(screen.x0, screen.y0, screen.x1, screen.y1);
  const bool clicked = toolkit::pointer_response(ImGui::GetID("##tour_scrim"), all).clicked;
  end_layer();
  return clicked;
}

/// What the card asked for this frame.
struct CardRequests {
  std::optional<std::uint64_t> step;
  bool end = false;
};

CardRequests draw_card(const CardLayout& c, const CardPlace& place, std::uint64_t step,
                       const TourStepTexts& texts, const std::string& badge,
                       const toolkit::ThemePalette& pal, toolkit::Language language) {
  CardRequests out;
  const ImVec2 o(place.left, place.top);
  const ImVec2 max(o.x + c.width, o.y + c.height);
  const bool dark = pal.dark;
  begin_layer(kTourCardId, o, max);
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  // The shadow reaches outside the card's window.
  dl.PushClipRect(ImVec2(o.x - 60.0f, o.y - 60.0f), ImVec2(max.x + 60.0f, max.y + 60.0f), false);
  paint_shadow(dl, o, max, 11.0f,
               Shadow{ImVec2(0.0f, 14.0f), 36.0f,
                      Color32{0, 0, 0, dark ? std::uint8_t{155} : std::uint8_t{62}}});
  dl.PopClipRect();
  dl.AddRectFilled(o, max, toolkit::to_imu32(pal.surface), 11.0f);
  // a. Header.
  dl.AddRectFilled(o, ImVec2(max.x, o.y + c.header_h), toolkit::to_imu32(pal.panel_bg), 10.0f,
                   ImDrawFlags_RoundCornersTop);
  const ImRect badge_r = offset(c.badge, o);
  dl.AddRectFilled(badge_r.Min, badge_r.Max,
                   toolkit::to_imu32(toolkit::with_alpha(pal.accent, dark ? 34 : 20)), 99.0f);
  text_at(dl, kBadgeTextSize, offset(c.badge_text, o), pal.accent, badge);
  for (std::size_t i = 0; i < kTourSteps; ++i) {
    const ImRect cell = offset(c.dots[i], o);
    ImGui::PushID(static_cast<int>(i));
    const toolkit::PointerResponse r = toolkit::pointer_response(ImGui::GetID("##tour_dot"), cell);
    ImGui::PopID();
    Color32 col = i == step ? pal.accent : i < step ? pal.success : pal.border_strong;
    if (r.hovered && i > step) {
      col = pal.text_dim;
    }
    const float mid = cell.GetCenter().y;
    dl.AddRectFilled(ImVec2(cell.Min.x, mid - 3.0f), ImVec2(cell.Max.x, mid + 3.0f),
                     toolkit::to_imu32(col), 3.0f);
    if (r.clicked) {
      out.step = i;
    }
  }
  const ImRect close = offset(c.close, o);
  const toolkit::PointerResponse close_r =
      toolkit::pointer_response(ImGui::GetID("##tour_close"), close);
  if (close_r.hovered) {
    dl.AddRectFilled(close.Min, close.Max, toolkit::to_imu32(pal.hover_bg), 5.0f);
  }
  text_centred(dl, 14.0f, close, pal.text_dim, "×");
  if (close_r.clicked) {
    out.end = true;
  }
  // b. Separator, c. body.
  const ImU32 border = toolkit::to_imu32(pal.border);
  dl.AddLine(ImVec2(o.x, o.y + c.header_h + 0.5f), ImVec2(max.x, o.y + c.header_h + 0.5f), border);
  text_at(dl, kTitleSize, offset(c.title_pos, o), pal.text, texts.title);
  ImVec2 line_pos = offset(c.body_pos, o);
  for (std::string_view line : c.body_lines) {
    text_at(dl, kBodySize, line_pos, pal.text_dim, line);
    line_pos.y += kBodySize;
  }
  for (const HintBox& b : c.hints) {
    const ImRect f = offset(b.frame, o);
    dl.AddRectFilled(f.Min, f.Max, toolkit::to_imu32(pal.panel_bg), 6.0f);
    dl.AddRect(f.Min, f.Max, border, 6.0f);
    const ImRect chip = offset(b.chip, o);
    dl.AddRectFilled(chip.Min, chip.Max, toolkit::to_imu32(pal.surface), 4.0f);
    dl.AddRect(chip.Min, chip.Max, toolkit::to_imu32(pal.border_strong), 4.0f);
    text_at(dl, kKeySize, offset(b.key_pos, o), pal.text, texts.hints[b.index].key);
    text_at(dl, kLabelSize, offset(b.label_pos, o), pal.text_dim, texts.hints[b.index].label);
  }
  // d. Separator, e. buttons.
  dl.AddRectFilled(ImVec2(o.x, o.y + c.buttons_top), ImVec2(max.x, o.y + c.help_top),
                   toolkit::to_imu32(pal.panel_bg));
  dl.AddLine(ImVec2(o.x, o.y + c.buttons_top - 0.5f), ImVec2(max.x, o.y + c.buttons_top - 0.5f),
             border);
  const ImRect end_b = offset(c.end_button, o);
  const toolkit::PointerResponse end_r =
      toolkit::pointer_response(ImGui::GetID("##tour_end"), end_b);
  dl.AddRectFilled(end_b.Min, end_b.Max,
                   toolkit::to_imu32(end_r.hovered ? pal.hover_bg : pal.surface), 5.0f);
  dl.AddRect(end_b.Min, end_b.Max, border, 5.0f);
  text_centred(dl, kSmallButtonSize, end_b, pal.text_dim, tr(language, kEndButton));
  if (end_r.clicked) {
    out.end = true;
  }
  if (c.back_button) {
    const ImRect back = offset(*c.back_button, o);
    const toolkit::PointerResponse back_r =
        toolkit::pointer_response(ImGui::GetID("##tour_back"), back);
    dl.AddRectFilled(back.Min, back.Max,
                     toolkit::to_imu32(back_r.hovered ? pal.hover_bg : pal.surface), 6.0f);
    dl.AddRect(back.Min, back.Max, toolkit::to_imu32(pal.border_strong), 6.0f);
    text_centred(dl, kSmallButtonSize, back, pal.text, tr(language, kBackButton));
    if (back_r.clicked && step > 0) {
      out.step = step - 1;
    }
  }
  const ImRect primary = offset(c.primary_button, o);
  const toolkit::PointerResponse primary_r =
      toolkit::pointer_response(ImGui::GetID("##tour_primary"), primary);
  Color32 primary_fill = pal.accent;
  if (primary_r.held) {
    primary_fill = dark ? Color32{0xD4, 0x4E, 0x0A, 255} : Color32{0xAC, 0x36, 0x0A, 255};
  } else if (primary_r.hovered) {
    primary_fill = dark ? Color32{0xF5, 0x6C, 0x22, 255} : Color32{0xC2, 0x3E, 0x0C, 255};
  }
  dl.AddRectFilled(primary.Min, primary.Max, toolkit::to_imu32(primary_fill), 6.0f);
  const bool last = step + 1 >= kTourSteps;
  text_centred(dl, kPrimarySize, primary, Color32{255, 255, 255, 255},
               tr(language, last ? kLastButton : kNextButton));
  if (primary_r.clicked) {
    if (last) {
      out.end = true;
    } else {
      out.step = step + 1;
    }
  }
  // f. Key help.
  dl.AddLine(ImVec2(o.x, o.y + c.help_top - 0.5f), ImVec2(max.x, o.y + c.help_top - 0.5f), border);
  dl.AddRectFilled(ImVec2(o.x, o.y + c.help_top), max, toolkit::to_imu32(pal.chrome_bg), 10.0f,
                   ImDrawFlags_RoundCornersBottom);
  text_at(dl, kHelpSize, offset(c.help_pos, o), pal.text_muted, tr(language, kKeyHelp));
  // The outline last, over the strips' edges.
  dl.AddRect(o, max, toolkit::to_imu32(pal.border_strong), 11.0f);
  end_layer();
  return out;
}

void draw_arrow(const CardPlace& place, const TourRect& card, const toolkit::ThemePalette& pal) {
  const std::array<ImVec2, 3> p = tour_arrow_points(place, card);
  const ImVec2 min(std::min({p[0].x, p[1].x, p[2].x}) - 1.0f,
                   std::min({p[0].y, p[1].y, p[2].y}) - 1.0f);
  const ImVec2 max(std::max({p[0].x, p[1].x, p[2].x}) + 1.0f,
                   std::max({p[0].y, p[1].y, p[2].y}) + 1.0f);
  begin_layer(kTourArrowId, min, max, ImGuiWindowFlags_NoInputs);
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  Color32 fill = pal.surface;
  if (place.arrow_edge == ArrowEdge::Top) {
    fill = pal.panel_bg;
  } else if (place.arrow_edge == ArrowEdge::Bottom) {
    fill = pal.chrome_bg;
  }
  // Clockwise for the anti-aliased fill.
  const bool clockwise =
      (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x) > 0.0f;
  if (clockwise) {
    dl.AddTriangleFilled(p[0], p[1], p[2], toolkit::to_imu32(fill));
  } else {
    dl.AddTriangleFilled(p[0], p[2], p[1], toolkit::to_imu32(fill));
  }
  const ImU32 edge = toolkit::to_imu32(pal.border_strong);
  dl.AddLine(p[0], p[1], edge, 1.0f);
  dl.AddLine(p[1], p[2], edge, 1.0f);
  end_layer();
}

}  // namespace

// ---- one frame ----------------------------------------------------------------------------------

void show_quick_tour(App& app, toolkit::FrameInput& input) {
  OverlayGroup& o = app.overlay;
  if (o.tour_state == kTourOff) {
    return;
  }
  // 1. Working copies.
  std::uint64_t step = std::min<std::uint64_t>(o.tour_step, kTourSteps - 1);
  std::optional<TourRect> last;
  if (o.tour_state == kTourHighlighted) {
    const ScreenRect& s = o.tour_highlight;
    last = TourRect{s.x, s.y, s.x + s.w, s.y + s.h};
  }
  if (step == 4 && !app.ui.fx_panel_open) {
    app.ui.fx_panel_open = true;
  }
  // 2. Keys.
  const TourKeyOutcome keys = tour_keys(step, input);
  if (keys.end) {
    end_quick_tour(app);
    return;
  }
  step = keys.step;
  // 3-5. Screen, target, easing.
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const TourRect screen = tour_screen(vp->Pos.x, vp->Pos.y, vp->Size.x, vp->Size.y);
  const TourRect target = tour_target_highlight(o.tour_targets[step], step, screen);
  const HighlightStep eased = ease_highlight(last, target, ImGui::GetIO().DeltaTime);
  if (eased.moving) {
    if (toolkit::ToolkitContext* tk = toolkit::toolkit_context()) {
      tk->animation_running = true;
    }
  }
  const TourRect& h = eased.highlight;
  // 6-8. Scrim and highlight frame.
  const toolkit::ThemePalette& pal = app.settings.palette;
  bool end = draw_scrim(screen, h, pal);
  // 9-11. Card and arrow.
  const toolkit::Language language = app.settings.language;
  const auto preset =
      static_cast<KeymapPreset>(std::min<std::uint8_t>(app.settings.keymap_preset, 3));
  const TourStepTexts texts = tour_step_texts(step, preset, language);
  const std::string badge =
      fmt::format("{} · {}/{}", tr(language, kBadgeTitle), step + 1, kTourSteps);
  const CardPlace place = place_tour_card(h, screen, tour_card_placement(step));
  const CardLayout layout = layout_card(place.width, step, texts, badge, language);
  const CardRequests asked = draw_card(layout, place, step, texts, badge, pal, language);
  const TourRect card{place.left, place.top, place.left + layout.width, place.top + layout.height};
  draw_arrow(place, card, pal);
  // 12. End of frame.
  end = end || asked.end;
  if (end) {
    end_quick_tour(app);
    return;
  }
  o.tour_step = asked.step.value_or(step);
  o.tour_state = kTourHighlighted;
  o.tour_highlight = ScreenRect{h.x0, h.y0, h.x1 - h.x0, h.y1 - h.y0};
}

std::vector<toolkit::LocalText> quick_tour_texts() {
  std::vector<toolkit::LocalText> all{kBadgeTitle, kBackButton, kNextButton,
                                      kLastButton, kEndButton,  kKeyHelp};
  for (const StepTable& s : step_table()) {
    all.push_back(s.title);
    all.push_back(s.body);
    for (std::size_t i = 0; i < s.hint_count; ++i) {
      if (!s.hints[i].key[0].empty()) {  // step 0's preset keys come below
        all.push_back(s.hints[i].key);
      }
      all.push_back(s.hints[i].label);
    }
  }
  for (const auto& keys : kPresetKeys) {
    for (std::string_view k : keys) {
      all.push_back(same(k));
    }
  }
  return all;
}

}  // namespace vorlane::ui::shell
