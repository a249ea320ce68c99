/*
 * Draws the plugin browser's content: a search row, source and purpose chips, then either a
 * scanning spinner or the filtered, sorted list of Audio Units, and a footer with the target and
 * the open-UI checkbox. Each frame, show_tool_window_content reads the arrow, Enter and Escape
 * keys once into a BrowserFrame that every part shares, and the parts write the pick, close and
 * rescan requests into its report. The filter state, highlighted row, one-shot focus flag and
 * checkbox live in the AudioUnitBrowserModal and carry over between frames; editing the search or
 * clicking a chip sets the highlight back to row 0. plugin_counts and plugin_list_entries make no
 * ImGui calls, and the drawn parts record their rectangles under names such as "plugin_row:<i>".
 */
#include "ui/tools/plugin_browser_window.hpp"

// Index: texts; the pure list (counts, filter, sort); one frame's state; the
// search row; the chips; the scanning block; the list and its rows; the
// footer; the window.

#include <fmt/format.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <set>
#include <utility>

#include "model/segments.hpp"
#include "ui/toolkit/frame_scope.hpp"
#include "ui/toolkit/keycodes.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/local_format.hpp"
#include "ui/tools/tool_window_items.hpp"
#include "ui/tools/tool_window_rows.hpp"
#include "ui/widgets/chip_button.hpp"
#include "ui/widgets/spinner.hpp"

namespace vorlane::ui::tools {
namespace {

using toolkit::LocalText;

// Each LocalText holds one string per language, in the same language order in every table here;
// toolkit::tr picks the one for the frame's language.
constexpr LocalText kSearchHint{
    "Tìm nhanh theo tên hoặc công dụng (VD: tách giọng, nén, EQ, reverb, FabFilter…)",
    "Search by plugin name or purpose (e.g. voice, comp, EQ, reverb, FabFilter…)",
    "プラグイン名や用途で検索（例: 音声分離, EQ, コンプ, リバーブ, FabFilter…）",
    "按名称或功能搜索插件（如：人声、压缩、EQ、混响、FabFilter…）",
    "플러그인 이름 또는 용도로 검색 (예: 음성, 컴프, EQ, 리버브, FabFilter…)"};
constexpr LocalText kClearTooltip{"Xóa từ khóa", "Clear search", "検索をクリア", "清除搜索",
                                  "검색어 지우기"};
constexpr LocalText kRescan{"Quét lại", "Rescan", "再スキャン", "重新扫描", "다시 스캔"};
constexpr LocalText kRescanTooltip{"Quét lại các plugin Audio Units mới cài trên macOS",
                                   "Rescan newly installed macOS Audio Units plugins",
                                   "macOS に新規インストールされた Audio Units を再スキャン",
                                   "重新扫描 macOS 新安装的 Audio Units 插件",
                                   "macOS에 새로 설치된 Audio Units 플러그인 다시 스캔"};
constexpr LocalText kSourceAll{"Tất cả", "All", "すべて", "全部", "전체"};
constexpr LocalText kSourceThirdParty{"Bên thứ 3", "3rd-Party", "サードパーティ", "第三方",
                                      "서드파티"};
constexpr LocalText kPurposeAll{"Mọi loại", "All", "全種", "全部", "전체"};
constexpr LocalText kScanningLine{
    "Đang quét Audio Units đã cài trên macOS...", "Scanning installed macOS Audio Units...",
    "macOS の Audio Units をスキャン中…", "正在扫描 macOS 已安装的 Audio Units…",
    "macOS에 설치된 Audio Units 스캔 중…"};
constexpr LocalText kAddButton{"+ Thêm", "+ Add", "+ 追加", "+ 添加", "+ 추가"};
constexpr LocalText kLoadedMark{"Đã gắn", "Loaded", "追加済", "已加载", "장착됨"};
constexpr LocalText kRowTooltipLast{"Click để thêm ngay", "Click to insert plugin",
                                    "クリックして追加", "点击立即添加", "클릭하여 바로 추가"};
constexpr LocalText kOpenUiCheckbox{"Mở cửa sổ UI khi thêm", "Open plugin UI on add",
                                    "追加時に UI を開く", "添加后打开插件界面",
                                    "추가 시 플러그인 UI 열기"};
constexpr LocalText kKeyHint{"↑↓ chọn · Enter thêm · Esc đóng", "↑↓ select · Enter add · Esc close",
                             "↑↓ 選択 · Enter 追加 · Esc 閉じる", "↑↓ 选择 · Enter 添加 · Esc 关闭",
                             "↑↓ 선택 · Enter 추가 · Esc 닫기"};
constexpr LocalText kMasterTarget{"Đích: Master Bus", "Target: Master Bus", "追加先: Master Bus",
                                  "目标：Master Bus", "대상: Master Bus"};
constexpr LocalText kTargetTrack{"Đích: Track \"{}\"", "Target: Track \"{}\"",
                                 "追加先: トラック「{}」", "目标：轨道「{}」", "대상: 트랙 \"{}\""};
constexpr LocalText kNoThirdParty{
    "Không tìm thấy plugin Audio Unit bên thứ 3 nào trong /Library/Audio/Plug-Ins/Components",
    "No 3rd-party Audio Unit plugins found in /Library/Audio/Plug-Ins/Components",
    "/Library/Audio/Plug-Ins/Components にサードパーティの Audio Unit プラグインが見つかりません",
    "在 /Library/Audio/Plug-Ins/Components 中未找到第三方 Audio Unit 插件",
    "/Library/Audio/Plug-Ins/Components에서 서드파티 Audio Unit 플러그인을 찾을 수 없습니다"};
constexpr LocalText kNoMatch{
    "Không có plugin nào khớp với bộ lọc hiện tại.", "No plugins match your current filter.",
    "現在のフィルターに一致するプラグインはありません。", "没有符合当前筛选条件的插件。",
    "현재 필터와 일치하는 플러그인이 없습니다."};

// The same in every language.
constexpr std::string_view kPurposeChips[] = {"EQ", "Dynamics", "Reverb", "Voice/FX"};
// Shown in the footer's target line in place of the track's name when the target track id no
// longer finds a track.
constexpr std::string_view kTrackFallback = "Track";

// One row's full height, used both for its invisible button and for the list's content height,
// which is entries times 40.
constexpr float kRowHeight = 40.0f;
// The drawn add button is 62 by 22 points, centred 42 points in from the row's right edge.
constexpr float kAddWidth = 62.0f;
constexpr float kAddHeight = 22.0f;

// ---- one frame ------------------------------------------------------------------------

/// What the frame's parts share.
struct BrowserFrame {
  // Read-only inputs for the frame: palette, language, input, project and plugin catalogue.
  const ToolWindowContext& ctx;
  // The modal's state that persists between frames; the parts both read and change it.
  AudioUnitBrowserModal& window;
  // Returned to the caller at the end of the frame; it starts empty each frame.
  ToolWindowReport report;
  // Arrow and Return presses, read once before any part draws, so the selection step and the row
  // loop see the same values.
  bool down = false;
  bool up = false;
  bool enter = false;
};

// Builds the pick from the window's target and checkbox plus the component's identity, and asks to
// close. Enter calls this before the rows draw, and a row click calls it only while no pick
// exists, so Enter wins over a click in the same frame.
void pick(BrowserFrame& f, const plugins::AuComponent& c) {
  f.report.plugin_pick = PluginPick{f.window.target,        c.name,
                                    c.manufacturer_name,    c.component_type,
                                    c.component_subtype,    c.component_manufacturer,
                                    f.window.open_ui_on_add};
  f.report.close = true;
}

// ---- search row -------------------------------------------------------------------------

void show_plugin_search_bar(BrowserFrame& f) {
  AudioUnitBrowserModal& w = f.window;
  const toolkit::Language lang = f.ctx.language;
  // A copy of the text before this frame's edit; it decides whether the clear button shows and
  // whether the search changed.
  const std::string before = w.search;
  const float avail = ImGui::GetContentRegionAvail().x;
  // Leaves 82 points for the Rescan button and its gap, plus 28 for the clear button when there is
  // text, and never goes below 180. Example: avail 600 with "eq" typed gives 600 - 82 - 28 = 490.
  const float width = std::max(avail - 82.0f - (w.search.empty() ? 0.0f : 28.0f), 180.0f);
  // The flag is one-shot: clearing sets it, and it is used up here, so keyboard focus returns to
  // the field on the frame after a clear.
  if (w.focus_search) {
    ImGui::SetKeyboardFocusHere();
    w.focus_search = false;
  }
  ImGui::SetNextItemWidth(width);
  const std::string hint(toolkit::tr(lang, kSearchHint));
  ImGui::InputTextWithHint("##plugin_search", hint.c_str(), &w.search);
  toolkit::record_widget_rect("plugin_search",
                              ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
  // Tested on the text before the edit, so the × appears one frame after the first character is
  // typed.
  if (!before.empty()) {
    ImGui::SameLine();
    if (text_button("×", "clear_search", f.ctx.palette.text)) {
      w.search.clear();
      w.focus_search = true;
    }
    hover_text(toolkit::tr(lang, kClearTooltip));
  }
  ImGui::SameLine();
  if (text_button(toolkit::tr(lang, kRescan), "rescan", f.ctx.palette.text, true,
                  ImVec2(72.0f, 26.0f))) {
    f.report.rescan = true;
  }
  hover_text(toolkit::tr(lang, kRescanTooltip));
  // Any change, whether typed or cleared, moves the highlight back to the first row, because the
  // list it indexed has changed.
  if (w.search != before) {
    w.selected_row = 0;
  }
}

// ---- chips ---------------------------------------------------------------------------------

/// A source chip: filled `surface` with a `border_strong` outline when
/// selected, bare otherwise; 11-point text, radius 4.
bool source_chip(const toolkit::ThemePalette& pal, const std::string& label, bool selected,
                 int id) {
  // Selected chips use full-strength text and unselected ones dim text; the size is the label plus
  // the frame padding on each side.
  const toolkit::LabelStyle style{11.0f, selected ? pal.text : pal.text_dim};
  const ImVec2 text = toolkit::label_size(style, label);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const ImVec2 size(text.x + 2.0f * pad.x, text.y + 2.0f * pad.y);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // The ID is pushed because all three chips share the "##source" label.
  ImGui::PushID(id);
  const bool clicked = ImGui::InvisibleButton("##source", size);
  ImGui::PopID();
  const ImRect rect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  if (selected) {
    dl.AddRectFilled(rect.Min, rect.Max, toolkit::to_imu32(pal.surface), 4.0f);
    dl.AddRect(rect.Min, rect.Max, toolkit::to_imu32(pal.border_strong), 4.0f, 0, 1.0f);
  }
  toolkit::add_label_text(dl, ImVec2(pos.x + pad.x, pos.y + pad.y), style, label);
  toolkit::record_widget_rect("source:" + std::to_string(id), rect);
  return clicked;
}

// Draws the framed source group on the left and the purpose chips right-aligned on the same line;
// choosing either resets the highlight to row 0.
void show_plugin_category_chips(BrowserFrame& f, const PluginCounts& counts) {
  const toolkit::ThemePalette& pal = f.ctx.palette;
  const toolkit::Language lang = f.ctx.language;
  AudioUnitBrowserModal& w = f.window;
  // Saved so the purpose chips can be placed back on this line after the framed group moves the
  // cursor.
  const float row_y = ImGui::GetCursorScreenPos().y;
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;

  // Indices 0, 1 and 2 match source_filter's values; the counts come from the whole catalogue, not
  // the filtered list, e.g. "All (12)".
  const std::string sources[] = {
      fmt::format("{} ({})", toolkit::tr(lang, kSourceAll), counts.total),
      fmt::format("{} ({})", toolkit::tr(lang, kSourceThirdParty), counts.third_party),
      fmt::format("Apple ({})", counts.platform),
  };
  {
    toolkit::FrameScope frame(toolkit::FrameSpec{
        .fill = pal.sunken_bg,
        .stroke_width = 1.0f,
        .stroke = pal.border,
        .rounding = 6.0f,
        .margins = toolkit::FrameMargins{2.0f, 2.0f, 2.0f, 2.0f},
    });
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.0f, 2.0f));
    for (std::uint8_t i = 0; i < 3; ++i) {
      if (i > 0) {
        ImGui::SameLine();
      }
      if (source_chip(pal, sources[i], w.source_filter == i, i)) {
        w.source_filter = i;
        w.selected_row = 0;
      }
    }
    ImGui::PopStyleVar();
  }

  // The purpose chips, right-aligned, 3 points apart.
  constexpr float kSpacing = 3.0f;
  // Slot 0 is the localised "all" chip and slots 1 to 4 the fixed purpose names, so each index
  // equals the purpose_filter value it sets.
  std::string purposes[5];
  purposes[0] = std::string(toolkit::tr(lang, kPurposeAll));
  for (std::size_t i = 0; i < std::size(kPurposeChips); ++i) {
    purposes[i + 1] = std::string(kPurposeChips[i]);
  }
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  float total = 0.0f;
  for (const std::string& p : purposes) {
    total += widgets::chip_button_size(toolkit::measure_text(toolkit::FontFamily::Proportional,
                                                             widgets::kChipTextSize, p),
                                       pad, ImGui::GetFrameHeight())
                 .x;
  }
  // Five chips have four 3-point gaps between them.
  total += kSpacing * 4.0f;
  ImGui::SameLine();
  // Right-aligns the chips but never starts them left of where SameLine put the cursor. Example:
  // right edge 800, total 300 and cursor 350 give x = 500; on a narrow window they follow the
  // source group instead of overlapping it.
  const float x = std::max(ImGui::GetCursorScreenPos().x, right - total);
  ImGui::SetCursorScreenPos(ImVec2(x, row_y));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kSpacing, ImGui::GetStyle().ItemSpacing.y));
  for (std::uint8_t i = 0; i < 5; ++i) {
    if (i > 0) {
      ImGui::SameLine();
    }
    ImGui::PushID(i);
    if (widgets::chip_button(pal, purposes[i], w.purpose_filter == i, true)) {
      w.purpose_filter = i;
      w.selected_row = 0;
    }
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
}

// ---- scanning ---------------------------------------------------------------------------------

void centre_next(float width) {
  // Adds half the leftover width to the cursor; when the item is wider than the space, the clamp
  // keeps it at the left edge.
  const float avail = ImGui::GetContentRegionAvail().x;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((avail - width) * 0.5f, 0.0f));
}

// Shown instead of the list while a scan runs: a centred spinner with the scanning line below it.
void show_plugin_scan_status(const BrowserFrame& f) {
  const toolkit::ThemePalette& pal = f.ctx.palette;
  vertical_space(28.0f);
  centre_next(widgets::kSpinnerSize);
  widgets::spinner();
  vertical_space(6.0f);
  const toolkit::LabelStyle style{toolkit::kTextBody.size, pal.text_dim};
  const std::string_view line = toolkit::tr(f.ctx.language, kScanningLine);
  centre_next(toolkit::label_size(style, line).x);
  toolkit::record_widget_rect("scanning_line", toolkit::label(line, style));
}

// ---- list
// -------------------------------------------------------------------------------------------

using LoadedSet = std::set<std::pair<std::uint32_t, std::uint32_t>>;

/// (subtype, maker) of every slot on the target; none for a track that is gone.
LoadedSet loaded_set(const ToolWindowContext& ctx, const PluginTarget& target) {
  // Starts from the master bus slots; for a track target it looks the track up, and a track that
  // is gone leaves the set empty, so no row shows the loaded mark.
  LoadedSet set;
  const std::vector<dsp::AuPluginSlot>* slots = &ctx.project.master_fx.au_plugins;
  if (target.on_track) {
    const model::Track* t = ctx.project.find_track(target.track_id);
    slots = t != nullptr ? &t->fx.au_plugins : nullptr;
  }
  if (slots != nullptr) {
    for (const dsp::AuPluginSlot& s : *slots) {
      // The key is only (subtype, manufacturer), so any slot sharing both marks a row as loaded.
      set.emplace(s.component_subtype, s.component_manufacturer);
    }
  }
  return set;
}

// Paints a row's picture over the rectangle its invisible button took; nothing drawn here takes
// input.
void paint_row(const BrowserFrame& f, const plugins::PluginListEntry& e, const ImRect& r,
               bool highlighted, bool last, bool loaded) {
  const toolkit::ThemePalette& pal = f.ctx.palette;
  const plugins::AuComponent& c = *e.component;
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  // A highlighted row gets the hover fill and a 3-point accent bar at its left edge.
  if (highlighted) {
    dl.AddRectFilled(r.Min, r.Max, toolkit::to_imu32(pal.hover_bg));
    dl.AddRectFilled(r.Min, ImVec2(r.Min.x + 3.0f, r.Max.y), toolkit::to_imu32(pal.accent));
  }
  // No separator under the last row, so it does not double the frame's own outline.
  if (!last) {
    dl.AddLine(ImVec2(r.Min.x + 12.0f, r.Max.y), ImVec2(r.Max.x - 12.0f, r.Max.y),
               toolkit::to_imu32(pal.border), 0.6f);
  }
  const toolkit::LabelStyle name_style{12.5f, pal.text};
  const float name_h = toolkit::label_size(name_style, c.name).y;
  const float name_centre = r.Min.y + 13.0f;
  toolkit::add_label_text(dl, ImVec2(r.Min.x + 14.0f, name_centre - name_h * 0.5f), name_style,
                          c.name);
  // The second line shows the maker and the entry's description when it has one, else "Audio
  // Unit".
  const std::string second = e.description
                                 ? fmt::format("{} · {}", c.manufacturer_name, *e.description)
                                 : fmt::format("{} · Audio Unit", c.manufacturer_name);
  const toolkit::LabelStyle second_style{10.5f, pal.text_muted};
  const float second_centre = r.Max.y - 11.5f;
  toolkit::add_label_text(
      dl,
      ImVec2(r.Min.x + 14.0f, second_centre - toolkit::label_size(second_style, second).y * 0.5f),
      second_style, second);

  // The add button: a picture only, the whole row takes the click.
  const ImVec2 add_centre(r.Max.x - 42.0f, (r.Min.y + r.Max.y) * 0.5f);
  const ImRect add(ImVec2(add_centre.x - kAddWidth * 0.5f, add_centre.y - kAddHeight * 0.5f),
                   ImVec2(add_centre.x + kAddWidth * 0.5f, add_centre.y + kAddHeight * 0.5f));
  const toolkit::Color32 white{255, 255, 255, 255};
  dl.AddRectFilled(add.Min, add.Max, toolkit::to_imu32(highlighted ? pal.accent : pal.surface),
                   4.0f);
  dl.AddRect(add.Min, add.Max, toolkit::to_imu32(highlighted ? pal.accent : pal.border), 4.0f, 0,
             1.0f);
  const toolkit::LabelStyle add_style{10.5f, highlighted ? white : pal.text_dim};
  const std::string_view add_text = toolkit::tr(f.ctx.language, kAddButton);
  const ImVec2 add_size = toolkit::label_size(add_style, add_text);
  toolkit::add_label_text(
      dl, ImVec2(add_centre.x - add_size.x * 0.5f, add_centre.y - add_size.y * 0.5f), add_style,
      add_text);

  // The category tag sits on the name line and the loaded mark on the second line, each
  // right-aligned 10 points left of the add button.
  const toolkit::LabelStyle label_style{8.5f, pal.text_muted, false,
                                        toolkit::FontFamily::Monospace};
  const ImVec2 label_size = toolkit::label_size(label_style, e.category);
  toolkit::add_label_text(
      dl, ImVec2(add.Min.x - 10.0f - label_size.x, name_centre - label_size.y * 0.5f), label_style,
      e.category);
  if (loaded) {
    const toolkit::LabelStyle loaded_style{9.5f, pal.success};
    const std::string_view mark = toolkit::tr(f.ctx.language, kLoadedMark);
    const ImVec2 mark_size = toolkit::label_size(loaded_style, mark);
    toolkit::add_label_text(
        dl, ImVec2(add.Min.x - 10.0f - mark_size.x, second_centre - mark_size.y * 0.5f),
        loaded_style, mark);
  }
}

void plugin_list_rows(BrowserFrame& f, const std::vector<plugins::PluginListEntry>& entries,
                      const LoadedSet& loaded, const PluginCounts& counts) {
  AudioUnitBrowserModal& w = f.window;
  if (entries.empty()) {
    vertical_space(36.0f);
    // Tells apart a third-party filter over a catalogue with no third-party plugins from a filter
    // that simply matches nothing.
    const bool no_third_party = w.source_filter == 1 && counts.third_party == 0;
    const std::string_view text =
        toolkit::tr(f.ctx.language, no_third_party ? kNoThirdParty : kNoMatch);
    const toolkit::LabelStyle style{11.5f, f.ctx.palette.text_muted};
    centre_next(toolkit::label_size(style, text).x);
    toolkit::record_widget_rect("empty_message", toolkit::label(text, style));
    return;
  }
  // Keeps the invisible button's width above zero, since Dear ImGui asserts on a zero-sized
  // button.
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const plugins::PluginListEntry& e = entries[i];
    const plugins::AuComponent& c = *e.component;
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::PushID(static_cast<int>(i));
    const bool clicked = ImGui::InvisibleButton("##plugin_row", ImVec2(width, kRowHeight));
    ImGui::PopID();
    const ImRect rect(pos, ImVec2(pos.x + width, pos.y + kRowHeight));
    toolkit::record_widget_rect("plugin_row:" + std::to_string(i), rect);
    const bool hovered = ImGui::IsItemHovered();
    // Hovering moves the shared highlight, so a later arrow press steps from the row under the
    // mouse.
    if (hovered) {
      // The mouse and the arrow keys move one highlight.
      w.selected_row = i;
    }
    const bool highlighted = hovered || w.selected_row == i;
    // Scrolls only on frames with an arrow press, so it does not fight the mouse wheel.
    if (w.selected_row == i && (f.down || f.up)) {
      ImGui::SetScrollHereY();
    }
    paint_row(f, e, rect, highlighted, i + 1 == entries.size(),
              loaded.contains({c.component_subtype, c.component_manufacturer}));
    if (hovered) {
      const std::string tip = fmt::format("{} ({})\nAU ID: {}\n{}", c.name, c.manufacturer_name,
                                          plugins::component_id_string(c),
                                          toolkit::tr(f.ctx.language, kRowTooltipLast));
      ImGui::SetTooltip("%s", tip.c_str());
    }
    // Only the first pick of the frame counts, so an Enter pick made earlier is kept.
    if (clicked && !f.report.plugin_pick) {
      pick(f, c);
    }
  }
}

// Rebuilds the entries from the catalogue and the filters every frame, moves the highlight, then
// draws the rows in a framed child sized to its content.
void show_plugin_list(BrowserFrame& f, std::span<const plugins::AuComponent> catalogue,
                      const PluginCounts& counts, float list_height) {
  AudioUnitBrowserModal& w = f.window;
  const std::vector<plugins::PluginListEntry> entries =
      plugin_list_entries(catalogue, w, f.ctx.language);
  if (entries.empty()) {
    w.selected_row = 0;
  } else {
    // The list can shrink between frames, so the highlight is clamped first and then stepped by
    // one. Example: 5 entries with row 7 selected becomes 4, and Down keeps it at 4.
    w.selected_row = std::min<std::uint64_t>(w.selected_row, entries.size() - 1);
    if (f.down) {
      w.selected_row = std::min<std::uint64_t>(w.selected_row + 1, entries.size() - 1);
    } else if (f.up && w.selected_row > 0) {
      --w.selected_row;
    }
    // Enter picks before the rows draw, so it applies to the highlight as just moved.
    if (f.enter) {
      pick(f, *entries[w.selected_row].component);
    }
  }
  const LoadedSet loaded = loaded_set(f.ctx, w.target);
  const toolkit::ThemePalette& pal = f.ctx.palette;
  toolkit::FrameScope frame(toolkit::FrameSpec{
      .fill = pal.bg,
      .stroke_width = 1.0f,
      .stroke = pal.border,
      .rounding = 6.0f,
      .margins = toolkit::FrameMargins{0.0f, 0.0f, 2.0f, 2.0f},
  });
  const float width = ImGui::GetContentRegionAvail().x;
  const float content = static_cast<float>(entries.size()) * kRowHeight;
  // The list shrinks to fit short content. Example: 3 rows give 120 points against a list_height
  // of 400. An empty list keeps the full height for its message.
  const float height = entries.empty() ? list_height : std::min(content, list_height);
  // No padding and a clear child background, so the rows reach the frame's edges and its fill
  // shows through.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
  ImGui::BeginChild("##plugin_list", ImVec2(width, height), false);
  // Rows touch: each is its full 40 points, the separators between them.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
  plugin_list_rows(f, entries, loaded, counts);
  ImGui::PopStyleVar();
  ImGui::EndChild();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  // end() closes the frame and gives back its rectangle.
  toolkit::record_widget_rect("plugin_list", frame.end());
}

// ---- footer
// -------------------------------------------------------------------------------------------

void show_plugin_browser_footer(BrowserFrame& f) {
  // Draws one line: the target label, the open-UI checkbox after it, and the key hint at the right
  // edge.
  const ToolWindowContext& ctx = f.ctx;
  const toolkit::ThemePalette& pal = ctx.palette;
  AudioUnitBrowserModal& w = f.window;
  std::string target(toolkit::tr(ctx.language, kMasterTarget));
  if (w.target.on_track) {
    const model::Track* t = ctx.project.find_track(w.target.track_id);
    target = format_target_track(ctx.language,
                                 t != nullptr ? std::string_view(t->name) : kTrackFallback);
  }
  const float height = ImGui::GetFrameHeight();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const toolkit::LabelStyle target_style{10.5f, pal.text_dim};
  const ImVec2 target_size = toolkit::label_size(target_style, target);
  // Centres the label vertically within one frame height so it lines up with the checkbox.
  ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + (height - target_size.y) * 0.5f));
  toolkit::record_widget_rect("target_line", toolkit::label(target, target_style));
  ImGui::SetCursorScreenPos(
      ImVec2(start.x + target_size.x + ImGui::GetStyle().ItemSpacing.x + 8.0f, start.y));
  // The "###open_ui" suffix keeps the checkbox's ID the same in every language.
  const std::string checkbox =
      std::string(toolkit::tr(ctx.language, kOpenUiCheckbox)) + "###open_ui";
  ImGui::Checkbox(checkbox.c_str(), &w.open_ui_on_add);
  toolkit::record_widget_rect("open_ui_checkbox",
                              ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
  const float after = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
  const toolkit::LabelStyle hint_style{9.0f, pal.text_muted};
  const std::string_view hint = toolkit::tr(ctx.language, kKeyHint);
  const ImVec2 hint_size = toolkit::label_size(hint_style, hint);
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  // Right-aligns the hint but never lets it start before the checkbox ends; on a narrow window it
  // runs past the right edge instead.
  ImGui::SetCursorScreenPos(
      ImVec2(std::max(after, right - hint_size.x), start.y + (height - hint_size.y) * 0.5f));
  toolkit::label(hint, hint_style);
}

}  // namespace

// ---- pure
// ----------------------------------------------------------------------------------------------

PluginCounts plugin_counts(std::span<const plugins::AuComponent> catalogue) {
  // Counts every component whose manufacturer code is not Apple's as third-party and the rest as
  // platform; an empty catalogue gives all zeros.
  PluginCounts c;
  c.total = catalogue.size();
  c.third_party =
      static_cast<std::size_t>(std::ranges::count_if(catalogue, [](const plugins::AuComponent& a) {
        return a.component_manufacturer != plugins::kAppleManufacturer;
      }));
  c.platform = c.total - c.third_party;
  return c;
}

// Filters through plugins::list_plugins, then orders the entries by tier and name.
std::vector<plugins::PluginListEntry> plugin_list_entries(
    std::span<const plugins::AuComponent> catalogue, const AudioUnitBrowserModal& window,
    toolkit::Language language) {
  plugins::PluginFilter filter;
  filter.source = window.source_filter;
  filter.kind = window.purpose_filter;
  // The query is trimmed of Unicode spaces and lower-cased before matching.
  filter.query = plugins::lower_case_text(model::trim_unicode_space(window.search));
  filter.language = static_cast<std::uint8_t>(language);
  std::vector<plugins::PluginListEntry> entries = plugins::list_plugins(catalogue, filter);
  // Names are lower-cased once up front, not inside the comparator on every comparison.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    keys.emplace_back(plugins::lower_case_text(entries[i].component->name), i);
  }
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  // A lower tier comes first, then the name. Example: tier 0 "Zeta" precedes tier 1 "Alpha". The
  // sort is stable, so equal keys keep list_plugins' order.
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
    if (entries[a].tier != entries[b].tier) {
      return entries[a].tier < entries[b].tier;
    }
    // Byte by byte, as unsigned bytes; a prefix comes first.
    return keys[a].first < keys[b].first;
  });
  std::vector<plugins::PluginListEntry> sorted;
  sorted.reserve(entries.size());
  for (std::size_t i : order) {
    sorted.push_back(entries[i]);
  }
  return sorted;
}

std::string format_target_track(toolkit::Language language, std::string_view track_name) {
  // The template is ours; the name is outside text and only ever a value.
  return toolkit::tr_format(language, kTargetTrack, track_name);
}

// ---- the window
// ----------------------------------------------------------------------------------------

ToolWindowReport show_tool_window_content(AudioUnitBrowserModal& window,
                                          const ToolWindowContext& ctx) {
  // The key flags are filled before any part draws.
  BrowserFrame f{ctx, window, {}, false, false, false};
  f.down = key_pressed(ctx.input, toolkit::keys::kDown);
  f.up = key_pressed(ctx.input, toolkit::keys::kUp);
  f.enter = key_pressed(ctx.input, toolkit::keys::kReturn);
  // Escape only marks the report; the content is still drawn this frame.
  if (key_pressed(ctx.input, toolkit::keys::kEscape)) {
    f.report.close = true;
  }

  show_plugin_search_bar(f);
  vertical_space(6.0f);
  // A missing catalogue becomes an empty span, so the counts read zero.
  const std::span<const plugins::AuComponent> catalogue =
      ctx.plugin_list ? std::span<const plugins::AuComponent>(*ctx.plugin_list)
                      : std::span<const plugins::AuComponent>();
  const PluginCounts counts = plugin_counts(catalogue);
  show_plugin_category_chips(f, counts);
  vertical_space(6.0f);
  ImGui::Separator();

  // What the footer below the list needs.
  const float list_height = std::max(ImGui::GetContentRegionAvail().y - 36.0f, 260.0f);
  // A running scan takes precedence over the list; with neither a scan nor a catalogue, nothing is
  // drawn between the separator and the footer.
  if (ctx.plugin_scan_running) {
    show_plugin_scan_status(f);
  } else if (ctx.plugin_list) {
    show_plugin_list(f, catalogue, counts, list_height);
  }
  vertical_space(6.0f);
  show_plugin_browser_footer(f);
  return f.report;
}

std::vector<toolkit::LocalText> plugin_browser_texts() {
  // Collects the characters drawn the same way in every language, such as chip names, the ×, the
  // brackets and the middle dot, so the atlas includes them; every slot holds the same string.
  constexpr LocalText kInvariant{
      "EQ Dynamics Reverb Voice/FX × Apple () · Audio Unit AU ID: Track",
      "EQ Dynamics Reverb Voice/FX × Apple () · Audio Unit AU ID: Track",
      "EQ Dynamics Reverb Voice/FX × Apple () · Audio Unit AU ID: Track",
      "EQ Dynamics Reverb Voice/FX × Apple () · Audio Unit AU ID: Track",
      "EQ Dynamics Reverb Voice/FX × Apple () · Audio Unit AU ID: Track"};
  return {kSearchHint,       kClearTooltip,   kRescan,       kRescanTooltip, kSourceAll,
          kSourceThirdParty, kPurposeAll,     kScanningLine, kAddButton,     kLoadedMark,
          kRowTooltipLast,   kOpenUiCheckbox, kKeyHint,      kMasterTarget,  kTargetTrack,
          kNoThirdParty,     kNoMatch,        kInvariant};
}

}  // namespace vorlane::ui::tools
