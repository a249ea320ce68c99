#include "engine/recorder_writer.hpp"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "engine/capture_callback.hpp"

namespace vorlane::engine {

namespace {

// Linux keeps 15 bytes of a thread name; a longer one makes the call fail,
// so the name is cut first. A failed rename changes nothing else.
void name_this_thread(std::string_view name) noexcept {
  char cut[16] = {};
  std::memcpy(cut, name.data(), std::min(name.size(), sizeof cut - 1));
  (void)pthread_setname_np(pthread_self(), cut);
}

// Runs one step on the sink under the slot's write lock and publishes the
// new length; whether the step was kept. The first failed step ends what the
// take keeps: later blocks would leave a gap in the file, so they are
// dropped.
template <class Step>
bool sink_step(RecorderWriter& w, Step&& step) {
  RecordingShared& s = *w.shared;
  std::unique_lock lock(s.sink_lock);
  if (!s.sink) {
    return false;
  }
  if (s.write_error) {
    ++w.failed_blocks;
    return false;
  }
  bool kept = true;
  if (auto done = step(*s.sink); !done) {
    ++w.failed_blocks;
    s.write_error = std::move(done.error());
    s.write_failed.store(true, std::memory_order_release);
    kept = false;
  }
  s.recorded_frames.store(s.sink->frames_written(), std::memory_order_release);
  s.recorded_frames.notify_all();
  return kept;
}

// Appends one block to the sink; whether it was kept (an empty one is).
bool write_block(RecorderWriter& w, std::span<const float> block) {
  if (block.empty()) {
    return true;
  }
  return sink_step(
      w, [block](model::RecordingSink& sink) { return model::write_recording_block(sink, block); });
}

// Appends `frames` sink frames of silence that the disk is not asked to
// write; whether they were kept.
bool skip_frames(RecorderWriter& w, std::uint64_t frames) {
  if (frames == 0) {
    return true;
  }
  return sink_step(w, [frames](model::RecordingSink& sink) {
    return model::write_recording_silence(sink, frames);
  });
}

// Converts (when the rates differ) and appends whole device frames.
void write_frames(RecorderWriter& w, std::span<const float> frames) {
  if (w.converter) {
    dsp::resampler_process(*w.converter, frames, w.output_block);
    write_block(w, w.output_block);
  } else {
    write_block(w, frames);
  }
}

// Puts `frames` device frames of silence in the place of dropped ones. On a
// disk slower than the stream every byte written for them would cost the
// audio after them more drops, so they are skipped in the file. Only what
// the converter still rings out of the audio before them is written.
// The take counts as lost only the frames whose silence it keeps: after a
// failed write nothing more is kept, and frames dropped past that point are
// not in the take at all.
void write_silence(RecorderWriter& w, std::uint64_t frames) {
  w.silent_frames += frames;
  std::atomic<std::uint64_t>& kept = w.shared->kept_dropped_frames;
  if (!w.converter) {
    if (skip_frames(w, frames)) {
      kept.fetch_add(frames, std::memory_order_release);
    }
    return;
  }
  const std::uint64_t per_block = w.silence.size() / w.channels;
  while (frames > 0) {
    const std::uint64_t n = std::min(frames, per_block);
    dsp::resampler_process(*w.converter, std::span<const float>(w.silence.data(), n * w.channels),
                           w.output_block);
    const std::vector<float>& out = w.output_block;
    // Past the last sound the converter gives, its output is zeros.
    const auto last = std::find_if(out.rbegin(), out.rend(), [](float v) { return v != 0.0f; });
    std::size_t sounding = static_cast<std::size_t>(out.rend() - last);
    sounding = std::min((sounding + w.channels - 1) / w.channels * w.channels, out.size());
    // A step whose output still waits in the converter reaches no sink, so
    // it cannot see that the take has ended: the flag tells.
    if (write_block(w, std::span<const float>(out.data(), sounding)) &&
        skip_frames(w, (out.size() - sounding) / w.channels) &&
        !w.shared->write_failed.load(std::memory_order_acquire)) {
      kept.fetch_add(n, std::memory_order_release);
    }
    frames -= n;
  }
}

}  // namespace

RecorderWriter make_recorder_writer(RingConsumer<float> consumer, RingConsumer<DroppedRun> runs,
                                    std::shared_ptr<RecordingShared> shared, std::uint16_t channels,
                                    std::uint32_t input_rate, std::uint32_t output_rate) {
  RecorderWriter w;
  w.consumer = std::move(consumer);
  w.runs = std::move(runs);
  w.shared = std::move(shared);
  w.channels = std::max<std::uint16_t>(channels, 1);
  w.input_rate = input_rate;
  w.output_rate = output_rate;
  if (input_rate != output_rate) {
    w.converter.emplace(dsp::resampler_new(w.channels, input_rate, output_rate,
                                           kRecorderChunkFrames, dsp::ResamplerMode::Fast));
  }
  w.input_block.reserve(kRecorderBlockSamples);
  w.output_block.reserve(kRecorderBlockSamples);
  // Whole frames of silence per block, at least one frame.
  const std::size_t frames = std::max<std::size_t>(kRecorderBlockSamples / w.channels, 1);
  w.silence.assign(frames * w.channels, 0.0f);
  return w;
}

WriterPass recorder_writer_pass(RecorderWriter& w, bool stopping) {
  if (w.shared->abandoned.load(std::memory_order_acquire)) {
    return WriterPass::Finished;  // nothing more is kept: no reason to wait for the disk
  }
  std::vector<float>& in = w.input_block;
  // What the ring holds first, then the next run: the callback tells a run
  // before it pushes the frame after it, so every run that belongs among
  // these samples is seen now.
  std::uint64_t take =
      std::min<std::uint64_t>(ring_queued(w.consumer), kRecorderBlockSamples - in.size());
  std::optional<DroppedRun> run;
  if (const RingWindow<DroppedRun> next = ring_window(w.runs, 1); next.size() > 0) {
    run = next[0];
    take = std::min(take, run->position * w.channels - w.drained_samples);
  }
  const RingWindow<float> window = ring_window(w.consumer, take);
  in.insert(in.end(), window.first.begin(), window.first.end());
  in.insert(in.end(), window.second.begin(), window.second.end());
  ring_advance(w.consumer, window.size());
  w.drained_samples += window.size();

  bool wrote = false;
  const std::size_t whole = in.size() - in.size() % w.channels;
  if (whole > 0) {
    write_frames(w, std::span<const float>(in.data(), whole));
    in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(whole));
    wrote = true;
  }
  // Every frame before the run is written (it starts at a frame boundary,
  // so nothing of it is left in the block): its silence comes next.
  if (run && w.drained_samples == run->position * w.channels) {
    write_silence(w, run->frames);
    ring_advance(w.runs, 1);
    wrote = true;
  }
  if (wrote) {
    return WriterPass::Wrote;
  }
  return stopping ? WriterPass::Finished : WriterPass::Idle;
}

void recorder_writer_finish(RecorderWriter& w) {
  // A take given up keeps nothing: neither its closing silence nor the
  // converter's tail need reach the disk.
  if (!w.shared->abandoned.load(std::memory_order_acquire)) {
    // Frames dropped after the last one that reached the ring: the capture
    // ended while the ring was still full. The stop ended the capture before
    // the writer saw it, so the count is final.
    const std::uint64_t dropped = w.shared->dropped_frames.load(std::memory_order_acquire);
    if (dropped > w.silent_frames) {
      write_silence(w, dropped - w.silent_frames);
    }
    if (w.converter) {
      dsp::resampler_flush(*w.converter, w.output_block);
      write_block(w, w.output_block);
    }
  }
  ring_release(w.consumer);
  ring_release(w.runs);
}

void recorder_writer_main(RecorderWriter w) {
  name_this_thread(kRecorderThreadName);
  try {
    for (;;) {
      // Read before draining: once the stop is seen, the capture stream is
      // gone and this pass drains everything it ever pushed.
      const bool stopping = w.shared->stop.load(std::memory_order_acquire);
      const WriterPass pass = recorder_writer_pass(w, stopping);
      if (pass == WriterPass::Finished) {
        break;
      }
      if (pass == WriterPass::Idle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    recorder_writer_finish(w);
  } catch (const std::exception& e) {
    // Out of memory while growing a block: what was written stays for the
    // stop to finish, and the shell ends the recording as after a failed
    // write; the capture ring fills up and drops meanwhile.
    w.shared->write_failed.store(true, std::memory_order_release);
    log_recorder_error(std::string("Recording writer stopped: ") + e.what());
  }
}

}  // namespace vorlane::engine
