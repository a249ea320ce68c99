/*
 * Draws the marker editor and the export-by-markers window as ImGui content, and fills a
 * ToolWindowReport that the shell acts on after the frame. The editor edits the window's name in
 * place. Enter or Save becomes apply, Jump becomes a seek request, and Delete becomes a deletion
 * request that also closes the window; any frame that closes drops apply. The export window edits
 * the window's format and intro flag in place, rebuilds the segment preview from the project on
 * every frame, and ties its export button to the preview having at least one segment. The pure
 * text helpers turn frames into times and segments into the file-name lines shown in that preview.
 */
#include "ui/tools/marker_windows.hpp"

#include <fmt/format.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "media/export_names.hpp"
#include "ui/toolkit/keycodes.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/local_format.hpp"
#include "ui/toolkit/time_format.hpp"
#include "ui/tools/tool_window_items.hpp"
#include "ui/tools/tool_window_rows.hpp"

namespace vorlane::ui::tools {
namespace {

using toolkit::LocalText;

// Each LocalText holds one string per language, and tr or tr_format picks one by the active
// language; marker_window_texts gathers every table here for the font atlas.
constexpr LocalText kPositionWord{"Vị trí", "Position", "位置", "位置", "위치"};
constexpr LocalText kNameCaption{"Tên Marker", "Marker Name", "マーカー名", "标记名称",
                                 "마커 이름"};
constexpr LocalText kNameHint{"VD: Intro, Đoạn 1, Outro…", "e.g. Intro, Verse 1, Outro…",
                              "例: イントロ、セクション1、アウトロ…", "例如：开场、第 1 段、结尾…",
                              "예: 인트로, 구간 1, 아웃트로…"};
constexpr LocalText kSaveButton{"Lưu tên", "Save", "保存", "保存名称", "저장"};
constexpr LocalText kJumpButton{"Nhảy tới vị trí này", "Jump to Position", "この位置へ移動",
                                "跳转到此处", "이 위치로 이동"};
constexpr LocalText kDeleteButton{"Xóa Marker", "Delete Marker", "マーカー削除", "删除标记",
                                  "마커 삭제"};
constexpr LocalText kFormatHeading{"ĐỊNH DẠNG XUẤT", "EXPORT FORMAT", "書き出し形式", "导出格式",
                                   "내보내기 형식"};
constexpr LocalText kIntroCheckbox{"Bao gồm đoạn trước Marker đầu tiên (00:00 → Marker 1)",
                                   "Include audio before first marker (00:00 → Marker 1)",
                                   "最初のマーカー以前を含める (00:00 → マーカー 1)",
                                   "包含首个标记之前的内容 (00:00 → 标记 1)",
                                   "첫 번째 마커 이전 구간 포함 (00:00 → 마커 1)"};
// The single {} is filled with the segment count by export_count_text through tr_format.
constexpr LocalText kCountLabel{"SẼ XUẤT {} FILE RIÊNG BIỆT:", "WILL EXPORT {} SEPARATE FILES:",
                                "{} 個の個別ファイルに書き出します:", "将导出 {} 个独立音频文件：",
                                "총 {}개의 개별 파일로 내보냅니다:"};
constexpr LocalText kExportButton{"Chọn thư mục & Xuất tất cả…", "Choose Folder & Export All…",
                                  "保存先を選んで一括書き出し…", "选择文件夹并全部导出…",
                                  "폴더 선택 및 모두 내보내기…"};

// Fixed width of the name input, in points; the caption to its left keeps its own measured width,
// so the whole row grows with the caption's length in each language.
constexpr float kNameFieldWidth = 240.0f;
// Height cap of the segment list; a longer list scrolls inside its child window, and the list is
// widened by one scrollbar so the widest line is not covered.
constexpr float kSegmentListMaxHeight = 130.0f;

// Frames to seconds, with a sample rate of 0 read as 1 so the division is never by zero; e.g.
// 96000 frames at 48000 Hz give 2.0 s, while at rate 0 they give 96000 s.
double seconds_of(std::uint64_t frames, std::uint32_t sample_rate) {
  return static_cast<double>(frames) / static_cast<double>(std::max<std::uint32_t>(sample_rate, 1));
}

// ---- marker editor -----------------------------------------------------------------

/// The name row; gives whether Enter ended the edit (Enter saves).
bool show_marker_name_row(EditMarkerModal& window, const ToolWindowContext& ctx) {
  const toolkit::LabelStyle caption{toolkit::kTextBody.size, ctx.palette.text_dim};
  const std::string_view text = toolkit::tr(ctx.language, kNameCaption);
  const float height = ImGui::GetFrameHeight();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const ImVec2 caption_size = toolkit::label_size(caption, text);
  // The caption is moved down by half the gap between the frame height and its own height, so it
  // sits centred beside the input; e.g. a 20-point frame and 14-point text move it 3 points down.
  ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + (height - caption_size.y) * 0.5f));
  toolkit::label(text, caption);
  // The field starts after the caption plus one item spacing, back on the row's original top, so
  // the caption and the field share one line without SameLine.
  const float field_x = start.x + caption_size.x + ImGui::GetStyle().ItemSpacing.x;
  ImGui::SetCursorScreenPos(ImVec2(field_x, start.y));
  ImGui::SetNextItemWidth(kNameFieldWidth);
  const std::string hint(toolkit::tr(ctx.language, kNameHint));
  // The input writes into window.name as it changes; Save only sets apply, so the shell reads the
  // edited name from the window itself after the frame.
  ImGui::InputTextWithHint("##marker_name", hint.c_str(), &window.name);
  toolkit::record_widget_rect("marker_name",
                              ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
  // ImGui ends a single-line edit on Enter; keypad Enter counts too.
  return ImGui::IsItemDeactivated() && key_pressed(ctx.input, toolkit::keys::kReturn);
}

// Three buttons on one row, each writing its own field of the report, so in principle several can
// be set in one frame; show_edit_marker_window later drops apply whenever close is set.
void show_marker_actions(const EditMarkerModal& window, const ToolWindowContext& ctx,
                         ToolWindowReport& report) {
  const toolkit::ThemePalette& pal = ctx.palette;
  if (text_button(toolkit::tr(ctx.language, kSaveButton), "save", pal.text)) {
    report.apply = true;
  }
  ImGui::SameLine();
  if (text_button(toolkit::tr(ctx.language, kJumpButton), "jump", pal.text)) {
    // Jump only asks for a seek to the marker's frame; it does not close the window.
    report.seek_frame = window.frame;
  }
  ImGui::SameLine();
  if (text_button(toolkit::tr(ctx.language, kDeleteButton), "delete", pal.danger)) {
    // The marker may be gone already: the shell reports the deletion anyway.
    report.delete_marker = window.marker_id;
    report.close = true;
  }
}

// ---- export by markers ---------------------------------------------------------------

struct FormatChoice {
  std::string_view label;
  media::ExportFormat format;
};

// Selection is decided by comparing formats rather than by storing an index, so a format set from
// elsewhere still highlights the choice that matches it.
bool format_selected(const media::ExportFormat& current, const media::ExportFormat& choice) {
  return same_export_format(current, choice);
}

void show_export_format_row(ExportByMarkersModal& window, const ToolWindowContext& ctx) {
  // A WAV 32-bit float format (not offered here) selects none of them.
  const FormatChoice choices[] = {
      {"WAV 24-bit", media::ExportWav{media::WavSampleType::Int24}},
      {"WAV 16-bit", media::ExportWav{media::WavSampleType::Int16Dithered}},
      {"FLAC 24-bit", media::ExportFlac{}},
  };
  const toolkit::LabelStyle style{toolkit::kTextBody.size, ctx.palette.text};
  // The choices sit on one row, and the index doubles as each selectable's id inside the "format"
  // group.
  for (std::size_t i = 0; i < std::size(choices); ++i) {
    if (i > 0) {
      ImGui::SameLine();
    }
    const bool selected = format_selected(window.format, choices[i].format);
    if (selectable_text("format", static_cast<int>(i), choices[i].label, selected, style, false)) {
      // A click copies the whole format value, replacing whatever the previous format carried.
      window.format = choices[i].format;
    }
  }
}

// A child window just tall enough for all the lines, up to kSegmentListMaxHeight, and as wide as
// the widest line.
void show_export_segment_list(const std::vector<std::string>& lines, const ToolWindowContext& ctx) {
  if (lines.empty()) {
    // With no segments nothing is drawn, so no empty box appears under the count line.
    return;
  }
  const toolkit::LabelStyle style{toolkit::kTextSmall.size, ctx.palette.text};
  float width = 0.0f;
  float line_height = 0.0f;
  for (const std::string& line : lines) {
    const ImVec2 size = toolkit::label_size(style, line);
    width = std::max(width, size.x);
    line_height = std::max(line_height, size.y);
  }
  const ImGuiStyle& st = ImGui::GetStyle();
  const float n = static_cast<float>(lines.size());
  // Spacing is counted only between lines; e.g. 10 lines of 14 points with 4-point spacing give
  // 140 + 36 = 176, which is capped to 130 and then scrolls.
  const float content = n * line_height + (n - 1.0f) * st.ItemSpacing.y;
  const float height = std::min(content, kSegmentListMaxHeight);
  if (content > height) {
    // Only a capped list gets a scrollbar, and the scrollbar takes its space inside the child, so
    // its width is added to keep the widest line unclipped.
    width += st.ScrollbarSize;
  }
  ImGui::BeginChild("##segments", ImVec2(width, height), false);
  for (const std::string& line : lines) {
    toolkit::label(line, style);
  }
  ImGui::EndChild();
  // After EndChild the last item is the child itself, so this records the rectangle of the whole
  // list.
  toolkit::record_widget_rect("segment_list",
                              ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
}

}  // namespace

// ---- pure --------------------------------------------------------------------------------

std::string marker_time_text(std::uint64_t frame, std::uint32_t sample_rate) {
  // Goes through seconds_of, so a sample rate of 0 is read as 1 here too.
  return toolkit::format_min_sec(seconds_of(frame, sample_rate), 3, 2);
}

std::string segment_line_text(std::size_t number, const model::ExportSegment& segment,
                              const media::ExportFormat& format, std::uint32_t sample_rate) {
  // The name is built with the same media helpers that name the exported files: the caller's
  // number, a stem from sanitize_file_stem over the segment's name and "Segment", and the
  // extension of the chosen format.
  const std::string file =
      media::numbered_file_name(number, media::sanitize_file_stem(segment.name, "Segment"),
                                media::export_format_extension(format));
  // A segment whose end is not after its start gets length 0, instead of the unsigned subtraction
  // wrapping to a huge number.
  const std::uint64_t length = segment.end > segment.start ? segment.end - segment.start : 0;
  // E.g. start 48000 and end 144000 at 48000 Hz give the two times and a length of "2.00s".
  return fmt::format("{}  ({} → {}, {:.2f}s)", file, marker_time_text(segment.start, sample_rate),
                     marker_time_text(segment.end, sample_rate), seconds_of(length, sample_rate));
}

std::vector<std::string> export_preview_lines(const model::Timeline& project,
                                              const ExportByMarkersModal& window) {
  // The segments are recomputed from the project on each call with the window's intro flag, so the
  // count, the list and the button all follow the current markers.
  const std::vector<model::ExportSegment> segments =
      model::split_segments_by_markers(project, window.include_before_first_marker);
  std::vector<std::string> lines;
  lines.reserve(segments.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    // Numbering starts at 1 and follows segment order.
    lines.push_back(segment_line_text(i + 1, segments[i], window.format, project.sample_rate));
  }
  return lines;
}

std::string export_count_text(toolkit::Language language, std::size_t count) {
  return toolkit::tr_format(language, kCountLabel, count);
}

// ---- the windows ---------------------------------------------------------------------------

ToolWindowReport show_edit_marker_window(EditMarkerModal& window, const ToolWindowContext& ctx) {
  ToolWindowReport report;
  // With the name field focused the shell's shortcuts are off, Escape among
  // them: the editor closes on it by itself.
  if (key_pressed(ctx.input, toolkit::keys::kEscape)) {
    report.close = true;
  }
  // Uses the project's current sample rate, not a rate stored in the window.
  const std::string position = fmt::format("{}: {}", toolkit::tr(ctx.language, kPositionWord),
                                           marker_time_text(window.frame, ctx.project.sample_rate));
  toolkit::label(position, toolkit::LabelStyle{11.0f, ctx.palette.text_muted});
  // Enter applies only when Escape has not already closed the window in this frame.
  if (show_marker_name_row(window, ctx) && !report.close) {
    report.apply = true;
  }
  vertical_space(10.0f);
  show_marker_actions(window, ctx, report);
  // Delete and Escape both set close; clearing apply here means a closing frame never also
  // renames, even when Save was clicked in that same frame.
  if (report.close) {
    report.apply = false;
  }
  return report;
}

ToolWindowReport show_export_by_markers_window(ExportByMarkersModal& window,
                                               const ToolWindowContext& ctx) {
  const toolkit::ThemePalette& pal = ctx.palette;
  toolkit::label(toolkit::tr(ctx.language, kFormatHeading),
                 toolkit::LabelStyle{9.5f, pal.text_muted});
  vertical_space(3.0f);
  show_export_format_row(window, ctx);
  // With the "###intro" suffix, ImGui builds the checkbox's id from "intro" alone, so the id and
  // its state stay the same in every language.
  const std::string intro = std::string(toolkit::tr(ctx.language, kIntroCheckbox)) + "###intro";
  ImGui::Checkbox(intro.c_str(), &window.include_before_first_marker);
  toolkit::record_widget_rect("intro_checkbox",
                              ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
  vertical_space(6.0f);

  // Every frame: the preview follows marker edits made while it is open.
  const std::vector<std::string> lines = export_preview_lines(ctx.project, window);
  toolkit::label(export_count_text(ctx.language, lines.size()),
                 toolkit::LabelStyle{9.5f, pal.text_muted});
  show_export_segment_list(lines, ctx);

  vertical_space(8.0f);
  ToolWindowReport report;
  // !lines.empty() is passed to the button, tying apply to the preview having at least one segment
  // to write.
  report.apply =
      text_button(toolkit::tr(ctx.language, kExportButton), "export", pal.text, !lines.empty());
  return report;
}

// The overloads forward to the named functions, so a caller can pick the content by the window
// state's type.
ToolWindowReport show_tool_window_content(EditMarkerModal& window, const ToolWindowContext& ctx) {
  return show_edit_marker_window(window, ctx);
}

ToolWindowReport show_tool_window_content(ExportByMarkersModal& window,
                                          const ToolWindowContext& ctx) {
  return show_export_by_markers_window(window, ctx);
}

std::vector<toolkit::LocalText> marker_window_texts() {
  // A text that is the same in every language and gathers the fixed format labels, the arrow, the
  // stem and the extensions, so the atlas gets their glyphs whichever language is active.
  constexpr LocalText kInvariant{"WAV 24-bit WAV 16-bit FLAC 24-bit → Segment_ .flac .wav .m4a",
                                 "WAV 24-bit WAV 16-bit FLAC 24-bit → Segment_ .flac .wav .m4a",
                                 "WAV 24-bit WAV 16-bit FLAC 24-bit → Segment_ .flac .wav .m4a",
                                 "WAV 24-bit WAV 16-bit FLAC 24-bit → Segment_ .flac .wav .m4a",
                                 "WAV 24-bit WAV 16-bit FLAC 24-bit → Segment_ .flac .wav .m4a"};
  // Every table used in these windows, plus kInvariant; a text added to the windows reaches the
  // atlas only once it is listed here.
  return {kPositionWord,  kNameCaption,   kNameHint,   kSaveButton,   kJumpButton, kDeleteButton,
          kFormatHeading, kIntroCheckbox, kCountLabel, kExportButton, kInvariant};
}

}  // namespace vorlane::ui::tools
