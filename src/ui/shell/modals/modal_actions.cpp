/*
 * Carries out what a tool window asks for once the shell has its report. run_tool_window_action
 * turns a window's final parameters into a generated asset, an offline effect, a silence cut, a
 * marker rename, an export or a time-pitch render. run_tool_window_requests handles the per-frame
 * requests: device choices, the test chime, seeks, marker deletion, keymap switches and
 * measurements. Timeline edits here go through push_undo_snapshot before the change and
 * mark_edited after it, and edits that rewrite audio also clear the spectrogram cache. Outcomes go
 * to set_status as texts from five-language tables, which modal_action_texts also hands out for
 * the font atlas.
 */
#include "ui/shell/modals/modal_actions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/audio_devices.hpp"
#include "engine/output_stream.hpp"
#include "engine/output_switch.hpp"
#include "media/generators.hpp"
#include "media/time_pitch_render.hpp"
#include "model/navigation.hpp"
#include "model/segments.hpp"
#include "model/tracks.hpp"
#include "plugins/au_instance_registry.hpp"
#include "ui/shell/commands/menu_texts.hpp"
#include "ui/shell/jobs/export_jobs.hpp"
#include "ui/shell/jobs/job_services.hpp"
#include "ui/shell/operations/app_keyboard.hpp"
#include "ui/shell/operations/key_actions.hpp"
#include "ui/shell/operations/menu_commands.hpp"
#include "ui/toolkit/local_format.hpp"

namespace vorlane::ui::shell {
namespace {

using toolkit::LocalText;

// Each table holds one text per language, in the same language order as every other table, and
// every language takes the placeholders in the same order: gap count, seconds saved, length
// before, length after, as truncate_silence passes them.
constexpr LocalText kSilenceTruncatedText{
    "Đã cắt {} khoảng lặng — tiết kiệm {:.2f}s ({:.1f}s → {:.1f}s).",
    "Truncated {} silent gaps — saved {:.2f}s ({:.1f}s → {:.1f}s).",
    "無音区間 {} 箇所を短縮 — {:.2f}秒節約 ({:.1f}s → {:.1f}s)",
    "已裁剪 {} 处静音 — 节省 {:.2f}s ({:.1f}s → {:.1f}s)",
    "무음 구간 {}개 제거 — {:.2f}초 단축 ({:.1f}s → {:.1f}s)",
};
constexpr LocalText kMarkerRenamedText{
    "Đã đổi tên Marker → '{}'.", "Renamed marker → '{}'.",   "マーカー名を変更しました →「{}」",
    "已重命名标记 →「{}」",      "마커 이름 변경됨 → '{}'.",
};
constexpr LocalText kTimePitchAppliedText{
    "Đã áp dụng {} · thời lượng mới {:.2f}s.",
    "Applied {} · new duration {:.2f}s.",
    "{} を適用しました · 新しい長さ {:.2f}s",
    "已应用 {} · 新时长 {:.2f}s",
    "{} 적용됨 · 새 길이 {:.2f}s",
};
// Placeholders are the plug-in name, its manufacturer, then the track name or the master bus name,
// in the order add_plugin passes them.
constexpr LocalText kPluginAddedText{
    "Đã thêm Audio Unit '{}' ({}) vào '{}'.",          "Added Audio Unit '{}' ({}) to '{}'.",
    "Audio Unit「{}」({}) を「{}」に追加しました。",   "已将 Audio Unit「{}」({}) 添加到「{}」。",
    "Audio Unit '{}' ({})을(를) '{}'에 추가했습니다.",
};

constexpr LocalText kMarkerDeletedText{
    "Đã xóa Marker.", "Deleted marker.",      "マーカーを削除しました。",
    "已删除标记。",   "마커를 삭제했습니다.",
};

// Stands as the target in the plug-in toast and in the plug-in window's title when the slot goes
// on the master bus rather than on a track.
constexpr std::string_view kMasterBusName = "Master Bus";

// Truncation and time-pitch both rewrite the project's audio, so cached spectrogram tiles no
// longer match it; a missing hook is skipped.
void clear_tiles(App& app) {
  if (app.hooks.clear_spectrogram_cache) {
    app.hooks.clear_spectrogram_cache(app);
  }
}

// Does nothing, and takes no undo snapshot, when no marker carries the id.
void rename_marker(App& app, std::uint64_t marker_id, std::string_view name) {
  model::Timeline& p = app.doc.project;
  auto it = std::ranges::find(p.markers, marker_id, &model::Marker::id);
  if (it == p.markers.end()) {
    return;
  }
  // Kept as an index so that the write after push_undo_snapshot does not use an iterator taken
  // before it. Only the first marker with the id is renamed.
  const std::size_t index = static_cast<std::size_t>(it - p.markers.begin());
  model::push_undo_snapshot(p);
  p.markers[index].name.assign(name);
  p.mark_edited();
}

void truncate_silence(App& app, const TruncateSilenceModal& w) {
  const media::SilenceParams params{w.threshold_db, w.min_silence_s, w.keep_gap_s};
  auto report = media::truncate_silence(app.doc.project, params);
  // On failure the cache is kept and the error's display text goes to the status line as an error;
  // on success the report's four numbers fill the toast.
  if (!report) {
    set_status(app, fmt::format("Truncate Silence: {}", report.error().display()), kStatusError);
    return;
  }
  clear_tiles(app);
  set_status(app,
             toolkit::tr_format(app.settings.language, kSilenceTruncatedText, report->cuts,
                                report->removed_s, report->before_s, report->after_s),
             kStatusInfo);
}

void time_pitch(App& app, const TimePitchModal& w) {
  const std::string name = time_pitch_name(w);
  // Modes above 2 fall back to 0 (tempo), the same case time_pitch_name's default takes, so the
  // render and its name agree: mode 7 renders a tempo change with tempo_ratio and is named "Change
  // Tempo".
  const std::uint8_t mode = w.mode <= 2 ? w.mode : 0;
  // Only the parameter of the chosen mode is passed: tempo ratio for 0, semitones for 1, speed
  // ratio for 2.
  const float amount = mode == 0 ? w.tempo_ratio : mode == 1 ? w.semitones : w.speed_ratio;
  auto seconds =
      media::render_time_pitch(app.doc.project, static_cast<media::TimePitchMode>(mode), amount);
  // On success the value is the new duration in seconds, shown in the toast with two decimals.
  if (!seconds) {
    set_status(app, fmt::format("{}: {}", name, seconds.error().display()), kStatusError);
    return;
  }
  clear_tiles(app);
  set_status(app, toolkit::tr_format(app.settings.language, kTimePitchAppliedText, name, *seconds),
             kStatusInfo);
}

/// Removes every marker of `marker_id`, as one undoable edit; nothing when
/// none has it (an undo may have taken it while its editor was open).
void delete_marker(App& app, std::uint64_t marker_id) {
  model::Timeline& p = app.doc.project;
  // Checked first so that an absent marker costs no undo snapshot.
  if (std::ranges::find(p.markers, marker_id, &model::Marker::id) == p.markers.end()) {
    return;
  }
  model::push_undo_snapshot(p);
  std::erase_if(p.markers, [marker_id](const model::Marker& m) { return m.id == marker_id; });
  p.mark_edited();
}

}  // namespace

// {:.0f} rounds to whole hertz, so 440.4 gives "Tone 440Hz"; the text becomes the generated
// asset's name.
std::string tone_name(float frequency_hz) {
  return fmt::format("Tone {:.0f}Hz", frequency_hz);
}

std::string chirp_name(float start_hz, float end_hz) {
  return fmt::format("Chirp {:.0f}-{:.0f}Hz", start_hz, end_hz);
}

std::string loudness_normalize_name(float target_lufs) {
  return fmt::format("Loudness Normalize ({:.1f} LUFS)", target_lufs);
}

// Switches on the raw mode, so every value other than 1 or 2 is named as a tempo change. The +
// flag always prints the sign: 2 semitones gives "Change Pitch (+2.0 st)".
std::string time_pitch_name(const TimePitchModal& w) {
  switch (w.mode) {
    case 1:
      return fmt::format("Change Pitch ({:+.1f} st)", w.semitones);
    case 2:
      return fmt::format("Change Speed ({:.2f}×)", w.speed_ratio);
    default:
      return fmt::format("Change Tempo ({:.2f}×)", w.tempo_ratio);
  }
}

void run_tool_window_action(App& app, const ModalState& window) {
  const std::uint32_t rate = app.doc.project.sample_rate;
  // Dispatches on the window's alternative at compile time; alternatives with no branch fall
  // through and do nothing. All three generators use the project's sample rate.
  std::visit(
      [&](const auto& w) {
        using T = std::decay_t<decltype(w)>;
        if constexpr (std::is_same_v<T, GenerateToneModal>) {
          // Waveform bytes above 3 become shape 0 rather than an out-of-range enum value.
          const auto shape = static_cast<media::ToneShape>(w.waveform <= 3 ? w.waveform : 0);
          insert_generated_asset(
              app, media::generate_waveform_asset(tone_name(w.frequency_hz), rate, w.frequency_hz,
                                                  w.amplitude, w.duration_s, shape));
        } else if constexpr (std::is_same_v<T, GenerateChirpModal>) {
          insert_generated_asset(
              app, media::generate_chirp_asset(chirp_name(w.start_hz, w.end_hz), rate, w.start_hz,
                                               w.end_hz, w.amplitude, w.duration_s));
        } else if constexpr (std::is_same_v<T, GenerateWhiteNoiseModal>) {
          insert_generated_asset(
              app, media::generate_noise_asset("White Noise", rate, w.amplitude, w.duration_s));
        } else if constexpr (std::is_same_v<T, AmplifySelectionModal>) {
          apply_offline_effect(app, OfflineEffect{OfflineEffect::Amplify{w.gain_db}}, "Amplify");
        } else if constexpr (std::is_same_v<T, PeakNormalizeModal>) {
          apply_offline_effect(app, OfflineEffect{OfflineEffect::PeakNormalize{w.peak_dbfs}},
                               "Peak Normalize");
        } else if constexpr (std::is_same_v<T, LoudnessNormalizeModal>) {
          apply_offline_effect(
              app, OfflineEffect{OfflineEffect::LoudnessNormalize{w.target_lufs, w.max_peak_db}},
              loudness_normalize_name(w.target_lufs));
        } else if constexpr (std::is_same_v<T, TruncateSilenceModal>) {
          truncate_silence(app, w);
        } else if constexpr (std::is_same_v<T, EditMarkerModal>) {
          // A name that is empty after trimming Unicode spaces is dropped, with no rename and no
          // toast; the trimmed text, not the raw field, is stored and shown.
          const std::string_view name = model::trim_unicode_space(w.name);
          if (!name.empty()) {
            rename_marker(app, w.marker_id, name);
            set_status(app, toolkit::tr_format(app.settings.language, kMarkerRenamedText, name),
                       kStatusInfo);
          }
        } else if constexpr (std::is_same_v<T, ExportByMarkersModal>) {
          spawn_export_segments(app, w.format, w.include_before_first_marker);
        } else if constexpr (std::is_same_v<T, TimePitchModal>) {
          time_pitch(app, w);
        }
        // The devices window, the plug-in browser and the cheat sheet act by
        // themselves; the rest are not tool windows.
      },
      window);
}

std::string recording_channels_text(engine::RecordingChannels channels) {
  using Kind = engine::RecordingChannels::Kind;
  // Channels are stored from 0 and shown from 1: channel 1 as a pair reads "Input 2–3".
  const unsigned first = static_cast<unsigned>(channels.channel) + 1;
  switch (channels.kind) {
    case Kind::Mono:
      return fmt::format("Input: Mono · Input {}", first);
    case Kind::Pair:
      return fmt::format("Input: Stereo · Input {}–{}", first, first + 1);
    case Kind::Auto:
      break;
  }
  // Auto gives an empty text, which run_tool_window_requests takes as no toast.
  return {};
}

void list_devices_into(const engine::AudioEngine& e, ModalState& window) {
  if (auto* devices = std::get_if<AudioDevicesModal>(&window)) {
    // With no device handle both lists are emptied rather than left as they were.
    devices->outputs = e.devices ? engine::list_output_devices(*e.devices)
                                 : std::vector<engine::AudioDeviceInfo>{};
    devices->inputs =
        e.devices ? engine::list_input_devices(*e.devices) : std::vector<engine::AudioDeviceInfo>{};
  }
}

void run_tool_window_requests(App& app, const ToolWindowReport& report) {
  engine::AudioEngine& e = app.audio.engine;
  // Each request is independent and may set its own status in the same frame. The order matters
  // where requests interact: an output device switch is made before the test chime and the seek
  // check for an open stream.
  if (report.output_device) {
    const engine::OutputSwitchStatus s =
        engine::select_output_device(e, app.doc.project, *report.output_device);
    set_status(app, s.text, s.is_error ? kStatusError : kStatusInfo);
  }
  if (report.input_device) {
    engine::set_input_device(e, *report.input_device);
    set_status(app,
               toolkit::fill_text(menu_text(MenuText::InputChosen, app.settings.language),
                                  *report.input_device),
               kStatusInfo);
  }
  if (report.recording_channels) {
    e.recording_channels = *report.recording_channels;
    const std::string text = recording_channels_text(*report.recording_channels);
    if (!text.empty()) {
      set_status(app, text, kStatusInfo);
    }
  }
  // The test chime and the seek are dropped without a toast when no output stream is open.
  if (report.test_tone && output_stream_open(e)) {
    engine::request_test_tone(e);
    set_status(app,
               toolkit::fill_text(menu_text(MenuText::TestChime, app.settings.language),
                                  e.output_device_name.value_or("None")),
               kStatusInfo);
  }
  if (report.seek_frame && output_stream_open(e)) {
    e.seek(*report.seek_frame);
  }
  if (report.delete_marker) {
    delete_marker(app, *report.delete_marker);
    set_status(app, toolkit::tr(app.settings.language, kMarkerDeletedText), kStatusInfo);
  }
  if (report.keymap_preset) {
    set_keymap_preset(app, *report.keymap_preset);
  }
  // Both measurements use the same key and the whole project; their results are taken each frame
  // by show_tool_window through take_results.
  if (report.measure_silence) {
    app.overlay.measures.request_silence(measure_key(app), app.doc.project);
  }
  if (report.measure_loudness) {
    app.overlay.measures.request_loudness(measure_key(app), app.doc.project);
  }
}

void add_plugin(App& app, const PluginPick& r) {
  model::Timeline& p = app.doc.project;
  dsp::AuPluginSlot slot;
  // A fresh id from model::next_id identifies the new slot, which starts enabled.
  slot.id = model::next_id();
  slot.component_type = r.component_type;
  slot.component_subtype = r.component_subtype;
  slot.component_manufacturer = r.component_manufacturer;
  slot.name = r.name;
  slot.manufacturer_name = r.manufacturer_name;
  slot.enabled = true;
  std::string target;
  if (r.target.on_track) {
    model::Track* t = p.find_track(r.target.track_id);
    // A track that has gone drops the pick before any snapshot: no undo step, no engine sync and
    // no toast.
    if (t == nullptr) {
      return;
    }
    target = t->name;
    model::push_undo_snapshot(p);
    // The snapshot copies tracks by value: find the track again.
    p.find_track(r.target.track_id)->fx.au_plugins.push_back(slot);
  } else {
    target = kMasterBusName;
    model::push_undo_snapshot(p);
    p.master_fx.au_plugins.push_back(slot);
  }
  p.mark_edited();
  // The engine gets a new snapshot straight after the edit, so playback includes the added slot.
  sync_engine_snapshot(app);
  auto registry = app.audio.engine.registry;
  // Without a registry the slot stays in the project but no instance is opened or created; the
  // toast is still shown.
  if (registry) {
    if (r.open_ui_on_add) {
      // The plug-in window's title joins target and plug-in name, for example "Master Bus — "
      // followed by the slot's name.
      plugins::open_plugin_instance_async(registry, slot, p.sample_rate,
                                          fmt::format("{} — {}", target, slot.name));
    } else {
      // Not counted as a job and owing no message: a throw is only logged.
      start_job(
          app, [registry, slot](const JobReply&) { plugins::au_instantiate_job(registry, slot); },
          nullptr);
    }
  }
  set_status(app,
             toolkit::tr_format(app.settings.language, kPluginAddedText, slot.name,
                                slot.manufacturer_name, target),
             kStatusInfo);
}

// The five tables of this file; modal_layer_texts appends them to its own list.
std::vector<toolkit::LocalText> modal_action_texts() {
  return {kSilenceTruncatedText, kMarkerRenamedText, kTimePitchAppliedText, kPluginAddedText,
          kMarkerDeletedText};
}

}  // namespace vorlane::ui::shell
