/*
 * Draws the audio device window for one frame and returns the user's choices as a ToolWindowReport
 * instead of acting on them. A DevicesFrame carries the context, the window's device lists and the
 * report through the sections in a fixed order: status card, output rows, input rows, recording
 * channel choice. input_channels is the one value changed during the frame. It is set after the
 * card and replaced by an input row click, so the channel choices below match the clicked device
 * on that same frame. The functions outside the anonymous namespace build row texts and channel
 * choices from their arguments alone.
 */
#include "ui/tools/audio_devices_window.hpp"

#include <fmt/format.h>
#include <imgui_internal.h>

#include <algorithm>

#include "model/timeline.hpp"
#include "ui/toolkit/frame_scope.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/local_format.hpp"
#include "ui/tools/tool_window_items.hpp"
#include "ui/tools/tool_window_rows.hpp"

namespace vorlane::ui::tools {
namespace {

using toolkit::LocalText;

// Each LocalText holds the same text in five languages and is read through toolkit::tr with the
// context's language.
constexpr LocalText kActiveWord{"Đang phát", "Active", "使用中", "当前输出", "사용 중"};
constexpr LocalText kRefresh{"Quét lại", "Refresh", "再スキャン", "刷新设备", "새로고침"};
constexpr LocalText kRefreshHover{
    "Cập nhật danh sách thiết bị WASAPI vừa cắm", "Refresh connected WASAPI audio devices",
    "接続済み WASAPI デバイス一覧を更新", "重新扫描已连接的 WASAPI 设备",
    "연결된 WASAPI 장치 목록 새로고침"};
constexpr LocalText kTestSound{"Phát âm thử", "Test Sound", "テスト音", "播放测试音",
                               "테스트 사운드"};
constexpr LocalText kTestSoundHover{
    "Phát tiếng chuông Stereo Trái → Phải trên thiết bị đang chọn để kiểm tra loa",
    "Play a gentle Left → Right stereo chime on the active output device",
    "選択中の出力デバイスで左右ステレオテスト音を再生", "在当前输出设备播放左→右立体声测试音",
    "선택한 출력 장치에서 좌→우 스테레오 테스트음 재생"};
constexpr LocalText kOutputHeading{
    "OUTPUT (LOA / TAI NGHE / DAC)", "OUTPUT (SPEAKERS / HEADPHONES / DAC)",
    "出力デバイス（スピーカー／ヘッドホン／DAC）", "输出设备（音箱 / 耳机 / DAC）",
    "출력 장치 (스피커 / 헤드폰 / DAC)"};
constexpr LocalText kInputHeading{
    "INPUT (MICROPHONE / AUDIO INTERFACE)", "INPUT (MICROPHONE / AUDIO INTERFACE)",
    "入力デバイス（マイク／オーディオインターフェース）", "输入设备（麦克风 / 声卡接口）",
    "입력 장치 (마이크 / 오디오 인터페이스)"};
// Three placeholders, filled in system_default_row_text with the system word, the device name and
// the rate in kHz to one decimal. Every translation keeps them in that order.
constexpr LocalText kSystemDefaultRow{
    "Theo thiết bị mặc định của {} (Tự động chuyển) · {} ({:.1f} kHz)",
    "Follow {} System Default (Auto-Switch) · {} ({:.1f} kHz)",
    "{} システム標準に追従（自動切替） · {} ({:.1f} kHz)",
    "跟随 {} 系统默认输出（自动切换） · {} ({:.1f} kHz)",
    "{} 시스템 기본 출력 따라가기 (자동 전환) · {} ({:.1f} kHz)"};
constexpr LocalText kNoInputNotice{
    "Không phát hiện Microphone / Audio Interface nào đang kết nối. Hãy cắm mic rồi bấm Quét lại.",
    "No Microphone or Audio Interface detected. Connect a mic and click Refresh.",
    "マイク／オーディオインターフェースが検出されません。接続後に「再スキャン」を押してください。",
    "未检测到已连接的麦克风或音频接口。请连接设备后点击“刷新设备”。",
    "연결된 마이크 또는 오디오 인터페이스가 없습니다. 연결 후 새로고침을 누르세요."};
constexpr LocalText kChannelHeading{"KÊNH THU ÂM (CHỌN MONO CHO MIC XLR CỔNG 1/2)",
                                    "RECORDING CHANNEL (USE MONO FOR XLR MIC INPUT 1/2)",
                                    "録音チャンネル（XLR マイク入力 1/2 はモノラル推奨）",
                                    "录音通道（XLR 麦克风 1/2 口建议选单声道）",
                                    "녹음 채널 (XLR 마이크 입력 1/2은 모노 권장)"};
constexpr LocalText kAutoChoice{"Tự động", "Auto", "自動", "自动", "자동"};

// The same in every language.
constexpr std::string_view kSystemWord = "Windows";
constexpr std::string_view kSystemDefault = "System Default";
constexpr std::string_view kSystemDefaultSuffix = " · System Default";
constexpr std::string_view kDefaultSuffix = " · Default";
constexpr std::string_view kNoDevice = "None";
constexpr std::string_view kHostName = "WASAPI";

/// The channel row offers at most this many input channels.
constexpr std::uint16_t kMaxChannels = 8;

// 48000 gives 48.0 and 44100 gives 44.1 once printed with one decimal.
float khz(std::uint32_t hz) {
  return static_cast<float>(hz) / 1000.0f;
}

/// What one frame of the window knows before it draws, and what its clicks
/// change for the rest of the frame.
struct DevicesFrame {
  // The frame holds references, so it must not outlive the call that builds it.
  const ToolWindowContext& ctx;
  AudioDevicesModal& window;
  // Sections only set fields here; nothing is applied while the window is drawn.
  ToolWindowReport report;
  // Read once per frame; it colours the status dot and is passed to the Test Sound button.
  bool stream_open = false;
  // 2 until it is set after the card; see shown_input_channels.
  std::uint16_t input_channels = 2;
};

// ---- status card --------------------------------------------------------------------

void paint_status_dot(const DevicesFrame& f, ImVec2 pos) {
  const toolkit::ThemePalette& pal = f.ctx.palette;
  // The error wins over stream state: danger while last_error holds, otherwise muted with no open
  // stream and success with one.
  const toolkit::Color32 colour = f.ctx.engine.last_error ? pal.danger
                                  : !f.stream_open        ? pal.text_muted
                                                          : pal.success;
  constexpr float kSide = 8.0f;
  const ImVec2 centre(pos.x + kSide * 0.5f, pos.y + kSide * 0.5f);
  // A circle of radius 3.5 centred in the 8-point square that is recorded as the dot's rectangle.
  ImGui::GetWindowDrawList()->AddCircleFilled(centre, 3.5f, toolkit::to_imu32(colour), 16);
  toolkit::record_widget_rect("status_dot", ImRect(pos, ImVec2(pos.x + kSide, pos.y + kSide)));
}

/// The status row: dot, state text, and Test Sound and Refresh at the row's
/// right end, `right` being the card's inner right edge. Items are placed
/// centred on the row's height, then the row is laid out as one line.
void show_audio_devices_panel(DevicesFrame& f, float right) {
  const ToolWindowContext& ctx = f.ctx;
  const toolkit::ThemePalette& pal = ctx.palette;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float height = ImGui::GetFrameHeight();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  // Each item's top is offset so its centre sits on the row's centre line: an 8-point dot in a
  // 20-point row goes 6 down.
  auto centred_y = [&](float h) { return start.y + (height - h) * 0.5f; };

  constexpr float kDot = 8.0f;
  paint_status_dot(f, ImVec2(start.x, centred_y(kDot)));
  float x = start.x + kDot + spacing;

  const toolkit::LabelStyle state_style{11.0f, pal.text, true};
  const std::string state = device_state_text(ctx.language, ctx.engine.output_device_name,
                                              engine::output_stream_rate(ctx.engine));
  const ImVec2 state_size = toolkit::label_size(state_style, state);
  ImGui::SetCursorScreenPos(ImVec2(x, centred_y(state_size.y)));
  toolkit::label(state, state_style);
  x += state_size.x + spacing;

  const std::string_view test = toolkit::tr(ctx.language, kTestSound);
  const std::string_view refresh = toolkit::tr(ctx.language, kRefresh);
  const ImVec2 test_size = text_button_size(test);
  const ImVec2 refresh_size = text_button_size(refresh);
  // The buttons are pushed to end at `right` but never overlap the state text; when the text is
  // long they follow it, and the row grows past `right`.
  x = std::max(x, right - (test_size.x + spacing + refresh_size.x));
  ImGui::SetCursorScreenPos(ImVec2(x, centred_y(test_size.y)));
  // Passed stream_open, while Refresh below is passed true.
  if (text_button(test, "test_sound", pal.accent, f.stream_open, test_size)) {
    f.report.test_tone = true;
  }
  hover_text(toolkit::tr(ctx.language, kTestSoundHover));
  x += test_size.x + spacing;
  ImGui::SetCursorScreenPos(ImVec2(x, centred_y(refresh_size.y)));
  if (text_button(refresh, "refresh", pal.text, true, refresh_size)) {
    f.report.refresh_devices = true;  // listing blocks: never while drawing
  }
  hover_text(toolkit::tr(ctx.language, kRefreshHover));
  x += refresh_size.x;

  // Back to the row start, so one Dummy claims the whole row, from the dot to the last button, one
  // frame high.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(ImVec2(x - start.x, height));
}

void show_device_status_card(DevicesFrame& f) {
  const toolkit::ThemePalette& pal = f.ctx.palette;
  // An error turns both the card's stroke and the dot to danger, and adds a line under the row.
  const bool error = f.ctx.engine.last_error.has_value();
  const toolkit::FrameSpec spec{
      .fill = pal.bg,
      .stroke_width = 1.0f,
      .stroke = error ? pal.danger : pal.border,
      .rounding = 6.0f,
      .margins = toolkit::FrameMargins{9.0f, 9.0f, 6.0f, 6.0f},
  };
  // The card ends at the window's right edge: its content stops the margin
  // short of it, so the auto-sized window never grows for the card.
  const float right =
      ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x - spec.margins.right;
  // The card's frame spans from here to end(), whose rectangle is recorded below; the status row
  // and the optional error line are drawn inside it.
  toolkit::FrameScope card(spec);
  show_audio_devices_panel(f, right);
  if (error) {
    // The engine's error text follows the host name, as in "WASAPI: " plus the text.
    const std::string text = fmt::format("{}: {}", kHostName, *f.ctx.engine.last_error);
    toolkit::label(text, toolkit::LabelStyle{10.5f, pal.danger});
  }
  toolkit::record_widget_rect("status_card", card.end());
}

// ---- device lists --------------------------------------------------------------------

void heading(std::string_view text, float size, const toolkit::ThemePalette& pal) {
  // Headings use the muted text colour at a size each caller chooses.
  toolkit::label(text, toolkit::LabelStyle{size, pal.text_muted});
}

toolkit::LabelStyle row_style(const toolkit::ThemePalette& pal) {
  // Every selectable row uses the body text size in the main text colour.
  return toolkit::LabelStyle{toolkit::kTextBody.size, pal.text};
}

void show_output_rows(DevicesFrame& f) {
  const ToolWindowContext& ctx = f.ctx;
  const engine::AudioEngine& e = ctx.engine;
  // The stream rate, or kRateWithoutStream when no stream is open; it is shown only when no listed
  // output is flagged default.
  const std::uint32_t shown_rate =
      engine::output_stream_rate(e).value_or(model::kRateWithoutStream);
  const std::string default_row =
      system_default_row_text(f.window.outputs, shown_rate, ctx.language);
  // Selected while follow_default_output is on. A click reports output_device holding an empty
  // optional, meaning follow the default, as distinct from holding a name.
  if (selectable_text("output_default", 0, default_row, e.follow_default_output,
                      row_style(ctx.palette), true)) {
    f.report.output_device.emplace(std::nullopt);
  }
  for (std::size_t i = 0; i < f.window.outputs.size(); ++i) {
    const engine::AudioDeviceInfo& d = f.window.outputs[i];
    // Named rows are never selected while the default is followed, so the default device's own row
    // is not highlighted together with the default row.
    const bool selected = !e.follow_default_output && e.output_device_name == d.name;
    // The system default device also carries a suffix on its own named row.
    const std::string text = device_row_text(d, d.is_default ? kSystemDefaultSuffix : "");
    if (selectable_text("output", static_cast<int>(i), text, selected, row_style(ctx.palette),
                        true)) {
      f.report.output_device.emplace(d.name);
    }
  }
}

void show_no_input_notice(toolkit::Language language, const toolkit::ThemePalette& pal,
                          toolkit::Color32 text_colour) {
  toolkit::FrameScope notice(toolkit::FrameSpec{
      .fill = pal.bg,
      .stroke_width = 1.0f,
      .stroke = pal.border,
      .rounding = 5.0f,
      .margins = toolkit::FrameMargins{8.0f, 8.0f, 6.0f, 6.0f},
  });
  // The notice text uses the colour the caller passes, which is text_muted here.
  toolkit::label(toolkit::tr(language, kNoInputNotice), toolkit::LabelStyle{10.5f, text_colour});
  toolkit::record_widget_rect("no_input_notice", notice.end());
}

void show_input_rows(DevicesFrame& f) {
  const ToolWindowContext& ctx = f.ctx;
  // With no inputs the notice replaces the list, and show_recording_channel disables its choices.
  if (f.window.inputs.empty()) {
    show_no_input_notice(ctx.language, ctx.palette, ctx.palette.text_muted);
    return;
  }
  const std::optional<std::string>& chosen = ctx.engine.input_device_name;
  for (std::size_t i = 0; i < f.window.inputs.size(); ++i) {
    const engine::AudioDeviceInfo& d = f.window.inputs[i];
    // Matched by name only; with no chosen input, no row is selected.
    const bool selected = chosen && *chosen == d.name;
    const std::string text = device_row_text(d, d.is_default ? kDefaultSuffix : "");
    if (selectable_text("input", static_cast<int>(i), text, selected, row_style(ctx.palette),
                        true)) {
      f.report.input_device = d.name;
      // The channel row below offers this device's channels already.
      f.input_channels = std::max<std::uint16_t>(d.channels, 1);
    }
  }
}

// ---- recording channel ---------------------------------------------------------------

void show_recording_channel_choice(DevicesFrame& f) {
  const ToolWindowContext& ctx = f.ctx;
  // Each choice is compared by value with this, so the choice equal to the engine's current
  // setting shows selected.
  const engine::RecordingChannels current = ctx.engine.recording_channels;
  const std::vector<RecordingChannelChoice> choices =
      recording_channel_choices(f.input_channels, ctx.language);
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // All choices sit on one line: SameLine comes before every choice but the first.
    if (i > 0) {
      ImGui::SameLine();
    }
    const RecordingChannelChoice& c = choices[i];
    if (selectable_text("channel", static_cast<int>(i), c.label, current == c.value,
                        row_style(ctx.palette), false)) {
      f.report.recording_channels = c.value;
    }
  }
}

void show_recording_channel(DevicesFrame& f) {
  // With no inputs, the heading and every choice are greyed and take no clicks; EndDisabled below
  // must pair with this.
  ImGui::BeginDisabled(f.window.inputs.empty());
  heading(toolkit::tr(f.ctx.language, kChannelHeading), 9.5f, f.ctx.palette);
  vertical_space(2.0f);
  show_recording_channel_choice(f);
  ImGui::EndDisabled();
}

}  // namespace

// ---- pure -----------------------------------------------------------------------------

std::vector<RecordingChannelChoice> recording_channel_choices(std::uint16_t channel_count,
                                                              toolkit::Language language) {
  // 0 channels gives 1 and 12 gives 8.
  const std::uint16_t n = std::clamp<std::uint16_t>(channel_count, 1, kMaxChannels);
  std::vector<RecordingChannelChoice> out;
  // Auto always comes first, then one mono choice per channel, then the stereo pairs.
  out.push_back(
      {std::string(toolkit::tr(language, kAutoChoice)), engine::RecordingChannels::automatic()});
  for (std::uint16_t k = 1; k <= n; ++k) {
    // Labels count from 1 while channel indices count from 0, so "Mono In 1" is mono(0).
    out.push_back({fmt::format("Mono In {}", k), engine::RecordingChannels::mono(k - 1)});
  }
  // Pairs start on odd labels and need both channels: 4 channels give 1–2 and 3–4, and 5 give the
  // same, with channel 5 offered only as mono. 2 channels give four choices in all.
  for (std::uint16_t k = 1; k + 1 <= n; k += 2) {
    out.push_back({fmt::format("Stereo {}–{}", k, k + 1), engine::RecordingChannels::pair(k - 1)});
  }
  return out;
}

std::uint16_t shown_input_channels(std::span<const engine::AudioDeviceInfo> inputs,
                                   const std::optional<std::string>& input_device_name) {
  // 2 when no input is chosen, or when the chosen name is not in the list.
  if (!input_device_name) {
    return 2;
  }
  // The first device whose name equals the chosen one.
  const auto it = std::ranges::find(inputs, *input_device_name, &engine::AudioDeviceInfo::name);
  if (it == inputs.end()) {
    return 2;
  }
  return std::max<std::uint16_t>(it->channels, 1);
}

std::string device_row_text(const engine::AudioDeviceInfo& device, std::string_view suffix) {
  // A device named Mic at 48000 Hz with 2 channels gives "Mic  (48.0 kHz, 2ch)" followed by the
  // suffix; two spaces precede the bracket.
  return fmt::format("{}  ({:.1f} kHz, {}ch){}", device.name, khz(device.sample_rate),
                     device.channels, suffix);
}

std::string system_default_row_text(std::span<const engine::AudioDeviceInfo> outputs,
                                    std::uint32_t shown_rate_hz, toolkit::Language language) {
  // The first output flagged default supplies both name and rate; only when none is flagged do
  // "System Default" and the given rate appear.
  const auto it = std::ranges::find_if(outputs, &engine::AudioDeviceInfo::is_default);
  const std::string_view name = it != outputs.end() ? std::string_view(it->name) : kSystemDefault;
  const std::uint32_t rate = it != outputs.end() ? it->sample_rate : shown_rate_hz;
  return toolkit::tr_format(language, kSystemDefaultRow, kSystemWord, name, khz(rate));
}

std::string device_state_text(toolkit::Language language,
                              const std::optional<std::string>& output_device_name,
                              std::optional<std::uint32_t> stream_rate_hz) {
  // "None" when no output device is named.
  const std::string_view name =
      output_device_name ? std::string_view(*output_device_name) : kNoDevice;
  // The rate falls back to kRateWithoutStream when no stream is open.
  return fmt::format("{}: {} · {:.1f} kHz", toolkit::tr(language, kActiveWord), name,
                     khz(stream_rate_hz.value_or(model::kRateWithoutStream)));
}

// ---- the window -----------------------------------------------------------------------

ToolWindowReport show_audio_devices_window(AudioDevicesModal& window,
                                           const ToolWindowContext& ctx) {
  // stream_open is read once here; input_channels starts at 2 and is replaced after the card.
  DevicesFrame f{ctx, window, {}, engine::output_stream_open(ctx.engine), 2};
  show_device_status_card(f);
  // After the card: a Refresh there already changed the lists below.
  f.input_channels = shown_input_channels(window.inputs, ctx.engine.input_device_name);

  const toolkit::ThemePalette& pal = ctx.palette;
  vertical_space(8.0f);
  heading(toolkit::tr(ctx.language, kOutputHeading), 10.0f, pal);
  vertical_space(3.0f);
  show_output_rows(f);

  vertical_space(8.0f);
  // ImGui's own separator rather than toolkit::separator; no frame is open at this point.
  ImGui::Separator();
  vertical_space(4.0f);
  heading(toolkit::tr(ctx.language, kInputHeading), 10.0f, pal);
  vertical_space(3.0f);
  show_input_rows(f);

  vertical_space(6.0f);
  show_recording_channel(f);
  // The caller acts on the report after the frame is drawn.
  return f.report;
}

ToolWindowReport show_tool_window_content(AudioDevicesModal& window, const ToolWindowContext& ctx) {
  // The AudioDevicesModal overload of show_tool_window_content; it draws this window.
  return show_audio_devices_window(window, ctx);
}

std::vector<toolkit::LocalText> audio_devices_window_texts() {
  // One text whose five entries are identical, holding the words shown untranslated (channel
  // labels, suffixes, None, the host name), so they appear in the returned list alongside the
  // translated texts.
  constexpr LocalText kInvariant{"Mono In 8 Stereo 7–8 · System Default · Default None WASAPI",
                                 "Mono In 8 Stereo 7–8 · System Default · Default None WASAPI",
                                 "Mono In 8 Stereo 7–8 · System Default · Default None WASAPI",
                                 "Mono In 8 Stereo 7–8 · System Default · Default None WASAPI",
                                 "Mono In 8 Stereo 7–8 · System Default · Default None WASAPI"};
  return {kActiveWord,     kRefresh,        kRefreshHover, kTestSound,
          kTestSoundHover, kOutputHeading,  kInputHeading, kSystemDefaultRow,
          kNoInputNotice,  kChannelHeading, kAutoChoice,   kInvariant};
}

}  // namespace vorlane::ui::tools
