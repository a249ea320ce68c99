/*
 * Builds the immutable snapshot the mixer plays from a Timeline, and answers questions about it.
 * build_playback_snapshot copies the tracks (sharing their assets) and derives the end frame and
 * the compensation bit. build_prepared_snapshot then attaches the cache's processors.
 * prepare_plugin_instances creates plug-in instances on the UI thread ahead of playback, and
 * snapshot_wrap_range picks the range looping playback wraps in.
 */
#include "engine/playback_snapshot.hpp"

#include <algorithm>

#include "engine/mixer_block.hpp"
#include "engine/track_processor.hpp"
#include "media/mix_renderer.hpp"

namespace vorlane::engine {

model::Track snapshot_track(const model::Track& track) {
  // Every field of a track is a value except the clips' asset handles, which
  // the copy shares: this is the deep copy without audio.
  return track;
}

std::uint64_t project_end_frame(const std::vector<model::Track>& tracks) noexcept {
  std::uint64_t end = 0;
  for (const model::Track& track : tracks) {
    for (const model::Clip& clip : track.clips) {
      end = std::max(end, clip.end());
    }
  }
  return end;
}

PlaybackSnapshot build_playback_snapshot(const model::Timeline& project) {
  PlaybackSnapshot s;
  s.loop_range = project.loop_range;
  // A selection with start >= end leaves selection_loop_range inactive, so the wrap falls back to
  // the stored loop.
  if (project.selection_loop_range &&
      project.selection_loop_range->first < project.selection_loop_range->second) {
    s.selection_loop_range = {true, project.selection_loop_range->first,
                              project.selection_loop_range->second};
  }
  s.tracks.reserve(project.tracks.size());
  for (const model::Track& track : project.tracks) {
    s.tracks.push_back(snapshot_track(track));
  }
  s.master_fx = project.master_fx;
  s.end_frame = project_end_frame(s.tracks);
  s.noise_profile = project.noise_profile;
  s.revision = project.revision;
  s.sample_rate = project.sample_rate;
  s.master_gain_db = project.master_gain_db;
  s.loop_enabled = project.loop_enabled;
  // Solo is checked over every track because one soloed track changes which tracks count as
  // audible.
  const bool any_solo =
      std::any_of(s.tracks.begin(), s.tracks.end(), [](const model::Track& t) { return t.solo; });
  s.compensate = tracks_may_compensate(s.tracks, any_solo);
  return s;
}

PlaybackSnapshot build_prepared_snapshot(const model::Timeline& project,
                                         TrackProcessorCache& cache) {
  PlaybackSnapshot s = build_playback_snapshot(project);
  // The mixer's block size and the compensate bit go to the cache, so the processors are sized the
  // way the mixer will run them.
  s.processors = cache.prepare(s.tracks, s.sample_rate, kMixerBlockFrames, s.compensate);
  return s;
}

void prepare_plugin_instances(plugins::AuInstanceRegistry& registry,
                              const PlaybackSnapshot& snapshot) {
  const bool any_solo = std::any_of(snapshot.tracks.begin(), snapshot.tracks.end(),
                                    [](const model::Track& t) { return t.solo; });
  auto prepare = [&registry](const std::vector<dsp::AuPluginSlot>& slots) {
    for (const dsp::AuPluginSlot& slot : slots) {
      if (slot.enabled) {
        registry.get_or_create_instance(slot);
      }
    }
  };
  for (const model::Track& track : snapshot.tracks) {
    // Muted and non-soloed tracks get no instances; the master's enabled slots always do.
    if (media::track_audible(track, any_solo)) {
      prepare(track.fx.au_plugins);
    }
  }
  prepare(snapshot.master_fx.au_plugins);
}

std::vector<std::uint64_t> project_plugin_slot_ids(const model::Timeline& project) {
  std::vector<std::uint64_t> ids;
  for (const model::Track& track : project.tracks) {
    for (const dsp::AuPluginSlot& slot : track.fx.au_plugins) {
      // Every slot is listed, enabled or not, in the order the header states.
      ids.push_back(slot.id);
    }
  }
  for (const dsp::AuPluginSlot& slot : project.master_fx.au_plugins) {
    ids.push_back(slot.id);
  }
  return ids;
}

std::optional<LoopWrap> snapshot_wrap_range(const PlaybackSnapshot& snap) noexcept {
  // Example: an active selection [100, 200) beats a stored loop [0, 1000). A stored [500, 500) is
  // skipped for [0, end_frame). No clips gives nullopt, meaning nothing to wrap.
  if (snap.selection_loop_range.active) {
    return LoopWrap{snap.selection_loop_range.start, snap.selection_loop_range.end};
  }
  if (snap.loop_range && snap.loop_range->first < snap.loop_range->second) {
    return LoopWrap{snap.loop_range->first, snap.loop_range->second};
  }
  if (snap.end_frame > 0) {
    return LoopWrap{0, snap.end_frame};
  }
  return std::nullopt;
}

}  // namespace vorlane::engine
