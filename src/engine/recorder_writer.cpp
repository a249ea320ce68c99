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

// Appends one block to the sink under the slot's write lock and publishes
// the new length. The first failed write ends what the take keeps: later
// blocks would leave a gap in the file, so they are dropped.
void write_block(RecorderWriter& w, std::span<const float> block) {
  if (block.empty()) {
    return;
  }
  RecordingShared& s = *w.shared;
  std::unique_lock lock(s.sink_lock);
  if (!s.sink) {
    return;
  }
  if (s.write_error) {
    ++w.failed_blocks;
    return;
  }
  if (auto wrote = model::write_recording_block(*s.sink, block); !wrote) {
    ++w.failed_blocks;
    s.write_error = std::move(wrote.error());
    s.write_failed.store(true, std::memory_order_release);
  }
  s.recorded_frames.store(s.sink->frames_written(), std::memory_order_release);
  s.recorded_frames.notify_all();
}

}  // namespace

RecorderWriter make_recorder_writer(RingConsumer<float> consumer,
                                    std::shared_ptr<RecordingShared> shared, std::uint16_t channels,
                                    std::uint32_t input_rate, std::uint32_t output_rate) {
  RecorderWriter w;
  w.consumer = std::move(consumer);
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
  return w;
}

WriterPass recorder_writer_pass(RecorderWriter& w, bool stopping) {
  std::vector<float>& in = w.input_block;
  while (in.size() < kRecorderBlockSamples) {
    const std::optional<float> sample = ring_pop(w.consumer);
    if (!sample) {
      break;
    }
    in.push_back(*sample);
  }
  const std::size_t whole = in.size() - in.size() % w.channels;
  if (whole == 0) {
    return stopping ? WriterPass::Finished : WriterPass::Idle;
  }
  const std::span<const float> frames(in.data(), whole);
  if (w.converter) {
    dsp::resampler_process(*w.converter, frames, w.output_block);
    write_block(w, w.output_block);
  } else {
    write_block(w, frames);
  }
  in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(whole));
  return WriterPass::Wrote;
}

void recorder_writer_finish(RecorderWriter& w) {
  if (w.converter) {
    dsp::resampler_flush(*w.converter, w.output_block);
    write_block(w, w.output_block);
  }
  ring_release(w.consumer);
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
