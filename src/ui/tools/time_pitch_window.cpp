/*
 * Draws the time and pitch tool's content and computes the preview it shows. The modal stores a
 * mode (tempo, pitch or speed) plus a tempo ratio, a semitone offset and a speed ratio. The mode
 * row and the preset buttons or slider of the current mode edit these values directly.
 * time_pitch_scope picks the selection or the whole project and turns its frame count into
 * seconds. time_pitch_summary uses that to build the preview line and to decide whether the Apply
 * button is enabled. The report carries the Apply click.
 */
#include "ui/tools/time_pitch_window.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "model/navigation.hpp"
#include "ui/toolkit/frame_scope.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/tools/tool_window_rows.hpp"

namespace vorlane::ui::tools {
namespace {

using toolkit::LocalText;

// Mode indices stored in TimePitchModal::mode. They also index kApply.
constexpr std::uint8_t kTempo = 0;
constexpr std::uint8_t kPitch = 1;
constexpr std::uint8_t kSpeed = 2;

constexpr LocalText kTempoMode{"Change Tempo", "Change Tempo", "テンポ変更", "变速不变调",
                               "템포 변경"};
constexpr LocalText kPitchMode{"Change Pitch", "Change Pitch", "ピッチ変更", "变调不变速",
                               "음정 변경"};
constexpr LocalText kSpeedMode{"Change Speed", "Change Speed", "再生速度", "变速变调", "속도 변경"};
constexpr LocalText kWholeProject{"Toàn bộ dự án", "Whole Project", "プロジェクト全体", "整个项目",
                                  "전체 프로젝트"};
constexpr LocalText kSelection{"Vùng đang chọn", "Selection", "選択範囲", "当前选区", "선택 영역"};
constexpr LocalText kPresetsCaption{"Nhanh", "Presets", "プリセット", "常用", "프리셋"};
constexpr LocalText kTempoCaption{"Tốc độ ", "Tempo  ", "テンポ ", "速度   ", "템포   "};
constexpr LocalText kSemitonesCaption{"Bán cung", "Semitones", "半音", "半音", "반음"};
constexpr LocalText kPitchCaption{"Cao độ  ", "Pitch   ", "ピッチ  ", "音高    ", "피치    "};
constexpr LocalText kRatioCaption{"Tỷ lệ", "Ratio", "倍率", "倍率", "배율"};
constexpr LocalText kVarispeedCaption{"Varispeed", "Varispeed", "Varispeed", "Varispeed",
                                      "Varispeed"};
constexpr LocalText kPreservePitch{"Giữ nguyên cao độ (WSOLA)", "Preserve pitch (WSOLA)",
                                   "ピッチ維持 (WSOLA)", "保持音高不变 (WSOLA)",
                                   "음정 유지 (WSOLA)"};
constexpr LocalText kKeepDuration{"giữ thời lượng", "keep duration", "長さ維持", "保持时长",
                                  "길이 유지"};
constexpr LocalText kFrequencyWord{"Tần số", "Freq", "周波数", "频率", "주파수"};
// Apply button captions, indexed by the value returned from mode_of.
constexpr std::array<LocalText, 3> kApply{{
    {"Áp dụng Change Tempo", "Apply Change Tempo", "テンポ変更を適用", "应用变速不变调",
     "템포 변경 적용"},
    {"Áp dụng Change Pitch", "Apply Change Pitch", "ピッチ変更を適用", "应用变调不变速",
     "음정 변경 적용"},
    {"Áp dụng Change Speed", "Apply Change Speed", "速度変更を適用", "应用变速变调",
     "속도 변경 적용"},
}};

// Parallel arrays: the label at index i shows the value at index i.
template <std::size_t N>
struct PresetRow {
  std::array<std::string_view, N> labels;
  std::array<float, N> values;
};
constexpr PresetRow<5> kTempoPresets{{"0.75×", "0.9×", "1.1×", "1.25×", "1.5×"},
                                     {0.75f, 0.9f, 1.1f, 1.25f, 1.5f}};
constexpr PresetRow<6> kSemitonePresets{{"-12", "-2", "-1", "+1", "+2", "+12"},
                                        {-12.0f, -2.0f, -1.0f, 1.0f, 2.0f, 12.0f}};
constexpr PresetRow<5> kSpeedPresets{{"0.5×", "0.75×", "1.25×", "1.5×", "2.0×"},
                                     {0.5f, 0.75f, 1.25f, 1.5f, 2.0f}};

/// The preview never divides by a ratio below this.
constexpr float kMinPreviewRatio = 0.25f;

// show_button_row returns the clicked index, or a negative value when nothing was clicked. Only a
// click overwrites `value`.
template <std::size_t N>
void preset_row(const ToolWindowContext& ctx, const LocalText& caption, const PresetRow<N>& row,
                float& value) {
  const int clicked = show_button_row(ctx.language, ctx.palette, caption, row.labels);
  if (clicked >= 0) {
    value = row.values[static_cast<std::size_t>(clicked)];
  }
}

// Any stored mode above kSpeed is treated as tempo, so the summary and kApply[mode] always get an
// index from 0 to 2.
std::uint8_t mode_of(const TimePitchModal& w) {
  return w.mode <= kSpeed ? w.mode : kTempo;
}

}  // namespace

TimePitchScope time_pitch_scope(const model::Timeline& project) {
  TimePitchScope scope;
  const model::Selection& sel = project.selection;
  // A selection counts only if it has a kind and a positive length. A selection of zero length
  // falls back to the whole project.
  if (sel.kind != model::SelectionKind::None && sel.end > sel.start) {
    scope.selection = true;
    scope.frames = sel.end - sel.start;
  } else {
    // Whole-project scope ends at the last frame given by project_end_frame.
    scope.frames = model::project_end_frame(project.tracks);
  }
  // The sample rate is clamped to at least 1, so a rate of zero cannot divide by zero. Example:
  // 96000 frames at 48000 Hz gives 2.00 s.
  scope.seconds = static_cast<double>(scope.frames) /
                  static_cast<double>(std::max<std::uint32_t>(project.sample_rate, 1));
  return scope;
}

TimePitchSummary time_pitch_summary(const TimePitchModal& window, const TimePitchScope& scope,
                                    toolkit::Language language) {
  const std::string_view where =
      toolkit::tr(language, scope.selection ? kSelection : kWholeProject);
  const double length = scope.seconds;
  // An empty scope, with zero frames, leaves Apply disabled in every mode.
  const bool has_length = scope.frames != 0;
  switch (mode_of(window)) {
    // Pitch keeps the duration and shows the frequency factor 2^(st/12). For example, +12 gives
    // ×2.000 and -2 gives ×0.891. Offsets below 0.05 semitones count as no change.
    case kPitch:
      return TimePitchSummary{
          fmt::format("{}: {:.2f}s ({})  ·  {} ×{:.3f}", where, length,
                      toolkit::tr(language, kKeepDuration), toolkit::tr(language, kFrequencyWord),
                      std::pow(2.0, static_cast<double>(window.semitones) / 12.0)),
          std::fabs(window.semitones) >= 0.05f && has_length};
    // Speed shows the new length as length divided by the ratio. For example, 10 s at ×1.25
    // becomes 8.00 s. Ratios within 0.005 of 1 count as no change.
    case kSpeed:
      return TimePitchSummary{
          fmt::format("{}: {:.2f}s → {:.2f}s  ·  Tape Varispeed (Sinc)", where, length,
                      length / std::max(window.speed_ratio, kMinPreviewRatio)),
          std::fabs(window.speed_ratio - 1.0f) >= 0.005f && has_length};
    // Tempo, including any out-of-range mode, uses the same length preview and threshold as speed.
    default:
      return TimePitchSummary{fmt::format("{}: {:.2f}s → {:.2f}s  ·  {}", where, length,
                                          length / std::max(window.tempo_ratio, kMinPreviewRatio),
                                          toolkit::tr(language, kPreservePitch)),
                              std::fabs(window.tempo_ratio - 1.0f) >= 0.005f && has_length};
  }
}

void show_time_pitch_modes(TimePitchModal& window, const ToolWindowContext& ctx) {
  const toolkit::Language l = ctx.language;
  const std::array<Choice, 3> modes{{
      {toolkit::tr(l, kTempoMode), kTempo},
      {toolkit::tr(l, kPitchMode), kPitch},
      {toolkit::tr(l, kSpeedMode), kSpeed},
  }};
  // Writes the clicked choice straight into window.mode, which the caller reads right after.
  show_choice_row(l, ctx.palette, window.mode, toolkit::LocalText{}, modes);
}

void show_tempo_presets(TimePitchModal& window, const ToolWindowContext& ctx) {
  preset_row(ctx, kPresetsCaption, kTempoPresets, window.tempo_ratio);
}

void show_tempo_slider(TimePitchModal& window, const ToolWindowContext& ctx) {
  // The label formats the ratio with its percentage change. For example, 1.25 shows "1.25×
  // (+25%)".
  show_value_row(ctx.language, ctx.palette, window.tempo_ratio, kTempoCaption, 0.5f, 2.0f, 1.0f,
                 ctx.palette.accent, 175.0f,
                 [](float r) { return fmt::format("{:.2f}× ({:+.0f}%)", r, (r - 1.0f) * 100.0f); });
}

void show_semitone_buttons(TimePitchModal& window, const ToolWindowContext& ctx) {
  preset_row(ctx, kSemitonesCaption, kSemitonePresets, window.semitones);
}

void show_pitch_slider(TimePitchModal& window, const ToolWindowContext& ctx) {
  // Shows the offset with its sign and one decimal, for example "-2.0 st".
  show_value_row(ctx.language, ctx.palette, window.semitones, kPitchCaption, -12.0f, 12.0f, 0.0f,
                 ctx.palette.accent, 175.0f,
                 [](float st) { return fmt::format("{:+.1f} st", st); });
}

void show_speed_presets(TimePitchModal& window, const ToolWindowContext& ctx) {
  preset_row(ctx, kRatioCaption, kSpeedPresets, window.speed_ratio);
}

void show_speed_slider(TimePitchModal& window, const ToolWindowContext& ctx) {
  show_value_row(ctx.language, ctx.palette, window.speed_ratio, kVarispeedCaption, 0.5f, 2.0f, 1.0f,
                 ctx.palette.accent, 170.0f, [](float r) { return fmt::format("{:.2f}×", r); });
}

ToolWindowReport show_time_pitch_window(TimePitchModal& window, const ToolWindowContext& ctx) {
  // The mode row is drawn before the mode is read, so a mode clicked this frame already picks the
  // controls below.
  show_time_pitch_modes(window, ctx);
  vertical_space(6.0f);
  const std::uint8_t mode = mode_of(window);
  if (mode == kPitch) {
    show_semitone_buttons(window, ctx);
    show_pitch_slider(window, ctx);
  } else if (mode == kSpeed) {
    show_speed_presets(window, ctx);
    show_speed_slider(window, ctx);
  } else {
    show_tempo_presets(window, ctx);
    show_tempo_slider(window, ctx);
  }
  // Computed after the controls, so the preview and the Apply state reflect this frame's edits.
  const TimePitchSummary summary =
      time_pitch_summary(window, time_pitch_scope(ctx.project), ctx.language);
  vertical_space(6.0f);
  {
    toolkit::FrameScope box(info_box_frame(ctx.palette));
    // The text is dimmed when Apply is not available.
    toolkit::label(
        summary.text,
        toolkit::LabelStyle{10.2f, summary.applicable ? ctx.palette.text : ctx.palette.text_muted});
  }
  // The Apply button is enabled only when the summary is applicable. Its caption matches the
  // current mode.
  return action_report(show_action_button(ctx.language, kApply[mode], summary.applicable));
}

ToolWindowReport show_tool_window_content(TimePitchModal& window, const ToolWindowContext& ctx) {
  return show_time_pitch_window(window, ctx);
}

// Collects every LocalText of the window. The preset labels are plain strings and are not
// included.
std::vector<toolkit::LocalText> time_pitch_window_texts() {
  std::vector<toolkit::LocalText> all{
      kTempoMode,        kPitchMode,     kSpeedMode,        kWholeProject, kSelection,
      kPresetsCaption,   kTempoCaption,  kSemitonesCaption, kPitchCaption, kRatioCaption,
      kVarispeedCaption, kPreservePitch, kKeepDuration,     kFrequencyWord};
  all.insert(all.end(), kApply.begin(), kApply.end());
  return all;
}

}  // namespace vorlane::ui::tools
