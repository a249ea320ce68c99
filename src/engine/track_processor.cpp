#include "engine/track_processor.hpp"

#include "dsp/numeric.hpp"

namespace vorlane::engine {

TrackProcessor::TrackProcessor(float rate, std::size_t block_frames)
    : strip(dsp::channel_strip_new(rate)), left(block_frames, 0.0f), right(block_frames, 0.0f) {
  dsp::strip_reserve_lines(strip, rate);
  dsp::pdc_reserve(pdc, dsp::kStripNoiseFftSize);
}

std::vector<std::shared_ptr<TrackProcessor>> TrackProcessorCache::prepare(
    const std::vector<model::Track>& tracks, std::uint32_t rate, std::size_t block_frames) {
  const auto r = static_cast<float>(dsp::floor_rate(rate));
  std::unordered_map<std::uint64_t, std::shared_ptr<TrackProcessor>> next;
  std::vector<std::shared_ptr<TrackProcessor>> list;
  list.reserve(tracks.size());
  for (const model::Track& t : tracks) {
    auto [slot, first] = next.try_emplace(t.id);
    if (!first) {
      // Two tracks with one id must still not share a processor: the mixer
      // renders tracks in parallel.
      list.push_back(std::make_shared<TrackProcessor>(r, block_frames));
      continue;
    }
    const auto it = by_id_.find(t.id);
    slot->second =
        it != by_id_.end() ? it->second : std::make_shared<TrackProcessor>(r, block_frames);
    list.push_back(slot->second);
  }
  by_id_ = std::move(next);
  return list;
}

}  // namespace vorlane::engine
