/*
 * Finds the asset frames that audible clips play over the next seconds and hints the system to
 * load them, on a background thread. clips_ahead maps a timeline window, split at the loop end,
 * onto per-clip asset ranges. heads_first cuts each range into a head and a tail. read_ahead_pass
 * hints the heads, touches their pages until resident, then hints the tails. ClipReadAhead repeats
 * passes, sleeping on the shared wake between them.
 */
#include "engine/clip_read_ahead.hpp"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <new>
#include <span>
#include <utility>

#include "dsp/numeric.hpp"
#include "media/mix_renderer.hpp"

namespace vorlane::engine {

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  // Clamps instead of wrapping: UINT64_MAX - 1 plus 5 gives UINT64_MAX.
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Waits until the pages of `r` are in memory, by reading a sample of each.
void wait_for_pages(const ReadAheadRange& r) noexcept {
  const std::span<const float> samples = r.asset->samples();
  // A zero channel count is taken as 1 so the sample offsets stay defined.
  const std::uint64_t channels = std::max<std::uint16_t>(r.asset->channels(), 1);
  const std::uint64_t begin = r.first_frame * channels;
  const std::uint64_t end =
      std::min<std::uint64_t>(saturating_add(r.first_frame, r.frames) * channels, samples.size());
  const long page_size = ::sysconf(_SC_PAGESIZE);
  // One touch per page: with 4096-byte pages the step is 1024 floats; 1024 is also the fallback
  // when sysconf fails.
  const std::uint64_t step =
      page_size > 0 ? static_cast<std::uint64_t>(page_size) / sizeof(float) : 1024;
  for (std::uint64_t i = begin; i < end; i += step) {
    (void)*static_cast<const volatile float*>(&samples[i]);
  }
  // The stride can skip the final partial page: begin 0, end 1500 and step 1024 read 0, 1024 and
  // then 1499.
  if (begin < end) {
    (void)*static_cast<const volatile float*>(&samples[end - 1]);
  }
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
    // Example: loop 1000..3000, position 2500, 2000 frames gives 2500..3000, then 1000..2500 when
    // the loop is at least 1500 frames long.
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
      // An asset without samples gets total 0, so every range of it is skipped.
      const std::uint64_t total = asset.samples().empty() ? 0 : asset.total_frames();
      for (std::size_t p = 0; p < piece_count; ++p) {
        const std::uint64_t a = std::max(clip.timeline_start, pieces[p].first);
        const std::uint64_t b = std::min(clip.end(), pieces[p].second);
        if (a >= b) {
          continue;
        }
        // Timeline to asset frames: clip at 1000 with source offset 500 and a = 1200 gives asset
        // frame 700.
        const std::uint64_t first = saturating_add(clip.source_offset, a - clip.timeline_start);
        if (first >= total) {
          continue;
        }
        out.push_back({&asset, first, std::min(b - a, total - first)});
      }
    }
  }
}

std::size_t heads_first(std::vector<ReadAheadRange>& ranges, std::uint64_t head_frames) {
  // The count is taken before appending, so the tails pushed below are never split again.
  const std::size_t count = ranges.size();
  for (std::size_t i = 0; i < count; ++i) {
    ReadAheadRange& r = ranges[i];
    if (r.frames > head_frames) {
      ranges.push_back({r.asset, r.first_frame + head_frames, r.frames - head_frames});
      // Indexed access because push_back may reallocate the vector.
      ranges[i].frames = head_frames;  // `r` may have moved with the growth
    }
  }
  return count;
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
  // While stopped with nothing changed, passes 1 to 9 return early and the tenth reads ahead
  // again.
  if (!playing && unchanged && ++state.idle_passes < kReadAheadIdlePasses) {
    return false;
  }
  state.idle_passes = 0;
  state.revision = snapshot->revision;
  state.position = position;
  state.done = true;
  state.ranges.clear();
  // At 48000 Hz the window is 96000 frames and each head 9600; the max keeps a head at least one
  // frame long.
  const std::uint64_t rate = dsp::floor_rate(snapshot->sample_rate);
  clips_ahead(*snapshot, position, kReadAheadSeconds * rate, state.ranges);
  const std::size_t heads =
      heads_first(state.ranges, std::max<std::uint64_t>(1, kReadAheadHeadMs * rate / 1000));
  const auto ranges = std::span<const ReadAheadRange>(state.ranges);
  for (const ReadAheadRange& r : ranges.first(heads)) {
    r.asset->read_ahead(r.first_frame, r.frames);
  }
  // The rest goes to the disk only once the heads are in: asked for at once,
  // seconds of every clip would share the disk with them.
  for (const ReadAheadRange& r : ranges.first(heads)) {
    wait_for_pages(r);
  }
  for (const ReadAheadRange& r : ranges.subspan(heads)) {
    r.asset->read_ahead(r.first_frame, r.frames);
  }
  return true;
}

// thread_ is declared last, so the thread starts only after the other members are initialised.
ClipReadAhead::ClipReadAhead(EngineShared& shared, const SnapshotLock& snapshot_lock,
                             std::chrono::milliseconds period)
    : shared_(shared),
      snapshot_lock_(snapshot_lock),
      period_(period),
      thread_([this] { thread_main(); }) {}

ClipReadAhead::~ClipReadAhead() {
  {
    // Setting the flag under the lock keeps the wait's predicate from missing it.
    std::lock_guard lock(shared_.read_ahead_lock);
    stopping_ = true;
  }
  shared_.read_ahead_wake.notify_all();
  thread_.join();
}

void ClipReadAhead::thread_main() noexcept {
  // Relaxed: the raise is published with the first pass, the lowering by
  // the join.
  shared_.read_ahead_threads.fetch_add(1, std::memory_order_relaxed);
  pthread_setname_np(pthread_self(), "vorlane-ahead");
  ReadAheadState state;
  std::unique_lock lock(shared_.read_ahead_lock);
  while (!stopping_) {
    // A wake while the pass runs brings the next pass at once.
    const std::uint64_t seen = shared_.read_ahead_calls;
    lock.unlock();
    try {
      read_ahead_pass(state, shared_, snapshot_lock_);
    } catch (const std::bad_alloc&) {
      // A fresh state clears `done`, so the next pass reads ahead regardless of revision or
      // position.
      state = ReadAheadState{};  // a hint skipped; the next pass tries again
    }
    // Counted after failed passes too, and waiters on passes() are notified.
    passes_.fetch_add(1, std::memory_order_release);
    passes_.notify_all();
    lock.lock();
    shared_.read_ahead_wake.wait_for(lock, period_,
                                     [&] { return stopping_ || shared_.read_ahead_calls != seen; });
  }
  lock.unlock();
  shared_.read_ahead_threads.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace vorlane::engine
