/*
 * Builds the tone, chirp and white-noise generator windows from tables of value rows drawn by the
 * shared row helpers. All nine row specs sit in one array so generator_value_rows can hand out the
 * whole set, while named references pick each window's rows from it by position. Each show
 * function binds window fields to specs in drawing order and returns the report of
 * show_rows_then_action, whose button text is the window's own; only the tone window first draws a
 * choice row for its wave shape. generator_window_texts lists every caption and button text once
 * for the font atlas.
 */
#include "ui/tools/generator_windows.hpp"

#include <array>

namespace vorlane::ui::tools {
namespace {

using toolkit::LocalText;

// Captions are padded with spaces to ten columns in every language, full-width characters taking
// two, so the value tracks after them start in one column.
constexpr LocalText kFrequencyCaption{"Tần số    ", "Frequency ", "周波数    ", "频率      ",
                                      "주파수    "};
constexpr LocalText kAmplitudeCaption{"Biên độ   ", "Amplitude ", "振幅      ", "振幅      ",
                                      "진폭      "};
constexpr LocalText kDurationCaption{"Thời lượng", "Duration  ", "長さ      ", "时长      ",
                                     "길이      "};
constexpr LocalText kStartCaption{"Từ Hz     ", "Start Hz  ", "開始 Hz   ", "起始 Hz   ",
                                  "시작 Hz   "};
constexpr LocalText kEndCaption{"Đến Hz    ", "End Hz    ", "終了 Hz   ", "终止 Hz   ",
                                "종료 Hz   "};

// Every generator row gets this same track width.
constexpr float kTrackWidth = 175.0f;

// Rows in table order: tone (3), chirp (4), noise (2).
constexpr std::array<ValueRowSpec, 9> kRows{{
    {kFrequencyCaption, 40.0f, 4000.0f, 440.0f, kTrackWidth, "{:.0f} Hz"},
    {kAmplitudeCaption, 0.02f, 1.0f, 0.4f, kTrackWidth, "{:.2f}"},
    {kDurationCaption, 0.5f, 30.0f, 4.0f, kTrackWidth, "{:.1f} s"},
    {kStartCaption, 30.0f, 8000.0f, 150.0f, kTrackWidth, "{:.0f} Hz"},
    {kEndCaption, 30.0f, 18000.0f, 6000.0f, kTrackWidth, "{:.0f} Hz"},
    {kAmplitudeCaption, 0.02f, 1.0f, 0.4f, kTrackWidth, "{:.2f}"},
    {kDurationCaption, 0.5f, 30.0f, 5.0f, kTrackWidth, "{:.1f} s"},
    {kAmplitudeCaption, 0.01f, 1.0f, 0.15f, kTrackWidth, "{:.2f}"},
    {kDurationCaption, 0.5f, 30.0f, 4.0f, kTrackWidth, "{:.1f} s"},
}};
// These bind by index into kRows, so reordering the array changes which row each window draws.
const ValueRowSpec& kToneFrequency = kRows[0];
const ValueRowSpec& kToneAmplitude = kRows[1];
const ValueRowSpec& kToneDuration = kRows[2];
const ValueRowSpec& kChirpStart = kRows[3];
const ValueRowSpec& kChirpEnd = kRows[4];
const ValueRowSpec& kChirpAmplitude = kRows[5];
const ValueRowSpec& kChirpDuration = kRows[6];
const ValueRowSpec& kNoiseAmplitude = kRows[7];
const ValueRowSpec& kNoiseDuration = kRows[8];

// Caption of the tone window's choice row of the wave shapes.
constexpr LocalText kWaveCaption{"Sóng", "Wave", "波形", "波形", "파형"};
// The generator's shape bytes: sine, square, saw, triangle.
constexpr std::array<Choice, 4> kWaveShapes{{
    {"Sine", 0},
    {"Square", 1},
    {"Saw", 2},
    {"Triangle", 3},
}};

// Each window's action button text, passed to show_rows_then_action.
constexpr LocalText kGenerateTone{"Tạo Tone", "Generate Tone", "トーンを生成", "生成测试音",
                                  "톤 생성"};
constexpr LocalText kGenerateChirp{"Tạo Chirp", "Generate Chirp", "チャープを生成", "生成扫频信号",
                                   "처프 생성"};
constexpr LocalText kGenerateNoise{"Tạo White Noise", "Generate White Noise",
                                   "ホワイトノイズを生成", "生成白噪声", "화이트 노이즈 생성"};

}  // namespace

ToolWindowReport show_tool_window_content(GenerateToneModal& window, const ToolWindowContext& ctx) {
  // window.waveform takes the byte of the chosen entry in kWaveShapes, 0 to 3.
  show_choice_row(ctx.language, ctx.palette, window.waveform, kWaveCaption, kWaveShapes);
  vertical_space(6.0f);
  // Rows are drawn in the order listed, each bound to the window field it edits.
  return show_rows_then_action(ctx,
                               {{window.frequency_hz, kToneFrequency},
                                {window.amplitude, kToneAmplitude},
                                {window.duration_s, kToneDuration}},
                               kGenerateTone);
}

ToolWindowReport show_tool_window_content(GenerateChirpModal& window,
                                          const ToolWindowContext& ctx) {
  // No choice row here: the chirp has only its four value rows.
  return show_rows_then_action(ctx,
                               {{window.start_hz, kChirpStart},
                                {window.end_hz, kChirpEnd},
                                {window.amplitude, kChirpAmplitude},
                                {window.duration_s, kChirpDuration}},
                               kGenerateChirp);
}

ToolWindowReport show_tool_window_content(GenerateWhiteNoiseModal& window,
                                          const ToolWindowContext& ctx) {
  // The noise window has only amplitude and duration.
  return show_rows_then_action(
      ctx, {{window.amplitude, kNoiseAmplitude}, {window.duration_s, kNoiseDuration}},
      kGenerateNoise);
}

std::span<const ValueRowSpec> generator_value_rows() {
  // The span views the static array, so it stays valid for the whole run.
  return kRows;
}

std::vector<toolkit::LocalText> generator_window_texts() {
  // The amplitude and duration captions, shared by all three windows, appear only once.
  return {kFrequencyCaption, kAmplitudeCaption, kDurationCaption, kStartCaption, kEndCaption,
          kWaveCaption,      kGenerateTone,     kGenerateChirp,   kGenerateNoise};
}

}  // namespace vorlane::ui::tools
