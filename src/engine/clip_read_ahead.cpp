#include "engine/clip_read_ahead.hpp"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <new>
#include <utility>

#include "dsp/numeric.hpp"
#include "media/mix_renderer.hpp"

namespace vorlane::engine {

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

}  // namespace

void clips_ahead(const PlaybackSnapshot& snapshot, std::uint64_t position, std::uint64_t frames,
                 std::vector<ReadAheadRange>& out) {
  if (frames == 0) {
    return;
  }
  // The timeline pieces of the window: up to the loop end, then from the
  // loop start (further wraps play the same frames again).
  std::array<std::pair<std::uint64_t, std::uint64_t>, 2> pieces{};
  std::size_t piece_count = 0;
  const std::optional<LoopWrap> wrap =
      snapshot.loop_enabled ? snapshot_wrap_range(snapshot) : std::nullopt;
  if (wrap) {
    const std::uint64_t from = position >= wrap->end ? wrap->start : position;
    const std::uint64_t first = std::min(frames, wrap->end - from);
    pieces[piece_count++] = {from, from + first};
    if (frames > first) {
      pieces[piece_count++] = {wrap->start, wrap->start + std::min(frames - first, wrap->length())};
    }
  } else {
    pieces[piece_count++] = {position, saturating_add(position, frames)};
  }

  const bool any_solo = std::any_of(snapshot.tracks.begin(), snapshot.tracks.end(),
                                    [](const model::Track& t) { return t.solo; });
  for (const model::Track& track : snapshot.tracks) {
    if (!media::track_audible(track, any_solo)) {
      continue;
    }
    for (const model::Clip& clip : track.clips) {
      if (clip.muted || !clip.asset) {
        continue;
      }
      const model::Asset& asset = *clip.asset;
      const std::uint64_t total = asset.samples().empty() ? 0 : asset.total_frames();
      for (std::size_t p = 0; p < piece_count; ++p) {
        const std::uint64_t a = std::max(clip.timeline_start, pieces[p].first);
        const std::uint64_t b = std::min(clip.end(), pieces[p].second);
        if (a >= b) {
          continue;
        }
        const std::uint64_t first = saturating_add(clip.source_offset, a - clip.timeline_start);
        if (first >= total) {
          continue;
        }
        out.push_back({&asset, first, std::min(b - a, total - first)});
      }
    }
  }
}

bool read_ahead_pass(ReadAheadState& state, const EngineShared& shared,
                     const SnapshotLock& snapshot_lock) {
  const bool playing = shared.playing.load(std::memory_order_acquire);
  const std::uint64_t position = shared.playhead.load(std::memory_order_relaxed);
  const std::shared_ptr<const PlaybackSnapshot> snapshot = snapshot_lock.current();
  if (!snapshot) {
    return false;
  }
  const bool unchanged =
      state.done && snapshot->revision == state.revision && position == state.position;
  if (!playing && unchanged && ++state.idle_passes < kReadAheadIdlePasses) {
    return false;
  }
  state.idle_passes = 0;
  state.revision = snapshot->revision;
  state.position = position;
  state.done = true;
  state.ranges.clear();
  const std::uint64_t rate = dsp::floor_rate(snapshot->sample_rate);
  clips_ahead(*snapshot, position, kReadAheadSeconds * rate, state.ranges);
  for (const ReadAheadRange& r : state.ranges) {
    r.asset->read_ahead(r.first_frame, r.frames);
  }
  return true;
}

ClipReadAhead::ClipReadAhead(const EngineShared& shared, const SnapshotLock& snapshot_lock)
    : shared_(shared), snapshot_lock_(snapshot_lock), thread_([this] { thread_main(); }) {}

ClipReadAhead::~ClipReadAhead() {
  {
    std::lock_guard lock(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ClipReadAhead::thread_main() noexcept {
  pthread_setname_np(pthread_self(), "vorlane-ahead");
  ReadAheadState state;
  std::unique_lock lock(lock_);
  while (!stopping_) {
    lock.unlock();
    try {
      read_ahead_pass(state, shared_, snapshot_lock_);
    } catch (const std::bad_alloc&) {
      state = ReadAheadState{};  // a hint skipped; the next pass tries again
    }
    lock.lock();
    wake_.wait_for(lock, std::chrono::milliseconds(kReadAheadPeriodMs),
                   [this] { return stopping_; });
  }
}

}  // namespace vorlane::engine
