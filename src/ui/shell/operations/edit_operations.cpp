/*
 * Implements the editing commands that `apply_command` dispatches: marks, clip selection and
 * nudging, deletes, trims, fades, splits, track switches, paste, duplicate, markers and generated
 * assets. Most commands read the playhead from the engine and the scope or selected track from the
 * view. They then call a model function that makes the change and reports whether it did. A toast
 * or status line follows only on success. `selected_track_index` and `find_clip_at` are the
 * lookups these commands build on.
 */
#include "ui/shell/operations/edit_operations.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <utility>

#include "model/clip_edit.hpp"
#include "model/navigation.hpp"
#include "model/tracks.hpp"
#include "ui/shell/app/app.hpp"
#include "ui/shell/commands/command_texts.hpp"
#include "ui/shell/operations/app_keyboard.hpp"
#include "ui/shell/operations/key_actions.hpp"
#include "ui/shell/operations/operation_helpers.hpp"

namespace vorlane::ui::shell {

using namespace operation_detail;

// ---- editing commands ------------------------------------------------------

void set_mark_in(App& app) {
  model::Timeline& p = app.doc.project;
  const std::uint64_t x = playhead_position(app.audio.engine);
  // The start moves only while a selection exists and the playhead lies before its end. With a
  // selection of 100..500, playhead 300 gives 300..500, while playhead 600 replaces it with an
  // empty selection at 600.
  if (p.selection.kind != model::SelectionKind::None && x < p.selection.end) {
    p.selection.start = x;
  } else {
    p.selection = selection_on_scope(app.ui.view, x, x);
  }
  toast_tr(app, kMarkInText, format_minutes_seconds(x, p.sample_rate));
}

void set_mark_out(App& app) {
  model::Timeline& p = app.doc.project;
  const std::uint64_t x = playhead_position(app.audio.engine);
  // The end moves only when it would stay after the start. Otherwise a new selection runs from
  // frame 0 to the playhead.
  if (p.selection.kind != model::SelectionKind::None && p.selection.start < x) {
    p.selection.end = x;
  } else {
    p.selection = selection_on_scope(app.ui.view, 0, x);
  }
  const std::uint64_t start = p.selection.start;
  toast_tr(app, kMarkOutText, format_minutes_seconds(start, p.sample_rate),
           format_minutes_seconds(x, p.sample_rate),
           static_cast<double>(x - start) / static_cast<double>(rate_of(p)));
}

void select_clip_at_playhead(App& app) {
  model::Timeline& p = app.doc.project;
  const std::uint64_t x = playhead_position(app.audio.engine);
  std::optional<ClipHit> hit;
  // The target track is searched first, then every track, so a clip on the chosen track wins over
  // one elsewhere at the same frame.
  if (const model::Track* t = target_track(p, app.ui.view)) {
    hit = find_clip_at(p.tracks, x, t->id);
  }
  if (!hit) {
    hit = find_clip_at(p.tracks, x);
  }
  if (!hit) {
    return;
  }
  app.ui.view.selected_clip = timeline::ClipRef{hit->track_id, hit->clip_id};
  // Selects exactly the clip's span on its own track, ordering the ends with min and max.
  p.selection = {model::SelectionKind::OneTrack, hit->track_id, std::min(hit->start, hit->end),
                 std::max(hit->start, hit->end)};
  toast_tr(app, kSelectedClipText, hit->name);
}

void nudge_clip(App& app, std::int64_t ms) {
  model::Timeline& p = app.doc.project;
  timeline::TimelineViewState& v = app.ui.view;
  std::optional<timeline::ClipRef> chosen;
  // Uses the selected clip when it still resolves. Otherwise it uses the target track's clip under
  // the playhead, or that track's first clip when none is under it.
  if (selected_clip(p, v) != nullptr) {
    chosen = v.selected_clip;
  } else if (const model::Track* t = target_track(p, v); t != nullptr && !t->clips.empty()) {
    const std::uint64_t x = playhead_position(app.audio.engine);
    const model::Clip* pick = &t->clips.front();
    for (const model::Clip& c : t->clips) {
      if (c.timeline_start <= x && x <= c.end()) {
        pick = &c;
        break;
      }
    }
    chosen = timeline::ClipRef{t->id, pick->id};
  }
  if (!chosen) {
    return;
  }
  v.selected_clip = chosen;
  // Milliseconds are converted to frames at the project rate: 10 ms at 48000 Hz is 480 frames, and
  // negative values move the clip left.
  const std::int64_t offset =
      frames_of(static_cast<double>(rate_of(p)), static_cast<double>(ms) / 1000.0);
  if (model::move_clip(p, chosen->track_id, chosen->clip_id, offset)) {
    toast_tr(app, kNudgedText, ms);
  }
}

// The keyboard's delete: with its toasts, and ripple on a clip does nothing
// special.
void delete_selection_or_clip(App& app, bool ripple) {
  model::Timeline& p = app.doc.project;
  timeline::TimelineViewState& v = app.ui.view;
  if (model::selection_counts(p.selection)) {
    model::delete_range(p, p.selection, ripple);
    toast_tr(app, ripple ? kRippleDeletedText : kDeletedSelectionText);
    return;
  }
  if (v.selected_clip &&
      model::remove_clip(p, v.selected_clip->track_id, v.selected_clip->clip_id)) {
    // Cleared so the view no longer refers to the removed clip.
    v.selected_clip.reset();
    toast_tr(app, kDeletedClipText);
  }
}

// The menu's delete and ripple delete: quiet, and the ripple form needs a
// time selection.
void delete_selection(App& app, bool ripple) {
  model::Timeline& p = app.doc.project;
  if (model::selection_counts(p.selection)) {
    model::delete_range(p, p.selection, ripple);
    return;
  }
  timeline::TimelineViewState& v = app.ui.view;
  // Ripple without a time selection does nothing.
  if (!ripple && v.selected_clip &&
      model::remove_clip(p, v.selected_clip->track_id, v.selected_clip->clip_id)) {
    v.selected_clip.reset();
  }
}

void track_switch(App& app, bool model::Track::*field, std::string_view on, std::string_view off) {
  model::Timeline& p = app.doc.project;
  const auto idx = selected_track_index(p, app.ui.view);
  if (!idx) {
    return;
  }
  model::Track& t = p.tracks[*idx];
  t.*field = !(t.*field);
  p.mark_edited();
  // The status names the track and the word for the state after the flip.
  set_status(app, fmt::format("{}: {}", t.name, t.*field ? on : off), kStatusInfo);
}

void cycle_view_mode(App& app) {
  model::Timeline& p = app.doc.project;
  const auto idx = selected_track_index(p, app.ui.view);
  if (!idx) {
    return;
  }
  model::Track& t = p.tracks[*idx];
  std::string_view name;
  // Cycles Waveform, Spectrogram, Split and back to Waveform; any other mode also lands on
  // Waveform.
  switch (t.view_mode) {
    case model::TrackViewMode::Waveform:
      t.view_mode = model::TrackViewMode::Spectrogram;
      name = "Spectrogram";
      break;
    case model::TrackViewMode::Spectrogram:
      t.view_mode = model::TrackViewMode::Split;
      name = "Split (Wave + Spec)";
      break;
    case model::TrackViewMode::Split:
    default:
      t.view_mode = model::TrackViewMode::Waveform;
      name = "Waveform";
      break;
  }
  set_status(app, fmt::format("Track view mode: {}", name), kStatusInfo);
}

void silence_selection(App& app) {
  // Without a usable range, it shows an error instead of applying the effect.
  if (!model::selection_counts(app.doc.project.selection)) {
    set_status(app, toolkit::tr(app.settings.language, kSilenceNeedsRangeText), kStatusError);
    return;
  }
  apply_offline_effect(app, {OfflineEffect::Silence{}}, "Silence");
}

void select_adjacent_track(App& app, bool down) {
  const model::Timeline& p = app.doc.project;
  timeline::TimelineViewState& v = app.ui.view;
  if (const auto idx = selected_track_index(p, v)) {
    std::size_t next = *idx;
    if (down) {
      // Clamped at both ends: moving down from the last track or up from the first leaves the
      // selection in place. `p.tracks` is non-empty here because an index was found.
      next = std::min(next + 1, p.tracks.size() - 1);
    } else if (next > 0) {
      --next;
    }
    v.selected_track = p.tracks[next].id;
  }
}

void trim_clip_start(App& app, bool ripple) {
  const Scope s = scope_of(app.ui.view);
  const auto [ok, to] = model::trim_clip_start_at(
      app.doc.project, playhead_position(app.audio.engine), s.one_track, s.track_id, ripple);
  if (ok) {
    if (ripple) {
      // Only the ripple form moves the playhead, to the frame the model returned.
      seek_if_open(app, to);
    }
    toast_tr(app, ripple ? kRippleTrimStartText : kTrimStartText);
  }
}

void trim_clip_end(App& app, bool ripple) {
  const Scope s = scope_of(app.ui.view);
  if (model::trim_clip_end_at(app.doc.project, playhead_position(app.audio.engine), s.one_track,
                              s.track_id, ripple)) {
    toast_tr(app, ripple ? kRippleTrimEndText : kTrimEndText);
  }
}

void fade_to_playhead(App& app, bool in) {
  const Scope s = scope_of(app.ui.view);
  if (const auto secs = model::set_clip_fade_at(
          app.doc.project, playhead_position(app.audio.engine), s.one_track, s.track_id, in)) {
    toast_tr(app, in ? kFadeInText : kFadeOutText, *secs);
  }
}

void split_at_playhead(App& app) {
  const Scope s = scope_of(app.ui.view);
  if (model::split_at(app.doc.project, playhead_position(app.audio.engine), s.one_track,
                      s.track_id)) {
    toast_tr(app, kSplitText);
  }
}

void toggle_mono_monitor(App& app, bool announce) {
  model::Timeline& p = app.doc.project;
  p.master_fx.mono_monitor = !p.master_fx.mono_monitor;
  p.mark_edited();
  if (announce) {
    toast_tr(app, p.master_fx.mono_monitor ? kMonoOnText : kMonoOffText);
  }
}

void new_audio_track(App& app, bool announce) {
  model::Timeline& p = app.doc.project;
  const std::size_t n = p.tracks.size() + 1;
  app.ui.view.selected_track = model::add_default_track(p, fmt::format("Audio {}", n));
  if (announce) {
    toast_tr(app, kCreatedTrackText, n);
  }
}

void paste_at_playhead(App& app) {
  model::Timeline& p = app.doc.project;
  // `value_or(0)` covers the empty project, where no index exists; a stale selection already falls
  // back to track 0 inside the lookup.
  if (model::paste_clipboard(p, playhead_position(app.audio.engine),
                             selected_track_index(p, app.ui.view).value_or(0),
                             app.doc.clipboard.entries)) {
    toast_tr(app, kPastedText);
  }
}

void duplicate_selected_clip(App& app) {
  const timeline::TimelineViewState& v = app.ui.view;
  if (v.selected_clip &&
      model::duplicate_clip(app.doc.project, v.selected_clip->track_id, v.selected_clip->clip_id)) {
    toast_tr(app, kDuplicatedText);
  }
}

void select_all(App& app) {
  model::Timeline& p = app.doc.project;
  // An empty project leaves the selection unchanged.
  if (const std::uint64_t end = model::project_end_frame(p.tracks); end > 0) {
    p.selection = {model::SelectionKind::AllTracks, 0, 0, end};
  }
}

// ---- operations shared across the shell ------------------------------------

std::optional<std::size_t> selected_track_index(const model::Timeline& project,
                                                const timeline::TimelineViewState& view) noexcept {
  if (project.tracks.empty()) {
    return std::nullopt;
  }
  if (view.selected_track) {
    for (std::size_t i = 0; i < project.tracks.size(); ++i) {
      if (project.tracks[i].id == *view.selected_track) {
        return i;
      }
    }
  }
  // A missing or stale selected id falls back to the first track.
  return 0;
}

void add_marker_at_playhead(App& app) {
  model::Timeline& p = app.doc.project;
  const std::uint64_t pos = playhead_position(app.audio.engine);
  const std::size_t count = p.markers.size();
  // Names follow the marker count, and colours cycle through eight indices: the ninth marker gets
  // colour 0 again.
  std::string name = fmt::format("M{}", count + 1);
  // The snapshot is taken before the change, so undo restores the marker list as it was.
  model::push_undo_snapshot(p);
  model::Marker m;
  m.name = name;
  m.id = model::next_id();
  m.frame = pos;
  m.color_idx = static_cast<std::uint8_t>(count % 8);
  p.markers.push_back(std::move(m));
  model::sort_markers_small(p.markers);
  p.mark_edited();
  toast_tr(app, kMarkerAddedText, name, format_minutes_seconds(pos, p.sample_rate));
}

void toggle_volume_automation(App& app) {
  model::Timeline& p = app.doc.project;
  model::Track* t = nullptr;
  if (app.ui.view.selected_track) {
    t = p.find_track(*app.ui.view.selected_track);
  } else if (!p.tracks.empty()) {
    t = &p.tracks.front();
  }
  if (t == nullptr) {
    return;
  }
  t->show_automation = !t->show_automation;
  app.ui.view.selected_track = t->id;
  toast_tr(app, kAutomationText,
           toolkit::tr(app.settings.language,
                       t->show_automation ? kAutomationShownWord : kAutomationHiddenWord),
           t->name);
}

void insert_generated_asset(App& app, core::CoreResult<model::AssetHandle> result) {
  if (!result) {
    set_status(app, fmt::format("Generate error: {}", result.error().display()), kStatusError);
    return;
  }
  const model::AssetHandle asset = std::move(*result);
  model::Timeline& p = app.doc.project;
  const std::uint64_t position = playhead_position(app.audio.engine);
  timeline::TimelineViewState& v = app.ui.view;
  v.selected_track = model::add_track(p, asset, position);
  // The first track resets scrolling and picks a zoom that fills 85% of the lane. A 1000 px lane
  // and 10 s of audio give 85 px/s. The lane counts as at least 300 px, the duration as at least 2
  // s, and the result is clamped to 0.15..4000.
  if (p.tracks.size() == 1) {
    v.scroll_s = 0.0;
    v.px_per_s = std::clamp(std::max<double>(v.lane_width, 300.0) * 0.85 /
                                std::max(model::project_duration_secs(p), 2.0),
                            0.15, 4000.0);
  }
  const double seconds = static_cast<double>(asset->total_frames()) /
                         static_cast<double>(std::max(asset->sample_rate(), 1u));
  set_status(app, toolkit::tr_format(app.settings.language, kGeneratedText, asset->name(), seconds),
             kStatusInfo);
}

std::optional<ClipHit> find_clip_at(std::span<const model::Track> tracks, std::uint64_t frame,
                                    std::optional<std::uint64_t> track_id) {
  for (const model::Track& t : tracks) {
    if (track_id && t.id != *track_id) {
      continue;
    }
    for (const model::Clip& c : t.clips) {
      // Both edges are inclusive, so a frame on the boundary of two adjacent clips hits the one
      // that comes first in the track's list.
      if (c.timeline_start <= frame && frame <= c.end()) {
        return ClipHit{t.id, c.id, c.timeline_start, c.end(), c.name};
      }
    }
  }
  return std::nullopt;
}

}  // namespace vorlane::ui::shell
