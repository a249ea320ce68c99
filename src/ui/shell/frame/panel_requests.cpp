/*
 * Carries out the panels' requests once the frame has drawn, in the order transport command,
 * toolbar, effects action, timeline action. The effects dispatcher first copies the shown track's
 * effect settings. It then switches on the action code to learn a noise profile, start an offline
 * render through a hook, open, move, remove or render plug-in slots located by `find_slot`, or
 * reset meters. The timeline dispatcher applies the rows' requests before its own code. Outcomes
 * are reported with `set_status`, using the five-language texts defined here.
 */
#include "ui/shell/frame/panel_requests.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/recorder.hpp"
#include "media/au_render.hpp"
#include "media/noise_profile_learner.hpp"
#include "model/tracks.hpp"
#include "ui/fx/shown_track.hpp"
#include "ui/shell/frame/bars_hook.hpp"
#include "ui/shell/operations/apply_command.hpp"
#include "ui/timeline/row_requests.hpp"
#include "ui/toolkit/local_format.hpp"

namespace vorlane::ui::shell {

const toolkit::LocalText kCapturedNoiseProfileText{
    "Đã lấy mẫu Noise Profile.", "Captured Noise Profile.", "ノイズプロファイルを取得しました。",
    "已采样噪声特征。", "노이즈 프로필을 샘플링했습니다."};
const toolkit::LocalText kRemovedPluginText{
    "Đã gỡ Audio Unit '{}'.", "Removed Audio Unit '{}'.", "Audio Unit「{}」を削除しました。",
    "已移除 Audio Unit「{}」。", "Audio Unit '{}'을(를) 제거했습니다."};
const toolkit::LocalText kRenderedPluginChainText{
    "Đã render chuỗi Audio Units vào clip.", "Rendered Audio Units chain to clip.",
    "Audio Units チェーンをクリップにレンダリングしました。", "已将 Audio Units 链渲染到片段。",
    "Audio Units 체인을 클립으로 렌더링했습니다."};
const toolkit::LocalText kResetMetersText{
    "Đã đặt lại bộ đo LUFS & True Peak Hold.", "Reset LUFS & True Peak Hold meters.",
    "LUFS & トゥルーピークホールドをリセットしました。", "已重置 LUFS 与真峰值保持表头。",
    "LUFS 및 트루피크 홀드 미터를 초기화했습니다."};

// A new table belongs in this list as well, since the font atlas takes its glyph coverage from it.
std::vector<toolkit::LocalText> panel_request_texts() {
  return {kCapturedNoiseProfileText, kRemovedPluginText, kRenderedPluginChainText,
          kResetMetersText};
}

namespace {

using fx::FxPanelCode;

/// A plug-in slot found by id: its list, its index, and the track holding it
/// (null for the master bus).
struct SlotRef {
  std::vector<dsp::AuPluginSlot>* list = nullptr;
  std::size_t index = 0;
  const model::Track* track = nullptr;
};

// Bit 0 of `on_track` picks the track with `track_id`, otherwise the master bus. The result is
// none when that track is gone or no slot carries `target_id`; otherwise it is the first slot with
// that id.
std::optional<SlotRef> find_slot(model::Timeline& project, const fx::FxPanelAction& a) {
  std::vector<dsp::AuPluginSlot>* list = nullptr;
  const model::Track* track = nullptr;
  if ((a.on_track & 1) != 0) {
    model::Track* t = project.find_track(a.track_id);
    if (t == nullptr) {
      return std::nullopt;
    }
    list = &t->fx.au_plugins;
    track = t;
  } else {
    list = &project.master_fx.au_plugins;
  }
  auto it = std::ranges::find(*list, a.target_id, &dsp::AuPluginSlot::id);
  if (it == list->end()) {
    return std::nullopt;
  }
  // The index stays valid only until the list changes.
  return SlotRef{list, static_cast<std::size_t>(it - list->begin()), track};
}

void render(App& app, const OfflineRender& what, std::string_view name) {
  // Without the hook, the render request does nothing.
  if (app.hooks.apply_offline_render) {
    app.hooks.apply_offline_render(app, what, name);
  }
}

void clear_spectrograms(App& app) {
  if (app.hooks.clear_spectrogram_cache) {
    app.hooks.clear_spectrogram_cache(app);
  }
}

}  // namespace

model::Track* fx_target_track(App& app) {
  return fx::shown_track(app.doc.project, app.ui.view.selected_track);
}

// Each dispatcher runs even when an earlier one has changed the project.
void apply_panel_requests(App& app, const PanelRequests& requests, toolkit::Language language) {
  if (requests.transport_command) {
    apply_command(app, *requests.transport_command);
  }
  apply_toolbar_requests(app, requests.toolbar);
  dispatch_fx_panel_action(app, requests.fx, language);
  dispatch_timeline_action(app, requests.timeline);
}

void dispatch_fx_panel_action(App& app, const fx::FxPanelAction& a, toolkit::Language language) {
  if (a.code == static_cast<std::uint8_t>(FxPanelCode::None)) {
    return;
  }
  model::Timeline& project = app.doc.project;
  // A copy: the operations below may change or drop the track.
  std::optional<dsp::TrackFxConfig> target_fx;
  // With no tracks, `target_fx` stays empty: the EQ, compressor, delay and reverb renders then do
  // nothing, and noise reduction uses a default config.
  if (const model::Track* t = fx_target_track(app)) {
    target_fx = t->fx;
  }

  switch (static_cast<FxPanelCode>(a.code)) {
    case FxPanelCode::CaptureNoiseProfile: {
      // Learns from the project as it stands. Success shows the localized toast; failure shows the
      // learner's own error text.
      auto learned = media::learn_noise_profile(project);
      if (learned) {
        set_status(app, toolkit::tr(language, kCapturedNoiseProfileText), kStatusInfo);
      } else {
        set_status(app, learned.error(), kStatusError);
      }
      break;
    }
    case FxPanelCode::ApplyNoiseReduction:
      // Without a captured profile nothing happens and no status is set.
      if (project.noise_profile) {
        NoiseReductionRender nr{*project.noise_profile, target_fx ? target_fx->noise_reduction
                                                                  : dsp::NoiseReductionConfig{}};
        render(app, nr, "Noise Reduction");
      }
      break;
    case FxPanelCode::RenderEq:
      if (target_fx) {
        render(app, target_fx->eq, "Parametric EQ");
      }
      break;
    case FxPanelCode::RenderCompressor:
      if (target_fx) {
        render(app, target_fx->compressor, "Compressor");
      }
      break;
    case FxPanelCode::RenderDelay:
      if (target_fx) {
        render(app, target_fx->delay, "Stereo Delay");
      }
      break;
    case FxPanelCode::RenderReverb:
      if (target_fx) {
        render(app, target_fx->reverb, "Stereo Reverb");
      }
      break;
    case FxPanelCode::OpenPluginBrowser:
      if (app.hooks.open_au_browser) {
        // The browser receives whether a track is targeted, along with the target id as given.
        app.hooks.open_au_browser(app, (a.on_track & 1) != 0, a.target_id);
      }
      break;
    case FxPanelCode::OpenPluginWindow:
      if (auto slot = find_slot(project, a)) {
        const dsp::AuPluginSlot& s = (*slot->list)[slot->index];
        // Example: a slot 'Reverb' on track 'Vocals' gets the title 'Vocals — Reverb'; on the
        // master bus it gets 'Master Bus — Reverb'.
        std::string title = slot->track != nullptr
                                ? fmt::format("{} — {}", slot->track->name, s.name)
                                : fmt::format("Master Bus — {}", s.name);
        plugins::open_plugin_instance_async(app.audio.engine.registry, s, project.sample_rate,
                                            std::move(title));
      }
      break;
    case FxPanelCode::LookUpPluginInstance:
      touch_plugin_instances(app.audio.engine, project);
      break;
    case FxPanelCode::RemovePluginSlot:
      if (auto slot = find_slot(project, a)) {
        // The name is copied before the erase destroys the slot.
        const std::string name = (*slot->list)[slot->index].name;
        // The undo snapshot copies the lists; the project's own stay in place.
        model::push_undo_snapshot(project);
        // Later slots shift down one place.
        slot->list->erase(slot->list->begin() + static_cast<std::ptrdiff_t>(slot->index));
        project.mark_edited();
        set_status(app, toolkit::tr_format(language, kRemovedPluginText, name), kStatusInfo);
      }
      break;
    case FxPanelCode::MovePluginSlot:
      if (auto slot = find_slot(project, a)) {
        // The new index is clamped to the list. With three slots, index 2 and delta +1 give 2, so
        // nothing changes and no undo step is pushed. Index 0 and delta +2 swap the first and last
        // slots and leave the middle one in place.
        const auto last = static_cast<std::int64_t>(slot->list->size()) - 1;
        const auto i = static_cast<std::int64_t>(slot->index);
        const std::int64_t j = std::clamp<std::int64_t>(i + a.delta, 0, last);
        if (j != i) {
          model::push_undo_snapshot(project);
          std::swap((*slot->list)[static_cast<std::size_t>(i)],
                    (*slot->list)[static_cast<std::size_t>(j)]);
          project.mark_edited();
        }
      }
      break;
    case FxPanelCode::RenderPluginChain: {
      // Plug-in instances are touched before the chain is prepared.
      touch_plugin_instances(app.audio.engine, project);
      auto prepared = media::prepare_au_render(project, a.target_id);
      if (prepared) {
        // On success the spectrogram cache is cleared; on failure the error's display text becomes
        // the status.
        clear_spectrograms(app);
        set_status(app, toolkit::tr(language, kRenderedPluginChainText), kStatusInfo);
      } else {
        set_status(app, fmt::format("Render Audio Units: {}", prepared.error().display()),
                   kStatusError);
      }
      break;
    }
    case FxPanelCode::ResetMeters:
      // The toast is shown whether or not an output stream is open.
      app.audio.engine.reset_meters();
      set_status(app, toolkit::tr(language, kResetMetersText), kStatusInfo);
      break;
    case FxPanelCode::ClearSpectrogramCache:
      clear_spectrograms(app);
      break;
    default:
      break;
  }
}

void dispatch_timeline_action(App& app, const timeline::TimelineAction& a) {
  using timeline::TimelineActionCode;
  model::Timeline& project = app.doc.project;
  // The rows' requests are applied first, whatever the code, None included.
  timeline::apply_row_requests(project, app.ui.view, a.rows);
  switch (a.code) {
    case TimelineActionCode::Seek:
      // Without an open output stream the seek is dropped.
      if (output_stream_open(app.audio.engine)) {
        app.audio.engine.seek(a.value);
      }
      break;
    case TimelineActionCode::SelectTrack:
      // Selecting a track also opens the side panel on its track tab.
      app.ui.view.selected_track = a.value;
      app.ui.fx_panel_open = true;
      app.ui.fx_panel_master_tab = false;
      break;
    case TimelineActionCode::AddTrack: {
      // The name counts the tracks before the add, so with three tracks the new one is 'Audio 4';
      // the new track becomes selected.
      const std::uint64_t id =
          model::add_default_track(project, fmt::format("Audio {}", project.tracks.size() + 1));
      app.ui.view.selected_track = id;
      break;
    }
    case TimelineActionCode::ImportAudio:
      if (app.hooks.show_import_dialog) {
        app.hooks.show_import_dialog(app);
      }
      break;
    case TimelineActionCode::LoadDemo:
      if (app.hooks.load_demo_clips) {
        app.hooks.load_demo_clips(app);
      }
      break;
    case TimelineActionCode::StartRecording: {
      // The recorder gets the settings' language, not the frame's copy.
      const engine::RecordStartReport report = engine::start_recording(
          app.audio.engine, project, static_cast<std::uint8_t>(app.settings.language));
      // Only a track the recorder added becomes selected.
      if (report.added_track) {
        app.ui.view.selected_track = *report.added_track;
      }
      set_status(app, report.status, report.is_error ? kStatusError : kStatusInfo);
      break;
    }
    case TimelineActionCode::EditMarker: {
      // The modal starts from the marker's name, id and frame; an unknown id opens nothing.
      auto it = std::ranges::find(project.markers, a.value, &model::Marker::id);
      if (it != project.markers.end()) {
        open_modal(app, EditMarkerModal{it->name, it->id, it->frame});
      }
      break;
    }
    case TimelineActionCode::None:
    default:
      break;
  }
}

}  // namespace vorlane::ui::shell
