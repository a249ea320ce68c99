#pragma once
// The three rows of a track's header: name row (name field, move and delete
// buttons), toggle row (arm, mute, solo, effects inspector, envelope switch,
// view mode) and level row (gain slider, pan knob); and the small letter
// button the toggle row is made of.
//
// Display switches are written straight into the track; edits that change
// what is heard set the rows' changed flag; structural changes (delete,
// reorder, exclusive arm) leave as requests, as the rows are walked while
// they are drawn. The texts and the button rules are plain functions here
// so tests check them without a GUI; the rows themselves are declared in
// timeline_parts.hpp.

#include <string>
#include <string_view>
#include <vector>

#include "model/timeline.hpp"
#include "ui/toolkit/color.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::timeline {

using toolkit::LocalText;

// ---- texts (order vi, en, ja, zh, ko) ----
inline constexpr LocalText kDeleteTrackHover = {"Xóa track", "Delete track", "トラックを削除",
                                                "删除轨道", "트랙 삭제"};
inline constexpr LocalText kRecordArmHover = {
    "Record Arm (Ghi âm vào track này)", "Record Arm (Record into this track)",
    "録音待機（このトラックへ録音）", "录音准备（录制到此轨道）", "녹음 대기 (이 트랙에 녹음)"};
inline constexpr LocalText kDspInspectorHover = {
    "Mở Inspector DSP cho track này", "Open DSP Inspector for this track",
    "このトラックの DSP インスペクタを開く", "打开此轨道的 DSP 检查器",
    "이 트랙의 DSP 인스펙터 열기"};
inline constexpr LocalText kDspAuInspectorHover = {
    "Mở Inspector DSP & Plugins AU", "Open DSP & Audio Units Inspector", "DSP・AUプラグインを開く",
    "打开 DSP 与 AU 插件检查器", "DSP 및 AU 플러그인 인스펙터 열기"};
inline constexpr LocalText kEnvelopeToggleHover = {
    "Bật / Tắt vẽ Volume Automation (A)", "Toggle Volume Automation (A)",
    "音量オートメーション表示 (A)", "显示/隐藏音量包络线 (A)", "볼륨 오토메이션 전환 (A)"};
inline constexpr LocalText kEnvelopeToggleKeyframesHover = {
    "Bật / Tắt vẽ Volume Automation (A) · Đang có điểm automation",
    "Toggle Volume Automation (A) · Active keyframes",
    "音量オートメーション表示 (A) · キーフレームあり", "显示/隐藏音量包络线 (A) · 已有关键帧",
    "볼륨 오토메이션 전환 (A) · 키프레임 있음"};

// Single-language texts.
inline constexpr std::string_view kMoveDownHover = "Đưa xuống";
inline constexpr std::string_view kMoveUpHover = "Đưa lên";
inline constexpr std::string_view kMuteHover = "Mute";
inline constexpr std::string_view kSoloHover = "Solo";
inline constexpr std::string_view kSplitViewHover = "Split: Wave + Spec";
inline constexpr std::string_view kSpectrogramViewHover = "Spectrogram";
inline constexpr std::string_view kWaveformViewHover = "Waveform";
inline constexpr std::string_view kGainLabel = "GAIN (dB)";

/// The header's text tables, for the glyph ranges and the coverage check.
std::vector<LocalText> track_header_texts();

// ---- the letter button ----
inline constexpr float kHeaderToggleHeight = 20.0f;

/// 21 points for a label of 0 or 1 characters, 25 for 2, 29 for 3, 34 for
/// 4 or more (code points).
float header_toggle_width(std::string_view label) noexcept;

struct HeaderToggleLook {
  toolkit::Color32 fill;
  toolkit::Color32 text;
  toolkit::Color32 outline;
};
HeaderToggleLook header_toggle_look(const toolkit::ThemePalette& palette, bool active,
                                    toolkit::Color32 active_colour, bool hovered) noexcept;

/// One letter button at the cursor of the current window; true on a
/// primary click. The hover text is shown after the hover delay.
bool header_toggle_button(const toolkit::ThemePalette& palette, std::string_view label, bool active,
                          toolkit::Color32 active_colour, std::string_view hover_text);

// ---- rules of the toggle and level rows ----

/// "FX", or "FX·n" with the number of plug-in slots.
std::string fx_button_label(const model::Track& track);

/// Whether the effects button is lit, and in which colour: the accent while
/// any effect or plug-in slot is on, else the text colour while the track
/// is selected.
struct FxButtonState {
  bool active = false;
  toolkit::Color32 colour{};
};
FxButtonState fx_button_state(const model::Track& track, bool selected,
                              const toolkit::ThemePalette& palette) noexcept;

/// The effects button's hover text; with plug-in slots it names them.
std::string fx_hover_text(const model::Track& track, toolkit::Language language);

/// The envelope switch's hover text; it says so when points exist.
std::string_view envelope_hover_text(const model::Track& track, toolkit::Language language);

/// "C" near the centre, else "L50" or "R33".
std::string pan_text(float pan);

/// The gain slider's value: "+0.0", "-36.0".
std::string gain_text(float gain_db);

}  // namespace vorlane::ui::timeline
