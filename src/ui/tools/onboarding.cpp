/*
 * Draws a three-step first-run card with ImGui: language and theme, keymap preset, and how to
 * begin, between a header with a tab strip and a navigation row. show_onboarding clamps the step
 * and language held in the view's state. It then bundles the view, palette, derived colours,
 * language, report and the window's draw list into a Ctx, and calls the header, tabs, step body
 * and navigation in that vertical order. Clicks either change the view directly (step, language,
 * tour flag, keymap preset) or become requests in the returned report (theme request, result) for
 * the caller to carry out. Most of the drawing goes straight to the draw list over rectangles
 * reserved by hit_area or Dummy, so ImGui's layout only supplies positions and hit tests.
 */
#include "ui/tools/onboarding.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/frame_scope.hpp"
#include "ui/toolkit/keymap_preset.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/pointer.hpp"
#include "ui/tools/card_items.hpp"
#include "ui/tools/keymap_texts.hpp"
#include "ui/widgets/shortcut_text.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::tools {
namespace {

using toolkit::Color32;
using toolkit::LabelStyle;
using toolkit::Language;
using toolkit::LocalText;
using toolkit::ThemePalette;
using toolkit::tr;

// ---- texts -------------------------------------------------------------------------------

constexpr std::array<LocalText, 3> kTabs{{
    {"1 · Ngôn ngữ & Giao diện", "1 · Language & Theme", "1 · 言語と外観", "1 · 语言与外观",
     "1 · 언어 및 테마"},
    {"2 · Phím tắt DAW", "2 · DAW Shortcuts", "2 · ショートカット", "2 · DAW 快捷键",
     "2 · DAW 단축키"},
    {"3 · Bắt đầu", "3 · Start Editing", "3 · 編集を始める", "3 · 开始编辑", "3 · 편집 시작"},
}};
// Each LocalText holds one string per language, and tr picks one by the card's language;
// onboarding_texts collects these tables for the font atlas.
constexpr LocalText kHeaderLine{"Thiết lập phòng thu nhanh trong 15 giây",
                                "15-second studio quick setup", "15秒クイックスタジオ設定",
                                "15 秒快速工作室设置", "15초 스튜디오 빠른 설정"};
constexpr LocalText kLanguageSection{"NGÔN NGỮ HIỂN THỊ", "DISPLAY LANGUAGE", "表示言語",
                                     "显示语言", "표시 언어"};
constexpr LocalText kThemeSection{"GIAO DIỆN PHÒNG THU", "STUDIO APPEARANCE", "スタジオ外観テーマ",
                                  "工作室外观主题", "스튜디오 테마"};
constexpr LocalText kLightTitle{"Light Studio", "Light Studio", "ライトスタジオ", "浅色工作室",
                                "라이트 스튜디오"};
constexpr LocalText kLightLine{"Nền giấy sáng tinh gọn", "Crisp warm paper daylight",
                               "明るく明瞭なライト基調", "温暖纸白日间模式",
                               "선명한 주간 스튜디오"};
constexpr LocalText kDarkTitle{"Dark Studio", "Dark Studio", "ダークスタジオ", "深色工作室",
                               "다크 스튜디오"};
constexpr LocalText kDarkLine{"Than mờ dịu mắt ban đêm", "Matte graphite low-glare",
                              "目に優しいマットダーク", "低眩光哑光石墨黑",
                              "눈이 편안한 매트 다크"};
constexpr LocalText kPresetBadge{"Khuyên dùng", "Recommended", "おすすめ", "推荐", "추천"};
constexpr LocalText kDemoBadge{"Khuyên thử", "Quick Tour", "おすすめ", "推荐体验", "추천"};
constexpr LocalText kDemoOption{"Nạp phiên Demo 3-Track", "Load 3-Track Studio Demo",
                                "3トラック・スタジオデモを開く", "加载 3 轨工作室演示工程",
                                "3트랙 스튜디오 데모 열기"};
constexpr LocalText kFilesOption{"Mở tệp âm thanh từ máy tính…", "Open Audio File(s) from PC…",
                                 "PC から音声ファイルを開く…", "从电脑打开音频文件…",
                                 "PC에서 오디오 파일 열기…"};
constexpr LocalText kBlankOption{"Bắt đầu với Studio trống", "Start Blank Studio",
                                 "空のスタジオで開始", "进入空白工作室", "빈 스튜디오로 시작"};
constexpr LocalText kPlayLabel{"Phát", "Play", "再生", "播放", "재생"};
constexpr LocalText kSplitLabel{"Cắt", "Split", "分割", "分割", "분할"};
constexpr LocalText kRecLabel{"Thu âm", "Rec", "録音", "录音", "녹음"};
constexpr LocalText kUndoLabel{"Hoàn tác", "Undo", "戻す", "撤销", "취소"};
constexpr LocalText kExportLabel{"Xuất", "Export", "書出", "导出", "내보내기"};
constexpr LocalText kCancelButton{"Hủy", "Cancel", "キャンセル", "取消", "취소"};
constexpr LocalText kSkipButton{"Bỏ qua", "Skip", "スキップ", "跳过", "건너뛰기"};
constexpr LocalText kBackButton{"← Quay lại", "← Back", "← 戻る", "← 上一步", "← 이전"};
constexpr LocalText kNextButton{"Tiếp tục →", "Continue →", "続ける →", "继续 →", "계속 →"};
constexpr LocalText kLastButton{"Vào Studio", "Open Studio", "スタジオを開く", "进入工作室",
                                "스튜디오 열기"};
constexpr LocalText kDoneButton{"Xong", "Done", "完了", "完成", "완료"};

constexpr LocalText kShortcutsIntro{
    "Giữ nguyên thói quen phím tắt từ trình biên tập âm thanh hoặc video bạn yêu thích.",
    "Keep your muscle memory from your favorite audio or video editor.",
    "使い慣れたオーディオ・動画編集ソフトの操作感をそのまま使えます。",
    "沿用你最熟悉的音频或视频编辑软件的操作习惯。",
    "즐겨 쓰던 오디오·영상 편집기의 손에 익은 단축키를 그대로 사용하세요.",
};
constexpr LocalText kStartIntro{
    "Chọn cách bắt đầu — sẵn sàng cắt, trộn và master ngay lập tức.",
    "Pick how you want to start — ready to cut, mix, and master right away.",
    "始め方を選んでください — すぐに編集・ミックス・マスタリングできます。",
    "选择开始方式 — 立即开始剪辑、混音和母带处理。",
    "시작 방법을 선택하세요 — 바로 편집, 믹스, 마스터링할 수 있습니다.",
};
constexpr LocalText kDemoLine{
    "Chirp · Sine · Noise ở 48 kHz — nhấn Space để phát, cắt và thử EQ.",
    "Chirp · Sine · Noise at 48 kHz — press Space to play, split & test EQ.",
    "Chirp · Sine · Noise（48 kHz）— Space で再生、分割や EQ を試せます。",
    "Chirp · Sine · Noise（48 kHz）— 按 Space 播放，试试分割与 EQ。",
    "Chirp · Sine · Noise (48 kHz) — Space로 재생하고 분할과 EQ를 시험해 보세요.",
};
constexpr LocalText kFilesLine{
    "WAV · FLAC · MP3 · M4A · AIFF — nạp tức thì bằng mmap không sao chép.",
    "WAV · FLAC · MP3 · M4A · AIFF — instant zero-copy mmap loading.",
    "WAV · FLAC · MP3 · M4A · AIFF — mmap によるゼロコピーで瞬時に読み込み。",
    "WAV · FLAC · MP3 · M4A · AIFF — mmap 零拷贝即时加载。",
    "WAV · FLAC · MP3 · M4A · AIFF — mmap 제로 카피로 즉시 불러오기.",
};
constexpr LocalText kBlankLine{
    "Kéo thả âm thanh vào bất kỳ đâu hoặc nhấn R để thu trực tiếp từ micro.",
    "Drag & drop audio anywhere or press R to record directly from your mic.",
    "音声ファイルをどこにでもドロップ、または R でマイクから直接録音。",
    "将音频拖放到任意位置，或按 R 直接从麦克风录音。",
    "오디오를 아무 곳에나 끌어다 놓거나 R을 눌러 마이크로 바로 녹음하세요.",
};
constexpr LocalText kTourCheckbox{
    "Tiếp theo là chuyến tham quan nhanh Studio gồm 6 bước",
    "Follow up with a 6-step interactive Studio Quick Tour",
    "続けて 6 ステップのスタジオ・クイックツアーを表示",
    "随后进行 6 步互动式工作室快速导览",
    "이어서 6단계 스튜디오 빠른 둘러보기 진행",
};
constexpr LocalText kFooter{
    "100% chạy trên máy của bạn · Dùng được khi ngoại tuyến · Không thu thập dữ liệu ngầm",
    "100% local on your PC · Works offline · Zero background telemetry",
    "100% ローカル動作 · オフラインで使用可能 · バックグラウンド送信なし",
    "100% 本地运行 · 可离线使用 · 无后台遥测",
    "100% 로컬 실행 · 오프라인 사용 가능 · 백그라운드 원격 수집 없음",
};
// Each language's name in its own script; as one table each atlas holds its
// own name and the every-script atlas all five.
constexpr LocalText kLanguageNames{"Tiếng Việt", "English", "日本語", "简体中文", "한국어"};
// These strings are drawn as they are in every language, without going through tr.
constexpr std::string_view kBrand = "Vorlane Studio";
constexpr std::string_view kPill = "Windows Native";
constexpr std::string_view kSystemTag = "Windows";
constexpr std::string_view kArrow = "→";

// Four key chips per keymap preset, with the row index equal to the preset number; they are drawn
// right-aligned on each preset card, and onboarding_key_chips falls back to row 0 for a preset
// past the table.
constexpr std::array<std::array<std::string_view, 4>, 4> kKeyChips{{
    {"S", "Q/W", "I/O", "M"},
    {"V/C", "⌘K", "Q/W", "J/K/L"},
    {"⌘T", "M", "S", "C"},
    {"⌘I", "⌘B", "⌘L", "⌘F"},
}};
// The split key of each preset, indexed like kKeyChips and with the same fallback to 0; the start
// step shows it in its key summary.
constexpr std::array<std::string_view, 4> kSplitKeys{"S", "⌘K", "⌘T", "⌘I"};

// ---- drawing helpers -----------------------------------------------------------------------

constexpr std::uint8_t kLanguageCount = 5;
// Steps run from 0 to 2: show_onboarding clamps the state's step to kStepCount - 1, and the
// header's counter prints "/ 3" to match this count.
constexpr std::uint8_t kStepCount = 3;

// Per-frame bundle handed to every drawing helper. It holds references to the view, palette,
// report and draw list, so it lives only inside show_onboarding; report is the object that
// show_onboarding returns.
struct Ctx {
  const OnboardingView& view;
  const ThemePalette& pal;
  OnboardingColours colours;
  Language lang;
  OnboardingReport& report;
  ImDrawList& dl;
};

// A point offset from the rectangle's top-left corner.
ImVec2 at(const ImRect& r, float dx, float dy) {
  return ImVec2(r.Min.x + dx, r.Min.y + dy);
}

ImU32 col(Color32 c) {
  return toolkit::to_imu32(c);
}

// Vertical gap only; with item spacing pushed to zero in show_onboarding, these dummies and the
// frame margins are the card's only vertical spacing.
void space(float points) {
  ImGui::Dummy(ImVec2(0.0f, points));
}

// An interactive area of `size` at the cursor under `name` (a fixed name).
struct Hit {
  ImRect rect;
  toolkit::PointerResponse r;
};
// Reserves size at the cursor with ItemSize so the layout advances, then adds an item whose id is
// hashed from name in the current window. When ItemAdd rejects the item, the pointer response
// stays value-initialised and no rectangle is recorded, but the rectangle is still returned so the
// caller can draw over it.
Hit hit_area(const std::string& name, ImVec2 size) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 pos = window->DC.CursorPos;
  Hit hit{ImRect(pos, ImVec2(pos.x + size.x, pos.y + size.y)), {}};
  ImGui::ItemSize(size);
  const ImGuiID id = window->GetID(name.c_str());
  if (ImGui::ItemAdd(hit.rect, id)) {
    hit.r = toolkit::pointer_response(id, hit.rect);
    toolkit::record_widget_rect(name, hit.rect);
  }
  return hit;
}

// `text` with its left edge at `x`, vertically centred on `cy`.
void text_left(ImDrawList& dl, float x, float cy, const LabelStyle& style, std::string_view text) {
  const ImVec2 size = toolkit::label_size(style, text);
  toolkit::add_label_text(dl, ImVec2(x, cy - size.y * 0.5f), style, text);
}

// `text` with its right edge at `right`, vertically centred on `cy`.
void text_right(ImDrawList& dl, float right, float cy, const LabelStyle& style,
                std::string_view text) {
  const ImVec2 size = toolkit::label_size(style, text);
  // Measuring first lets the text end exactly at right; e.g. text 40 points wide with right at 300
  // starts at 260.
  toolkit::add_label_text(dl, ImVec2(right - size.x, cy - size.y * 0.5f), style, text);
}

// Two strokes around c: a short one down to the right from the left, then a long one up to the
// right; s scales both.
void check_mark(ImDrawList& dl, ImVec2 c, float s, Color32 colour, float thickness) {
  dl.AddLine(ImVec2(c.x - s, c.y), ImVec2(c.x - s * 0.3f, c.y + s * 0.7f), col(colour), thickness);
  dl.AddLine(ImVec2(c.x - s * 0.3f, c.y + s * 0.7f), ImVec2(c.x + s, c.y - s * 0.75f), col(colour),
             thickness);
}

// A pill at `left`, from `top` to `bottom`, as wide as its text plus 10.
void badge(ImDrawList& dl, float left, float top, float bottom, std::string_view text, Color32 fill,
           Color32 accent) {
  // The pill is the text's width plus 5 points of padding on each side; e.g. text 50 points wide
  // gives a 60-point pill.
  const LabelStyle style{9.5f, accent};
  const float w = toolkit::label_size(style, text).x + 10.0f;
  dl.AddRectFilled(ImVec2(left, top), ImVec2(left + w, bottom), col(fill), 4.0f);
  dl.AddRect(ImVec2(left, top), ImVec2(left + w, bottom), col(accent), 4.0f, 0, 0.8f);
  text_left(dl, left + 5.0f, (top + bottom) * 0.5f, style, text);
}

// ---- header and tabs -----------------------------------------------------------------------

void logo_mark(ImDrawList& dl, ImVec2 min, Color32 accent) {
  // A fixed 26-point tile with hard-coded colours that do not follow the theme; only the centre
  // line takes the accent.
  const ImVec2 max(min.x + 26.0f, min.y + 26.0f);
  dl.AddRectFilled(min, max, IM_COL32(24, 25, 28, 255), 6.0f);
  dl.AddRect(min, max, IM_COL32(64, 67, 75, 255), 6.0f, 0, 1.0f);
  const ImVec2 c(min.x + 13.0f, min.y + 13.0f);
  // Two rings, 5.5 points on either side of the centre, each with a small filled dot.
  for (const float dx : {-5.5f, 5.5f}) {
    dl.AddCircle(ImVec2(c.x + dx, c.y), 4.2f, IM_COL32(232, 232, 236, 255), 20, 1.15f);
    dl.AddCircleFilled(ImVec2(c.x + dx, c.y), 1.3f, IM_COL32(160, 164, 174, 255), 8);
  }
  dl.AddLine(ImVec2(c.x, min.y + 4.0f), ImVec2(c.x, max.y - 4.0f), col(accent), 1.5f);
}

// "Vorlane Studio" and the "Windows Native" pill, their tops at `y`; gives
// the row's height.
float show_brand_row(Ctx& c, float x, float y) {
  const LabelStyle brand{14.0f, c.pal.text};
  const ImVec2 brand_size = toolkit::label_size(brand, kBrand);
  toolkit::add_label_text(c.dl, ImVec2(x, y), brand, kBrand);
  const LabelStyle pill{10.0f, c.pal.text_dim};
  const ImVec2 pill_text = toolkit::label_size(pill, kPill);
  // The pill starts 6 points after the brand, is centred on the brand's line and is 1 point taller
  // than its own text at top and bottom; its width is the text plus 12, so the text sits 6 points
  // in from each side.
  const float px = x + brand_size.x + 6.0f;
  const float cy = y + brand_size.y * 0.5f;
  const ImVec2 pmin(px, cy - pill_text.y * 0.5f - 1.0f);
  const ImVec2 pmax(px + pill_text.x + 12.0f, cy + pill_text.y * 0.5f + 1.0f);
  c.dl.AddRectFilled(pmin, pmax, col(c.pal.sunken_bg), 4.0f);
  toolkit::add_label_text(c.dl, ImVec2(px + 6.0f, pmin.y + 1.0f), pill, kPill);
  // Only the brand's height counts as the row's height; the pill is centred on it and left out of
  // the measure.
  return brand_size.y;
}

void show_onboarding_header(Ctx& c) {
  const float width = c.view.width;
  const LabelStyle line{11.0f, c.pal.text_dim};
  const std::string_view line_text = tr(c.lang, kHeaderLine);
  // Measured again with the same style show_brand_row uses, so the text column stacks the brand, a
  // 1-point gap and the tag line.
  const float brand_h = toolkit::label_size(LabelStyle{14.0f, c.pal.text}, kBrand).y;
  const float line_h = toolkit::label_size(line, line_text).y;
  const float column_h = brand_h + 1.0f + line_h;
  const float row_h = std::max(26.0f, column_h);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // Dummy reserves the row in the layout, and everything on it is then drawn straight onto the
  // draw list.
  ImGui::Dummy(ImVec2(width, row_h));
  const float cy = pos.y + row_h * 0.5f;
  logo_mark(c.dl, ImVec2(pos.x, cy - 13.0f), c.pal.accent);
  // Text starts after the 26-point logo and a 4-point gap.
  const float x = pos.x + 26.0f + 4.0f;
  const float top = cy - column_h * 0.5f;
  show_brand_row(c, x, top);
  toolkit::add_label_text(c.dl, ImVec2(x, top + brand_h + 1.0f), line, line_text);
  // The state's step counts from 0, so step 0 prints "1 / 3".
  const std::string counter = fmt::format("{} / 3", c.view.state.step + 1);
  text_right(c.dl, pos.x + width, cy, LabelStyle{11.0f, c.pal.text_muted}, counter);
}

void show_onboarding_tabs(Ctx& c) {
  OnboardingState& s = c.view.state;
  const toolkit::FrameSpec frame{.fill = c.pal.sunken_bg,
                                 .stroke_width = 1.0f,
                                 .stroke = c.pal.border,
                                 .rounding = 8.0f,
                                 .margins = {3.0f, 3.0f, 3.0f, 3.0f}};
  toolkit::FrameScope scope(frame);
  // E.g. a width of 420 gives (420 - 14) / 3 ≈ 135.3 points per tab, with the tabs placed 3 points
  // apart.
  const float tab_w = (c.view.width - 14.0f) / 3.0f;
  const std::uint8_t step = s.step;  // the look of this frame
  for (std::uint8_t i = 0; i < kStepCount; ++i) {
    if (i > 0) {
      ImGui::SameLine(0.0f, 3.0f);
    }
    const Hit h = hit_area(fmt::format("onboarding:tab:{}", i), ImVec2(tab_w, 26.0f));
    if (h.r.clicked) {
      // The click writes the state at once, while this loop keeps drawing from the copy taken
      // above, so all three tabs in a frame agree on one step.
      s.step = i;
    }
    const ImRect& r = h.rect;
    Color32 dot = c.pal.border_strong;
    float dot_r = 2.5f;
    Color32 text = c.pal.text_muted;
    // Current tab: raised fill, border and a larger accent dot. Earlier tabs: a success-coloured
    // dot and dimmed text. Later tabs: a plain border-coloured dot and muted text, plus a hover
    // fill.
    if (i == step) {
      c.dl.AddRectFilled(r.Min, r.Max, col(c.pal.surface), 6.0f);
      c.dl.AddRect(r.Min, r.Max, col(c.pal.border_strong), 6.0f, 0, 1.0f);
      dot = c.pal.accent;
      dot_r = 3.0f;
      text = c.pal.text;
    } else {
      if (h.r.hovered) {
        c.dl.AddRectFilled(r.Min, r.Max, col(c.pal.hover_bg), 6.0f);
      }
      if (i < step) {
        dot = c.pal.success;
        dot_r = 3.0f;
        text = c.pal.text_dim;
      }
    }
    const float cy = r.GetCenter().y;
    c.dl.AddCircleFilled(ImVec2(r.Min.x + 10.0f, cy), dot_r, col(dot), 12);
    // Clipping keeps a long tab name inside its tab; the text starts 18 points in, past the dot at
    // 10.
    c.dl.PushClipRect(r.Min, r.Max, true);
    text_left(c.dl, r.Min.x + 18.0f, cy, LabelStyle{11.0f, text}, tr(c.lang, kTabs[i]));
    c.dl.PopClipRect();
  }
}

// ---- step 0: language and theme ------------------------------------------------------------

void show_language_rows(Ctx& c) {
  OnboardingState& s = c.view.state;
  const toolkit::FrameSpec frame{.fill = c.pal.surface,
                                 .stroke_width = 1.0f,
                                 .stroke = c.pal.border,
                                 .rounding = 8.0f,
                                 .margins = {4.0f, 4.0f, 4.0f, 4.0f}};
  toolkit::FrameScope scope(frame);
  const std::uint8_t selected = s.language;  // the look of this frame
  for (std::uint8_t i = 0; i < kLanguageCount; ++i) {
    const Hit h =
        hit_area(fmt::format("onboarding:language:{}", i), ImVec2(c.view.width - 10.0f, 28.0f));
    if (h.r.clicked) {
      s.language = i;
      // A double click also moves to step 1, so one gesture picks the language and moves on.
      if (h.r.double_clicked) {
        s.step = 1;
      }
    }
    const ImRect& r = h.rect;
    const float cy = r.GetCenter().y;
    const bool is_selected = i == selected;
    if (is_selected) {
      c.dl.AddRectFilled(r.Min, r.Max, col(c.pal.selection), 5.0f);
      check_mark(c.dl, ImVec2(r.Max.x - 16.0f, cy), 4.5f, widgets::kWhite, 1.65f);
    } else {
      if (h.r.hovered) {
        c.dl.AddRectFilled(r.Min, r.Max, col(c.pal.hover_bg), 5.0f);
      }
      // The system tag marks the row matching state.system_language, and only on unselected rows,
      // since the selected row carries the check mark in that spot.
      if (i == s.system_language) {
        text_right(c.dl, r.Max.x - 10.0f, cy, LabelStyle{10.0f, c.pal.text_muted}, kSystemTag);
      }
    }
    // The separator above a row is skipped on the first row, on the selected row and on the row
    // just below it, so no line touches the highlight; e.g. with language 2 selected, lines are
    // drawn above rows 1 and 4 only.
    if (i != 0 && !is_selected && i != selected + 1) {
      c.dl.AddLine(ImVec2(r.Min.x + 10.0f, r.Min.y), ImVec2(r.Max.x - 10.0f, r.Min.y),
                   col(c.pal.grid_line), 1.0f);
    }
    const LabelStyle name{12.5f, is_selected ? widgets::kWhite : c.pal.text};
    // Each name is drawn in its own script whatever the card's language is.
    text_left(c.dl, r.Min.x + 10.0f, cy, name, kLanguageNames[i]);
  }
}

struct PreviewColours {
  ImU32 window, line, strip, blue, green, playhead;
};

void theme_preview(ImDrawList& dl, const ImRect& card, bool dark) {
  // Fixed colours for each theme, so each card previews its own theme whichever palette is active.
  const PreviewColours p =
      dark ? PreviewColours{IM_COL32(24, 25, 28, 255),  IM_COL32(52, 55, 63, 255),
                            IM_COL32(34, 36, 40, 255),  IM_COL32(37, 99, 235, 255),
                            IM_COL32(22, 163, 74, 255), IM_COL32(244, 114, 43, 255)}
           : PreviewColours{IM_COL32(250, 250, 249, 255), IM_COL32(212, 212, 206, 255),
                            IM_COL32(235, 235, 232, 255), IM_COL32(26, 71, 169, 255),
                            IM_COL32(15, 117, 53, 255),   IM_COL32(217, 72, 15, 255)};
  // A small window 8 points inside the card, reaching 48 points below the card's top, with a
  // 9-point title strip across its top.
  const ImVec2 min = at(card, 8.0f, 8.0f);
  const ImVec2 max(card.Max.x - 8.0f, card.Min.y + 48.0f);
  dl.AddRectFilled(min, max, p.window, 5.0f);
  const float strip_bottom = min.y + 9.0f;
  dl.AddRectFilled(min, ImVec2(max.x, strip_bottom), p.strip, 4.0f, ImDrawFlags_RoundCornersTop);
  dl.AddLine(ImVec2(min.x, strip_bottom), ImVec2(max.x, strip_bottom), p.line, 1.0f);
  dl.AddRect(min, max, p.line, 5.0f, 0, 1.0f);

  constexpr std::array<float, 12> kAmps{0.4f, 0.85f, 0.6f, 0.95f, 0.5f, 0.75f,
                                        0.9f, 0.45f, 0.8f, 0.65f, 0.5f, 0.35f};
  // Two lanes share the height below the strip minus 3 points above, 2 between and 3 below; e.g.
  // 48 - 8 - 9 = 31 points leave (31 - 8) / 2 = 11.5 points per lane.
  const float lane_h = (max.y - strip_bottom - 8.0f) * 0.5f;
  for (int lane = 0; lane < 2; ++lane) {
    const ImU32 c = lane == 0 ? p.blue : p.green;
    // The lane colour's RGB with its alpha replaced by 36, used as a faint lane background.
    const ImU32 faint = (c & ~IM_COL32_A_MASK) | (static_cast<ImU32>(36) << IM_COL32_A_SHIFT);
    const float top = strip_bottom + 3.0f + static_cast<float>(lane) * (lane_h + 2.0f);
    const ImVec2 lmin(min.x + 4.0f, top);
    const ImVec2 lmax(max.x - 4.0f, top + lane_h);
    dl.AddRectFilled(lmin, lmax, faint, 2.0f);
    const float step = (lmax.x - lmin.x) / 12.0f;
    const float cy = (lmin.y + lmax.y) * 0.5f;
    for (std::size_t k = 0; k < kAmps.size(); ++k) {
      // The second lane reads the amplitude table shifted by 5 with wrap-around, so the two lanes
      // differ; e.g. lane 1, bar 9 reads entry 14 % 12 = 2.
      const float amp = kAmps[(k + static_cast<std::size_t>(lane) * 5) % kAmps.size()];
      const float x = lmin.x + step * (static_cast<float>(k) + 0.5f);
      // Bars are centred in 12 equal slots, and their half-heights stay 1 point inside half the
      // lane.
      const float half = amp * (lane_h * 0.5f - 1.0f);
      dl.AddLine(ImVec2(x, cy - half), ImVec2(x, cy + half), c, 1.5f);
    }
  }
  // The playhead stands at 44% of the preview's width.
  const float px = min.x + (max.x - min.x) * 0.44f;
  dl.AddLine(ImVec2(px, strip_bottom), ImVec2(px, max.y), p.playhead, 1.5f);
}

void show_theme_cards(Ctx& c) {
  // Two cards with a 10-point gap between them share the width.
  const float card_w = (c.view.width - 10.0f) / 2.0f;
  for (std::uint8_t dark = 0; dark < 2; ++dark) {
    if (dark != 0) {
      ImGui::SameLine(0.0f, 10.0f);
    }
    const Hit h = hit_area(fmt::format("onboarding:theme:{}", dark), ImVec2(card_w, 86.0f));
    if (h.r.clicked) {
      // A click only writes a request into the report; the highlight comes from view.dark, so it
      // moves once the caller has applied the theme.
      c.report.theme_request = dark;
    }
    const ImRect& r = h.rect;
    // dark is 0 or 1 and is compared as a bool with the view's current theme.
    const bool selected = (dark != 0) == c.view.dark;
    if (selected) {
      c.dl.AddRectFilled(r.Min, r.Max, col(c.colours.accent_tint), 8.0f);
      c.dl.AddRect(r.Min, r.Max, col(c.pal.accent), 8.0f, 0, 1.5f);
    } else {
      c.dl.AddRectFilled(r.Min, r.Max, col(c.pal.surface), 8.0f);
      c.dl.AddRect(r.Min, r.Max, col(h.r.hovered ? c.pal.border_strong : c.pal.border), 8.0f, 0,
                   1.0f);
    }
    theme_preview(c.dl, r, dark != 0);
    text_left(c.dl, r.Min.x + 10.0f, r.Min.y + 60.0f, LabelStyle{12.0f, c.pal.text},
              tr(c.lang, dark != 0 ? kDarkTitle : kLightTitle));
    text_left(c.dl, r.Min.x + 10.0f, r.Min.y + 74.5f, LabelStyle{10.5f, c.pal.text_dim},
              tr(c.lang, dark != 0 ? kDarkLine : kLightLine));
    if (selected) {
      const ImVec2 disc(r.Max.x - 16.0f, r.Min.y + 66.0f);
      c.dl.AddCircleFilled(disc, 7.5f, col(c.pal.accent), 20);
      check_mark(c.dl, ImVec2(disc.x, disc.y - 0.5f), 3.5f, widgets::kWhite, 1.5f);
    }
  }
}

void show_section_label(Ctx& c, const LocalText& text) {
  toolkit::label(tr(c.lang, text), LabelStyle{10.0f, c.pal.text_muted});
  space(4.0f);
}

void show_language_step(Ctx& c) {
  show_section_label(c, kLanguageSection);
  show_language_rows(c);
  space(12.0f);
  show_section_label(c, kThemeSection);
  show_theme_cards(c);
}

// ---- step 1: keymap presets ----------------------------------------------------------------

void show_preset_card(Ctx& c, std::uint8_t preset, std::uint8_t current) {
  // A full-width 58-point card. A click sets the view's keymap preset at once, and a double click
  // also moves to step 2.
  const Hit h = hit_area(fmt::format("onboarding:preset:{}", preset), ImVec2(c.view.width, 58.0f));
  if (h.r.clicked) {
    c.view.keymap_preset = preset;
    if (h.r.double_clicked) {
      c.view.state.step = 2;
    }
  }
  const ImRect& r = h.rect;
  // current comes from show_preset_step before any click of this frame, so every card compares
  // against the same selection.
  const bool selected = preset == current;
  const Color32 fill = selected      ? c.colours.accent_tint
                       : h.r.hovered ? c.pal.hover_bg
                                     : c.pal.surface;
  c.dl.AddRectFilled(r.Min, r.Max, col(fill), 8.0f);
  if (selected) {
    c.dl.AddRect(r.Min, r.Max, col(c.pal.accent), 8.0f, 0, 1.5f);
  } else {
    c.dl.AddRect(r.Min, r.Max, col(h.r.hovered ? c.pal.border_strong : c.pal.border), 8.0f, 0,
                 1.0f);
  }
  const ImVec2 radio = at(r, 16.0f, 21.0f);
  if (selected) {
    c.dl.AddCircleFilled(radio, 6.0f, col(c.pal.accent), 20);
    c.dl.AddCircleFilled(radio, 2.3f, col(widgets::kWhite), 12);
  } else {
    c.dl.AddCircle(radio, 5.5f, col(c.pal.border_strong), 20, 1.2f);
  }
  const toolkit::KeymapPreset kp = toolkit::keymap_preset_of(preset);
  const std::string_view name = toolkit::keymap_preset_name(kp);
  const LabelStyle name_style{13.0f, c.pal.text};
  toolkit::add_label_text(c.dl, at(r, 30.0f, 13.0f), name_style, name);
  // Only preset 0 carries the badge, placed 6 points past the end of its name.
  if (preset == 0) {
    const float left = r.Min.x + 36.0f + toolkit::label_size(name_style, name).x;
    badge(c.dl, left, r.Min.y + 13.5f, r.Min.y + 28.5f, tr(c.lang, kPresetBadge),
          c.colours.accent_tint, c.pal.accent);
  }
  // The chips from the right edge leftwards.
  const LabelStyle chip_style{10.0f, c.pal.text};
  float right = r.Max.x - 10.0f;
  const auto chips = onboarding_key_chips(preset);
  for (auto it = chips.rbegin(); it != chips.rend(); ++it) {
    const std::string text = widgets::platform_shortcut_text(*it);
    // Each chip is its text's width plus 10, but at least 20 points, and chips are 4 points apart;
    // e.g. a 6-point "S" still gets a 20-point chip.
    const float w = std::max(toolkit::label_size(chip_style, text).x + 10.0f, 20.0f);
    const ImVec2 cmin(right - w, r.Min.y + 12.0f);
    const ImVec2 cmax(right, r.Min.y + 30.0f);
    c.dl.AddRectFilled(cmin, cmax, col(c.pal.sunken_bg), 4.0f);
    c.dl.AddRect(cmin, cmax, col(c.pal.border_strong), 4.0f, 0, 1.0f);
    const ImVec2 ts = toolkit::label_size(chip_style, text);
    toolkit::add_label_text(c.dl,
                            ImVec2(cmin.x + (w - ts.x) * 0.5f, (cmin.y + cmax.y - ts.y) * 0.5f),
                            chip_style, text);
    right -= w + 4.0f;
  }
  // The description is clipped 4 points before the card's right edge and sits at y + 42, below the
  // chips' row (y + 12 to y + 30), so the two do not meet.
  c.dl.PushClipRect(r.Min, ImVec2(r.Max.x - 4.0f, r.Max.y), true);
  text_left(c.dl, r.Min.x + 30.0f, r.Min.y + 42.0f, LabelStyle{10.8f, c.pal.text_dim},
            keymap_preset_description(kp, c.lang));
  c.dl.PopClipRect();
}

void show_preset_step(Ctx& c) {
  wrapped_label(tr(c.lang, kShortcutsIntro), LabelStyle{11.5f, c.pal.text_dim}, c.view.width);
  space(8.0f);
  const std::uint8_t current = c.view.keymap_preset;  // the look of this frame
  // One card per preset, kKeymapPresetCount of them; the chip and split-key tables have four rows,
  // and any preset past them reads row 0.
  for (std::uint8_t p = 0; p < toolkit::kKeymapPresetCount; ++p) {
    show_preset_card(c, p, current);
    space(6.0f);
  }
}

// ---- step 2: how to begin ------------------------------------------------------------------

void option_icon(ImDrawList& dl, ImVec2 ctr, std::uint8_t outcome, Color32 glyph, Color32 red) {
  // Demo draws four vertical bars, open files draws a box with a short line above it, and any
  // other outcome draws a ring with a dot in the red colour.
  if (outcome == kOnboardingDemo) {
    constexpr std::array<std::pair<float, float>, 4> kBars{
        {{-6.0f, 4.5f}, {-2.0f, 8.0f}, {2.0f, 6.0f}, {6.0f, 3.5f}}};
    for (const auto& [dx, h] : kBars) {
      dl.AddRectFilled(ImVec2(ctr.x + dx - 1.0f, ctr.y - h), ImVec2(ctr.x + dx + 1.0f, ctr.y + h),
                       col(glyph));
    }
  } else if (outcome == kOnboardingOpenFiles) {
    const ImVec2 min(ctr.x - 7.5f, ctr.y - 4.5f);
    dl.AddRect(min, ImVec2(min.x + 15.0f, min.y + 11.0f), col(glyph), 2.0f, 0, 1.5f);
    dl.AddLine(ImVec2(min.x + 1.0f, min.y - 2.0f), ImVec2(min.x + 6.5f, min.y - 2.0f), col(glyph),
               1.5f);
  } else {
    dl.AddCircle(ctr, 6.5f, col(glyph), 20, 1.5f);
    dl.AddCircleFilled(ctr, 2.5f, col(red), 12);
  }
}

void show_option_card(Ctx& c, std::uint8_t outcome, const LocalText& title, const LocalText& line) {
  const Hit h = hit_area(fmt::format("onboarding:option:{}", outcome), ImVec2(c.view.width, 60.0f));
  // The click only sets the report's result to this card's outcome; acting on it is left to the
  // caller.
  if (h.r.clicked) {
    c.report.result = outcome;
  }
  const ImRect& r = h.rect;
  // Only the demo card is featured, with an accent fill and thicker stroke, an accent icon box
  // with a white glyph, a badge and an accent arrow.
  const bool featured = outcome == kOnboardingDemo;
  if (featured) {
    c.dl.AddRectFilled(r.Min, r.Max,
                       col(h.r.hovered ? c.colours.featured_hover : c.colours.accent_tint), 9.0f);
    c.dl.AddRect(r.Min, r.Max, col(c.pal.accent), 9.0f, 0, 1.35f);
  } else {
    c.dl.AddRectFilled(r.Min, r.Max, col(h.r.hovered ? c.pal.hover_bg : c.pal.surface), 9.0f);
    c.dl.AddRect(r.Min, r.Max, col(h.r.hovered ? c.pal.border_strong : c.pal.border), 9.0f, 0,
                 1.0f);
  }
  const float cy = r.GetCenter().y;
  const ImVec2 box(r.Min.x + 12.0f, cy - 16.0f);
  c.dl.AddRectFilled(box, ImVec2(box.x + 32.0f, box.y + 32.0f),
                     col(featured ? c.pal.accent : c.pal.sunken_bg), 7.0f);
  option_icon(c.dl, ImVec2(box.x + 16.0f, cy), outcome, featured ? widgets::kWhite : c.pal.text,
              c.pal.danger);
  const LabelStyle title_style{13.0f, c.pal.text};
  const std::string_view title_text = tr(c.lang, title);
  toolkit::add_label_text(c.dl, at(r, 54.0f, 13.0f), title_style, title_text);
  if (featured) {
    const float left = r.Min.x + 60.0f + toolkit::label_size(title_style, title_text).x;
    badge(c.dl, left, r.Min.y + 13.5f, r.Min.y + 28.5f, tr(c.lang, kDemoBadge), c.pal.surface,
          c.pal.accent);
  }
  // The line is clipped 28 points before the right edge, leaving room for the arrow drawn 14
  // points in.
  c.dl.PushClipRect(r.Min, ImVec2(r.Max.x - 28.0f, r.Max.y), true);
  text_left(c.dl, r.Min.x + 54.0f, r.Min.y + 42.0f, LabelStyle{10.8f, c.pal.text_dim},
            tr(c.lang, line));
  c.dl.PopClipRect();
  text_right(c.dl, r.Max.x - 14.0f, cy,
             LabelStyle{14.0f, featured ? c.pal.accent : c.pal.text_muted}, kArrow);
}

void show_tour_checkbox(Ctx& c) {
  OnboardingState& s = c.view.state;
  const float width = c.view.width - 22.0f;
  const LabelStyle text{11.3f, c.pal.text};
  const std::string_view label = tr(c.lang, kTourCheckbox);
  // At least 16 points tall, enough for the 14-point box centred on the row.
  const float h = std::max(16.0f, toolkit::label_size(text, label).y);
  const Hit hit = hit_area("onboarding:tour", ImVec2(width, h));
  if (hit.r.clicked) {
    // follow_with_tour is held as 0 or 1, any nonzero value reads as on, and a click flips it.
    s.follow_with_tour = s.follow_with_tour != 0 ? 0 : 1;
  }
  const ImRect& r = hit.rect;
  const float cy = r.GetCenter().y;
  const ImVec2 bmin(r.Min.x, cy - 7.0f);
  const ImVec2 bmax(r.Min.x + 14.0f, cy + 7.0f);
  if (s.follow_with_tour != 0) {
    c.dl.AddRectFilled(bmin, bmax, col(c.pal.accent), 3.0f);
    check_mark(c.dl, ImVec2(bmin.x + 7.0f, cy - 0.5f), 3.5f, widgets::kWhite, 1.5f);
  } else {
    c.dl.AddRectFilled(bmin, bmax, col(c.pal.surface), 3.0f);
    c.dl.AddRect(bmin, bmax, col(hit.r.hovered ? c.pal.accent : c.pal.border_strong), 3.0f, 0,
                 1.0f);
  }
  c.dl.PushClipRect(r.Min, r.Max, true);
  text_left(c.dl, r.Min.x + 22.0f, cy, text, label);
  c.dl.PopClipRect();
}

void show_key_chip_pair(Ctx& c, std::string_view key, const LocalText& label) {
  ImGui::BeginGroup();
  {
    const toolkit::FrameSpec chip{.fill = c.pal.surface,
                                  .stroke_width = 1.0f,
                                  .stroke = c.pal.border_strong,
                                  .rounding = 4.0f,
                                  .margins = {5.0f, 5.0f, 1.0f, 1.0f}};
    toolkit::FrameScope scope(chip);
    toolkit::label(widgets::platform_shortcut_text(key), LabelStyle{10.0f, c.pal.text});
  }
  ImGui::SameLine(0.0f, 4.0f);
  const LabelStyle label_style{10.5f, c.pal.text_dim};
  const std::string_view text = tr(c.lang, label);
  // Centred on the chip's height.
  const float chip_h = toolkit::label_size(LabelStyle{10.0f, c.pal.text}, "S").y + 2.0f;
  const float lh = toolkit::label_size(label_style, text).y;
  // The label moves down by half the height gap, never up; e.g. a 15-point chip and a 13-point
  // label move it 1 point down.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, (chip_h - lh) * 0.5f));
  toolkit::label(text, label_style);
  ImGui::EndGroup();
}

void show_key_pairs_row(Ctx& c) {
  // Only the split key follows the selected preset, through onboarding_split_key; the other four
  // keys are the same for every preset.
  const std::array<std::pair<std::string_view, const LocalText*>, 5> pairs{{
      {"Space", &kPlayLabel},
      {onboarding_split_key(c.view.keymap_preset), &kSplitLabel},
      {"R", &kRecLabel},
      {"⌘Z", &kUndoLabel},
      {"⌘E", &kExportLabel},
  }};
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) {
      ImGui::SameLine(0.0f, 10.0f);
    }
    show_key_chip_pair(c, pairs[i].first, *pairs[i].second);
  }
}

void show_key_summary(Ctx& c) {
  const toolkit::FrameSpec frame{.fill = c.pal.sunken_bg,
                                 .stroke_width = 1.0f,
                                 .stroke = c.pal.border,
                                 .rounding = 7.0f,
                                 .margins = {10.0f, 10.0f, 6.0f, 6.0f}};
  toolkit::FrameScope scope(frame);
  show_key_pairs_row(c);
  // The frame spans the card.
  ImGui::Dummy(ImVec2(c.view.width - 20.0f, 0.0f));
}

void show_onboarding_footer(Ctx& c) {
  const LabelStyle style{10.0f, c.pal.text_muted};
  const std::string_view text = tr(c.lang, kFooter);
  const float w = toolkit::label_size(style, text).x;
  // Centred in the view's width; a footer wider than the view starts at the left edge instead of a
  // negative offset.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (c.view.width - w) * 0.5f));
  toolkit::label(text, style);
}

void show_start_step(Ctx& c) {
  wrapped_label(tr(c.lang, kStartIntro), LabelStyle{11.5f, c.pal.text_dim}, c.view.width);
  space(10.0f);
  show_option_card(c, kOnboardingDemo, kDemoOption, kDemoLine);
  space(7.0f);
  show_option_card(c, kOnboardingOpenFiles, kFilesOption, kFilesLine);
  space(7.0f);
  show_option_card(c, kOnboardingBlank, kBlankOption, kBlankLine);
  space(7.0f);
  {
    // The tour checkbox gets its own tinted frame, with a stroke in the accent at alpha 90 from
    // onboarding_colours.
    const toolkit::FrameSpec frame{.fill = c.colours.accent_tint,
                                   .stroke_width = 1.0f,
                                   .stroke = c.colours.tour_stroke,
                                   .rounding = 7.0f,
                                   .margins = {10.0f, 10.0f, 6.0f, 6.0f}};
    toolkit::FrameScope scope(frame);
    show_tour_checkbox(c);
  }
  space(6.0f);
  show_key_summary(c);
  space(6.0f);
  show_onboarding_footer(c);
}

// ---- navigation ----------------------------------------------------------------------------

ButtonLook secondary_look(const ThemePalette& pal, Color32 stroke, Color32 text, float min_w) {
  return ButtonLook{.fill = pal.surface,
                    .fill_hovered = pal.hover_bg,
                    .fill_pressed = pal.active_bg,
                    .stroke_width = 1.0f,
                    .stroke = stroke,
                    .rounding = 6.0f,
                    .text = LabelStyle{12.0f, text},
                    .min_width = min_w,
                    .height = 28.0f};
}

void show_onboarding_nav(Ctx& c) {
  OnboardingState& s = c.view.state;
  const ImVec2 row = ImGui::GetCursorScreenPos();
  if (s.step == 0) {
    // When dismiss_result equals kOnboardingCancel the left button of step 0 reads Cancel, and
    // otherwise Skip; either way a click returns dismiss_result as the result.
    const bool first_run = s.dismiss_result != kOnboardingCancel;
    const ButtonLook look = secondary_look(c.pal, c.pal.border, c.pal.text_dim, 68.0f);
    if (look_button("onboarding:left", look, tr(c.lang, first_run ? kSkipButton : kCancelButton))
            .clicked) {
      c.report.result = s.dismiss_result;
    }
  } else {
    const ButtonLook look = secondary_look(c.pal, c.pal.border_strong, c.pal.text, 78.0f);
    if (look_button("onboarding:left", look, tr(c.lang, kBackButton)).clicked) {
      // Back is only shown when step is above 0, so the decrement cannot go below 0.
      --s.step;
    }
  }

  const AccentShades shades = accent_shades(c.pal);
  const ButtonLook primary{.fill = c.pal.accent,
                           .fill_hovered = shades.hovered,
                           .fill_pressed = shades.pressed,
                           .rounding = 6.0f,
                           .text = LabelStyle{12.5f, widgets::kWhite},
                           .min_width = 98.0f,
                           .height = 28.0f};
  // Any step at 2 or above is the last: there the primary button finishes with the blank result
  // instead of advancing.
  const bool last = s.step >= 2;
  const std::string_view primary_text = tr(c.lang, last ? kLastButton : kNextButton);
  // Done appears only when dismiss_result equals kOnboardingCancel and before the last step, and
  // it finishes with the blank result.
  const bool with_done = s.dismiss_result == kOnboardingCancel && s.step < 2;
  const ButtonLook done = secondary_look(c.pal, c.pal.border_strong, c.pal.text, 64.0f);
  const std::string_view done_text = tr(c.lang, kDoneButton);
  float total = look_button_width(primary, primary_text);
  if (with_done) {
    total += look_button_width(done, done_text) + 6.0f;
  }
  // SameLine with no spacing puts the cursor just past the left button; the next line then pins
  // the row's top to row.y.
  ImGui::SameLine(0.0f, 0.0f);
  // Right-aligns the buttons by subtracting their total width, plus Done and a 6-point gap when
  // shown, from the row's right end; the cursor never moves left of the left button, so a narrow
  // view cannot make them overlap.
  ImGui::SetCursorScreenPos(
      ImVec2(std::max(ImGui::GetCursorScreenPos().x, row.x + c.view.width - total), row.y));
  if (with_done) {
    if (look_button("onboarding:done", done, done_text).clicked) {
      c.report.result = kOnboardingBlank;
    }
    ImGui::SameLine(0.0f, 6.0f);
  }
  if (look_button("onboarding:primary", primary, primary_text).clicked) {
    if (last) {
      c.report.result = kOnboardingBlank;
    } else {
      ++s.step;
    }
  }
}

}  // namespace

// Tints are the accent at a lower alpha on light palettes than on dark ones (16 against 28, 26
// against 42); the hover and pressed shades come from accent_shades.
OnboardingColours onboarding_colours(const ThemePalette& palette) noexcept {
  const Color32 a = palette.accent;
  const AccentShades shades = accent_shades(palette);
  const bool dark = palette.dark;
  return OnboardingColours{
      .accent_tint = toolkit::with_alpha(a, dark ? 28 : 16),
      .accent_hover = shades.hovered,
      .accent_pressed = shades.pressed,
      .featured_hover = toolkit::with_alpha(a, dark ? 42 : 26),
      .tour_stroke = toolkit::with_alpha(a, 90),
  };
}

std::array<std::string_view, 4> onboarding_key_chips(std::uint8_t preset) noexcept {
  // A preset past the table reads row 0 instead of reading past its end.
  return kKeyChips[preset < kKeyChips.size() ? preset : 0];
}

std::string_view onboarding_split_key(std::uint8_t preset) noexcept {
  return kSplitKeys[preset < kSplitKeys.size() ? preset : 0];
}

OnboardingReport show_onboarding(const OnboardingView& view) {
  OnboardingReport report;
  OnboardingState& s = view.state;
  // Clamping first keeps the counter, the tab loop and the step switch in range; e.g. a stored
  // step of 7 becomes 2, and a language past the five becomes English.
  s.step = std::min<std::uint8_t>(s.step, kStepCount - 1);
  if (s.language >= kLanguageCount) {
    s.language = static_cast<std::uint8_t>(Language::En);
  }
  // The card speaks the language chosen on it, from the frame of the click.
  Ctx c{view,
        view.palette,
        onboarding_colours(view.palette),
        static_cast<Language>(s.language),
        report,
        *ImGui::GetWindowDrawList()};
  // With zero item spacing, vertical gaps come only from the explicit space calls and horizontal
  // gaps from SameLine offsets; both pushes are popped at the end in reverse order.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
  ImGui::PushItemWidth(view.width);

  show_onboarding_header(c);
  space(10.0f);
  show_onboarding_tabs(c);
  space(12.0f);
  // The body is chosen after the tabs have been drawn, so a tab clicked in this frame already
  // shows its body while the tab strip still looks like the old step.
  switch (s.step) {
    case 0:
      show_language_step(c);
      break;
    case 1:
      show_preset_step(c);
      break;
    default:
      show_start_step(c);
      break;
  }
  space(12.0f);
  // A 1-point rule across the card, drawn straight onto the draw list; the following 1-point space
  // reserves its height.
  const ImVec2 rule = ImGui::GetCursorScreenPos();
  c.dl.AddLine(rule, ImVec2(rule.x + view.width, rule.y), col(view.palette.border), 1.0f);
  space(1.0f);
  space(10.0f);
  show_onboarding_nav(c);

  ImGui::PopItemWidth();
  ImGui::PopStyleVar();
  return report;
}

std::vector<LocalText> onboarding_texts() {
  // The tab names come first, then the other tables, then the keymap texts, all in one list for
  // the atlas.
  std::vector<LocalText> all(kTabs.begin(), kTabs.end());
  for (const LocalText& t :
       {kHeaderLine,   kLanguageSection, kThemeSection, kLightTitle, kLightLine,    kDarkTitle,
        kDarkLine,     kPresetBadge,     kDemoBadge,    kDemoOption, kFilesOption,  kBlankOption,
        kPlayLabel,    kSplitLabel,      kRecLabel,     kUndoLabel,  kExportLabel,  kCancelButton,
        kSkipButton,   kBackButton,      kNextButton,   kLastButton, kDoneButton,   kShortcutsIntro,
        kStartIntro,   kDemoLine,        kFilesLine,    kBlankLine,  kTourCheckbox, kFooter,
        kLanguageNames}) {
    all.push_back(t);
  }
  const std::vector<LocalText> keymaps = keymap_texts();
  all.insert(all.end(), keymaps.begin(), keymaps.end());
  return all;
}

}  // namespace vorlane::ui::tools
