/*
 * Draws the amplify, peak normalize, loudness normalize and truncate silence windows and formats
 * their measurement lines. Amplify and peak are a single value row and a button through
 * show_rows_then_action. The loudness and silence windows keep a `measuring` flag across frames:
 * while it is set and the context holds no result, the report asks the shell for one, and once
 * ctx.loudness or ctx.silence_levels is present the window takes it and clears the flag. The row
 * tables are handed out for caption layout, and every text is listed for the font atlas.
 */
#include "ui/tools/level_tool_windows.hpp"

#include <fmt/format.h>

#include <array>

#include "media/silence_truncation.hpp"
#include "ui/toolkit/frame_scope.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/local_format.hpp"

namespace vorlane::ui::tools {
namespace {

using toolkit::LocalText;

// ---- amplify and peak normalize ----------------------------------------------------

constexpr ValueRowSpec kGainRow{
    {"Gain", "Gain", "ゲイン", "增益", "게인"}, -36.0f, 24.0f, 0.0f, 200.0f, "{:+.1f} dB"};
// The peak target never goes above 0 dBFS.
constexpr ValueRowSpec kPeakRow{
    {"Peak", "Peak", "ピーク", "峰值", "피크"}, -24.0f, 0.0f, -1.0f, 195.0f, "{:.1f} dBFS"};

constexpr LocalText kApplyAmplify{"Áp dụng Amplify", "Apply Amplify", "増幅を適用", "应用增益放大",
                                  "증폭 적용"};
constexpr LocalText kApplyPeak{"Áp dụng Peak Normalize", "Apply Peak Normalize",
                               "ピーク正規化を適用", "应用峰值标准化", "피크 노멀라이즈 적용"};

// ---- loudness normalize -------------------------------------------------------------

constexpr LocalText kTargetCaption{"Mục tiêu ", "Target   ", "目標値   ", "目标响度 ", "목표치   "};
// Captions within each group are padded with spaces to one column width per language.
constexpr LocalText kMaxPeakCaption{"Trần Peak", "Max Peak ", "ピーク上限", "峰值上限 ",
                                    "피크 상한"};
constexpr std::array<ValueRowSpec, 2> kLoudnessRows{{
    {kTargetCaption, -30.0f, -6.0f, -14.0f, 165.0f, "{:.1f} LUFS"},
    {kMaxPeakCaption, -3.0f, -0.1f, -1.0f, 165.0f, "{:.1f} dB"},
}};

constexpr LocalText kPresetCaption{"Preset", "Preset", "プリセット", "预设", "프리셋"};

struct LoudnessPreset {
  std::string_view label;
  float target_lufs;
  float max_peak_db;
};
// Button order is the index show_button_row returns; all three presets share a −1 dB peak ceiling.
constexpr std::array<LoudnessPreset, 3> kLoudnessPresets{{
    {"YouTube (-14)", -14.0f, -1.0f},
    {"Podcast (-16)", -16.0f, -1.0f},
    {"EBU (-23)", -23.0f, -1.0f},
}};
// Derived from kLoudnessPresets, so button i always sets preset i.
constexpr std::array<std::string_view, 3> kLoudnessPresetLabels{
    kLoudnessPresets[0].label, kLoudnessPresets[1].label, kLoudnessPresets[2].label};

// Filled with the loudness first, then the peak.
constexpr LocalText kMeasuredText{
    "Hiện tại: {:.1f} LUFS  ·  Peak: {:.1f} dBFS",  "Measured: {:.1f} LUFS  ·  Peak: {:.1f} dBFS",
    "現在値: {:.1f} LUFS  ·  ピーク: {:.1f} dBFS",  "当前测得：{:.1f} LUFS  ·  峰值：{:.1f} dBFS",
    "현재 측정: {:.1f} LUFS  ·  피크: {:.1f} dBFS",
};
constexpr LocalText kApplyLoudness{"Áp dụng Loudness Normalize", "Apply Loudness Normalize",
                                   "ラウドネス正規化を適用", "应用响度标准化",
                                   "라우드니스 노멀라이즈 적용"};

// ---- truncate silence -----------------------------------------------------------------

constexpr LocalText kThresholdCaption{"Ngưỡng ồn  ", "Threshold  ", "しきい値   ", "静音阈值   ",
                                      "임계값     "};
constexpr LocalText kMinSilenceCaption{"Tối thiểu  ", "Min Silence", "最小無音長 ", "最短静音   ",
                                       "최소 무음  "};
constexpr LocalText kKeepGapCaption{"Giữ lại    ", "Keep Gap   ", "残す長さ   ", "保留间隙   ",
                                    "유지 간격  "};
constexpr std::array<ValueRowSpec, 3> kSilenceRows{{
    {kThresholdCaption, -60.0f, -15.0f, -35.0f, 160.0f, "{:.0f} dB"},
    {kMinSilenceCaption, 0.15f, 3.0f, 0.45f, 160.0f, "{:.2f} s"},
    {kKeepGapCaption, 0.0f, 1.0f, 0.15f, 160.0f, "{:.2f} s"},
}};

// Filled with the gap count, the seconds removed, then the length before and after.
constexpr LocalText kPreviewText{
    "Phát hiện {} khoảng lặng  ·  Tiết kiệm {:.2f}s ({:.1f}s → {:.1f}s)",
    "Detected {} silent gaps  ·  Saves {:.2f}s ({:.1f}s → {:.1f}s)",
    "無音区間 {} 箇所検出  ·  {:.2f}秒短縮 ({:.1f}s → {:.1f}s)",
    "检测到 {} 处静音  ·  节省 {:.2f}s ({:.1f}s → {:.1f}s)",
    "무음 구간 {}개 감지  ·  {:.2f}초 단축 ({:.1f}s → {:.1f}s)",
};
// While a measurement runs off the UI thread, in place of its line.
constexpr LocalText kMeasuringText{"Đang đo…", "Measuring…", "測定中…", "正在测量…", "측정 중…"};

// Text of the truncate window's action button.
constexpr LocalText kTruncate{"Cắt gọn khoảng lặng", "Truncate Silence", "無音区間を短縮",
                              "裁剪静音片段", "무음 구간 자르기"};

/// A label in the framed info box (as wide as its content when `width` is 0).
void info_box(const toolkit::ThemePalette& palette, std::string_view text,
              const toolkit::LabelStyle& style, float width = 0.0f) {
  // The label is drawn while `box` is alive, inside the frame it sets up.
  toolkit::FrameScope box(info_box_frame(palette), width);
  toolkit::label(text, style);
}

// The preview line with every number at the most digits it shows in
// practice (gaps and seconds of a range of up to a day).
constexpr media::SilenceReport kWidestPreview{99999, 99999.9, 99999.9, 99999.99};

}  // namespace

std::string loudness_measurement_text(toolkit::Language language, float lufs, float peak_dbfs) {
  // tr_format picks the format of `language` and fills in both numbers.
  return toolkit::tr_format(language, kMeasuredText, lufs, peak_dbfs);
}

std::string silence_preview_text(toolkit::Language language, const media::SilenceReport& preview) {
  // Fields go in the order of kPreviewText's four placeholders.
  return toolkit::tr_format(language, kPreviewText, preview.cuts, preview.removed_s,
                            preview.before_s, preview.after_s);
}

ToolWindowReport show_tool_window_content(AmplifySelectionModal& window,
                                          const ToolWindowContext& ctx) {
  // One gain row and its button.
  return show_rows_then_action(ctx, {{window.gain_db, kGainRow}}, kApplyAmplify);
}

ToolWindowReport show_tool_window_content(PeakNormalizeModal& window,
                                          const ToolWindowContext& ctx) {
  // One peak row and its button.
  return show_rows_then_action(ctx, {{window.peak_dbfs, kPeakRow}}, kApplyPeak);
}

ToolWindowReport show_tool_window_content(LoudnessNormalizeModal& window,
                                          const ToolWindowContext& ctx) {
  const toolkit::ThemePalette& pal = ctx.palette;
  bool measure = false;
  // A result in the context is stored and ends the measurement, so no request goes out that frame;
  // without one the measuring line shows and the report asks again.
  if (window.measuring) {
    if (ctx.loudness != nullptr) {
      window.measured = *ctx.loudness;
      window.measuring = false;
    } else {
      measure = true;
      info_box(pal, toolkit::tr(ctx.language, kMeasuringText),
               toolkit::LabelStyle{11.0f, pal.text_muted});
      vertical_space(6.0f);
    }
  }
  // measured holds the loudness in first and the peak in second; it shows from the frame the
  // result arrives in.
  if (window.measured) {
    info_box(
        pal,
        loudness_measurement_text(ctx.language, window.measured->first, window.measured->second),
        toolkit::LabelStyle{11.0f, pal.text});
    vertical_space(6.0f);
  }
  // Before the rows, so that they show a preset's values in the frame of
  // its click.
  const int preset = show_button_row(ctx.language, pal, kPresetCaption, kLoudnessPresetLabels);
  // show_button_row gives −1 when no preset was clicked.
  if (preset >= 0) {
    window.target_lufs = kLoudnessPresets[static_cast<std::size_t>(preset)].target_lufs;
    window.max_peak_db = kLoudnessPresets[static_cast<std::size_t>(preset)].max_peak_db;
  }
  vertical_space(6.0f);
  show_value_row(ctx, window.target_lufs, kLoudnessRows[0], pal.accent);
  show_value_row(ctx, window.max_peak_db, kLoudnessRows[1], pal.text_dim);
  // The report is built from the action button, then carries the measurement request.
  ToolWindowReport report = action_report(show_action_button(ctx.language, kApplyLoudness));
  report.measure_loudness = measure;
  return report;
}

ToolWindowReport show_tool_window_content(TruncateSilenceModal& window,
                                          const ToolWindowContext& ctx) {
  const toolkit::ThemePalette& pal = ctx.palette;
  const toolkit::LabelStyle preview_style{10.5f, pal.text_muted};
  // Each show call comes before the ||, so every row is drawn even after an earlier one changed;
  // written the other way round, short-circuiting would skip rows.
  bool changed = show_value_row(ctx, window.threshold_db, kSilenceRows[0], pal.accent);
  changed = show_value_row(ctx, window.min_silence_s, kSilenceRows[1], pal.accent) || changed;
  changed = show_value_row(ctx, window.keep_gap_s, kSilenceRows[2], pal.text_dim) || changed;
  // The kept gap never exceeds the minimum silence: e.g. min 0.30 s with keep 0.50 s sets keep to
  // 0.30 s.
  if (window.keep_gap_s > window.min_silence_s) {
    window.keep_gap_s = window.min_silence_s;
  }
  // Only when a row moved, never on idle frames (so a project changed
  // behind the window keeps the preview it had). The mix is measured once
  // per project revision; a change of the settings is a scan of its levels.
  if (changed) {
    window.measuring = true;
  }
  // With the levels at hand the preview is computed here, in this frame, and the flag cleared;
  // without them the flag stays set and the report asks for the levels.
  if (window.measuring && ctx.silence_levels != nullptr) {
    window.preview = media::silence_report(
        *ctx.silence_levels,
        media::SilenceParams{window.threshold_db, window.min_silence_s, window.keep_gap_s});
    window.measuring = false;
  }
  vertical_space(6.0f);
  // The action is enabled only by a finished preview that found at least one gap.
  const bool any = !window.measuring && window.preview.cuts > 0;
  // The box, and with it the window, keeps one width whatever the line says.
  const toolkit::FrameMargins& margins = info_box_frame(pal).margins;
  // Measured on the widest preview in the current language, so the box keeps its width as the
  // digits change.
  const float box_width =
      toolkit::label_size(preview_style, silence_preview_text(ctx.language, kWidestPreview)).x +
      margins.left + margins.right;
  if (window.measuring) {
    info_box(pal, toolkit::tr(ctx.language, kMeasuringText), preview_style, box_width);
  } else {
    info_box(pal, silence_preview_text(ctx.language, window.preview),
             toolkit::LabelStyle{10.5f, any ? pal.accent : pal.text_muted}, box_width);
  }
  ToolWindowReport report = action_report(show_action_button(ctx.language, kTruncate, any));
  // The request stays on every frame the preview is still waiting for levels.
  report.measure_silence = window.measuring;
  return report;
}

std::span<const ValueRowSpec> loudness_value_rows() {
  // The loudness rows, for laying out their captions.
  return kLoudnessRows;
}

std::span<const ValueRowSpec> silence_value_rows() {
  // The silence rows, for laying out their captions.
  return kSilenceRows;
}

std::vector<toolkit::LocalText> level_tool_window_texts() {
  // The captions of the two row tables are appended after these fixed texts.
  std::vector<toolkit::LocalText> all{
      kGainRow.caption, kPeakRow.caption, kApplyAmplify, kApplyPeak, kPresetCaption,
      kMeasuredText,    kApplyLoudness,   kPreviewText,  kTruncate,  kMeasuringText};
  for (const ValueRowSpec& r : kLoudnessRows) {
    all.push_back(r.caption);
  }
  for (const ValueRowSpec& r : kSilenceRows) {
    all.push_back(r.caption);
  }
  return all;
}

}  // namespace vorlane::ui::tools
