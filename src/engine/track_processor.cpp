/*
 * Prepares per-track mixer processors on the UI thread and hands their pre-made memory to the
 * mixer. prepare works out which parts each track needs room for, reuses the processor cached
 * under the track id, and makes only the room not yet made for it. take_strip_room and
 * take_compensation_room then move that memory into the strip and the compensation line without
 * allocating.
 */
#include "engine/track_processor.hpp"

#include <algorithm>

#include "dsp/numeric.hpp"
#include "media/mix_renderer.hpp"

namespace vorlane::engine {

TrackProcessor::TrackProcessor(float rate, std::size_t block_frames)
    : strip(dsp::channel_strip_new(rate)), left(block_frames, 0.0f), right(block_frames, 0.0f) {}

bool tracks_may_compensate(const std::vector<model::Track>& tracks, bool any_solo) noexcept {
  return std::any_of(tracks.begin(), tracks.end(), [any_solo](const model::Track& t) {
    // Noise reduction or any enabled plug-in slot counts as possible latency, but only on a track
    // media::track_audible accepts.
    const bool latent = t.fx.noise_reduction.enabled ||
                        std::any_of(t.fx.au_plugins.begin(), t.fx.au_plugins.end(),
                                    [](const dsp::AuPluginSlot& s) { return s.enabled; });
    return latent && media::track_audible(t, any_solo);
  });
}

std::uint8_t track_room_parts(const model::Track& track, bool any_solo, bool compensate) noexcept {
  std::uint8_t parts = dsp::strip_parts_on(track.fx);
  if (compensate && media::track_audible(track, any_solo)) {
    parts |= kTrackCompensation;
  }
  return parts;
}

void make_track_room(TrackProcessor& p, float rate, std::uint8_t parts) {
  dsp::strip_make_room(p.room, rate, parts);
  if ((parts & kTrackCompensation) != 0) {
    dsp::pdc_reserve(p.compensation_room, kCompensationRoom);
  }
}

void take_strip_room(TrackProcessor& p, const model::Track& track) noexcept {
  dsp::strip_take_room(p.strip, p.room, track.fx);
}

void take_compensation_room(TrackProcessor& p) noexcept {
  // The capacity test makes the move one-way: once the line holds at least as much, later calls
  // leave both alone, and the smaller vectors swapped out end up in compensation_room.
  if (p.pdc.left.capacity() < p.compensation_room.left.capacity()) {
    // The line is empty or shorter: its delay is set again right after, which
    // clears the line, so nothing heard is lost.
    p.pdc.left.swap(p.compensation_room.left);
    p.pdc.right.swap(p.compensation_room.right);
    p.pdc.delay = p.compensation_room.delay;
  }
}

std::vector<std::shared_ptr<TrackProcessor>> TrackProcessorCache::prepare(
    const std::vector<model::Track>& tracks, std::uint32_t rate, std::size_t block_frames,
    bool compensate) {
  const auto r = static_cast<float>(dsp::floor_rate(rate));
  if (r != rate_) {
    by_id_.clear();
    rate_ = r;
  }
  const bool any_solo =
      std::any_of(tracks.begin(), tracks.end(), [](const model::Track& t) { return t.solo; });
  // Built afresh on each call, so ids of tracks that are gone drop out when it replaces by_id_.
  std::unordered_map<std::uint64_t, Entry> next;
  std::vector<std::shared_ptr<TrackProcessor>> list;
  list.reserve(tracks.size());
  for (const model::Track& t : tracks) {
    const std::uint8_t parts = track_room_parts(t, any_solo, compensate);
    auto [slot, first] = next.try_emplace(t.id);
    // A repeated id's processor is never cached, so it is built with its room again on every
    // prepare.
    if (!first) {
      // Two tracks with one id must still not share a processor: the mixer
      // renders tracks in parallel.
      auto fresh = std::make_shared<TrackProcessor>(r, block_frames);
      make_track_room(*fresh, r, parts);
      list.push_back(std::move(fresh));
      continue;
    }
    Entry& entry = slot->second;
    if (const auto it = by_id_.find(t.id); it != by_id_.end()) {
      entry = it->second;
    } else {
      entry.processor = std::make_shared<TrackProcessor>(r, block_frames);
    }
    // With room_made = 8 (kTrackCompensation) and parts = 8 | s for a strip bit s, missing is s
    // alone, so memory the mixer may already have taken is never written again.
    if (const std::uint8_t missing = parts & ~entry.room_made; missing != 0) {
      make_track_room(*entry.processor, r, missing);
      entry.room_made |= missing;
    }
    list.push_back(entry.processor);
  }
  by_id_ = std::move(next);
  return list;
}

}  // namespace vorlane::engine
