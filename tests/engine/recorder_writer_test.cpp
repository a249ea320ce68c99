// The writer thread's body, run on the test thread: with the stop flag set
// before it starts, it drains the ring and ends without ever sleeping.

#include "engine/recorder_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/resampler.hpp"
#include "engine/capture_callback.hpp"
#include "engine/recorder.hpp"
#include "recording_test_sinks.hpp"

namespace vorlane::engine {
namespace {

using test_sinks::as_floats;
using test_sinks::MemorySink;

struct Harness {
  RingProducer<float> producer;
  RingProducer<DroppedRun> runs;
  std::shared_ptr<RecordingShared> shared = std::make_shared<RecordingShared>();
  std::shared_ptr<std::vector<std::byte>> bytes = std::make_shared<std::vector<std::byte>>();
  MemorySink* sink = nullptr;
  RecorderWriter writer;

  Harness(std::uint16_t channels, std::uint32_t in_rate, std::uint32_t out_rate,
          std::uint64_t capacity, std::size_t write_buffer = 65536) {
    auto [p, c] = ring_new<float>(capacity);
    producer = std::move(p);
    auto s = std::make_unique<MemorySink>(bytes);
    sink = s.get();
    shared->sink = std::make_unique<model::RecordingSink>(channels, std::move(s), 64, write_buffer);
    auto [rp, rc] = ring_new<DroppedRun>(kDroppedRunCapacity);
    runs = std::move(rp);
    writer = make_recorder_writer(std::move(c), std::move(rc), shared, channels, in_rate, out_rate);
  }
  void push(std::span<const float> samples) {
    ASSERT_EQ(ring_push_slice(producer, samples), samples.size());
  }
  // What the sink wrote, after flushing it.
  std::vector<float> written() {
    EXPECT_TRUE(shared->sink->finish().has_value());
    return as_floats(*bytes);
  }
};

std::vector<float> ramp(std::size_t n) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    v[i] = static_cast<float>(i % 1000) / 1000.0f - 0.5f;
  }
  return v;
}

TEST(RecorderWriter, DrainsEveryFrameQueuedBeforeTheStop) {
  // More than one 4096-sample pass, at equal rates: written as captured.
  Harness h(2, 48000, 48000, 96000);
  const auto samples = ramp(2 * 5000);
  h.push(samples);
  h.shared->stop = true;
  recorder_writer_main(std::move(h.writer));
  EXPECT_EQ(h.shared->recorded_frames.load(), 5000u);
  EXPECT_EQ(h.written(), samples);
}

TEST(RecorderWriter, ConvertsToTheSinkRateWithTheExactLength) {
  struct Case {
    std::uint16_t channels;
    std::uint32_t in_rate, out_rate;
    std::size_t frames;
  };
  for (const Case c :
       {Case{2, 44100, 48000, 10000}, Case{1, 48000, 44100, 7777}, Case{2, 96000, 8000, 3001}}) {
    SCOPED_TRACE(testing::Message() << c.in_rate << " -> " << c.out_rate);
    Harness h(c.channels, c.in_rate, c.out_rate, std::uint64_t{c.channels} * c.in_rate);
    ASSERT_TRUE(h.writer.converter.has_value());
    const auto samples = ramp(c.channels * c.frames);
    h.push(samples);
    h.shared->stop = true;
    recorder_writer_main(std::move(h.writer));
    const auto want_frames = static_cast<std::uint64_t>(
        std::llround(double(c.frames) * double(c.out_rate) / double(c.in_rate)));
    EXPECT_EQ(h.shared->recorded_frames.load(), want_frames);
    // Exactly what one converter gives for the whole take in one go.
    dsp::Resampler r =
        dsp::resampler_new(c.channels, c.in_rate, c.out_rate, 512, dsp::ResamplerMode::Fast);
    std::vector<float> want, tail;
    dsp::resampler_process(r, samples, want);
    dsp::resampler_flush(r, tail);
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(h.written(), want);
  }
}

TEST(RecorderWriter, PassesWriteWholeFramesAndKeepAPartialOne) {
  Harness h(2, 48000, 48000, 64);
  EXPECT_EQ(recorder_writer_pass(h.writer, false), WriterPass::Idle);
  const std::vector<float> three = {1, 2, 3};
  h.push(three);
  EXPECT_EQ(recorder_writer_pass(h.writer, false), WriterPass::Wrote);
  EXPECT_EQ(h.shared->recorded_frames.load(), 1u);
  EXPECT_EQ(h.writer.input_block, std::vector<float>{3});
  // A lone sample is no frame: idle while running, finished when stopping.
  EXPECT_EQ(recorder_writer_pass(h.writer, false), WriterPass::Idle);
  const std::vector<float> one = {4};
  h.push(one);
  EXPECT_EQ(recorder_writer_pass(h.writer, true), WriterPass::Wrote);
  EXPECT_EQ(recorder_writer_pass(h.writer, true), WriterPass::Finished);
  EXPECT_EQ(h.shared->recorded_frames.load(), 2u);
  EXPECT_EQ(h.written(), (std::vector<float>{1, 2, 3, 4}));
}

TEST(RecorderWriter, TheFirstFailedWriteEndsWhatTheTakeKeeps) {
  // An 8-byte buffer holds one two-sample mono block; the next block does
  // not fit and goes out with it, which this sink takes in two writes; the
  // second fails. The failure shows in the shared block at once, and
  // nothing after it reaches the file, which would otherwise hold a take
  // with a hole in it.
  Harness h(1, 48000, 48000, 64, 8);
  h.sink->fail_write(2);
  const std::vector<float> blocks[] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  const bool failed_after[] = {false, true, true, true};
  for (std::size_t i = 0; i < 4; ++i) {
    h.push(blocks[i]);
    EXPECT_EQ(recorder_writer_pass(h.writer, false), WriterPass::Wrote);
    EXPECT_EQ(h.shared->write_failed.load(), failed_after[i]) << i;
  }
  ASSERT_TRUE(h.shared->write_error.has_value());
  EXPECT_EQ(h.shared->write_error->display(), "I/O error: disk full");
  EXPECT_EQ(h.writer.failed_blocks, 3u);
  EXPECT_EQ(h.written(), (std::vector<float>{1, 2}));
  // The writer still drains the ring until the stop, writing nothing.
  EXPECT_EQ(recorder_writer_pass(h.writer, true), WriterPass::Finished);
}

TEST(RecorderWriter, WritesSilenceWhereTheCallbackDroppedFrames) {
  // Stereo. As the callback tells them: one frame dropped before the first
  // pushed one, three after the second, and two after the last (the capture
  // ended while the ring was full), which only the count holds.
  Harness h(2, 48000, 48000, 64);
  ASSERT_TRUE(ring_push(h.runs, DroppedRun{0, 1}));
  h.push(std::vector<float>{1, 1, 2, 2});
  ASSERT_TRUE(ring_push(h.runs, DroppedRun{2, 3}));
  h.push(std::vector<float>{3, 3});
  h.shared->dropped_frames = 6;
  h.shared->stop = true;
  recorder_writer_main(std::move(h.writer));
  EXPECT_EQ(h.written(),
            (std::vector<float>{0, 0, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 0}));
  EXPECT_EQ(h.shared->recorded_frames.load(), 9u);
}

TEST(RecorderWriter, WritesNothingOnceTheSinkIsTaken) {
  Harness h(1, 48000, 48000, 64);
  h.shared->sink.reset();
  const std::vector<float> s = {1, 2};
  h.push(s);
  EXPECT_EQ(recorder_writer_pass(h.writer, true), WriterPass::Wrote);
  EXPECT_EQ(recorder_writer_pass(h.writer, true), WriterPass::Finished);
  EXPECT_EQ(h.shared->recorded_frames.load(), 0u);
}

TEST(RecorderWriter, ATakeGivenUpWritesNothingMore) {
  // Its file is about to go: waiting for a slow disk to take the rest of the
  // ring, or the silence of the frames dropped at its end, only delays that.
  Harness h(1, 48000, 48000, 64, 4);
  h.push(std::vector<float>{1, 2, 3});
  h.shared->dropped_frames = 1000;
  h.shared->abandoned = true;
  h.shared->stop = true;
  recorder_writer_main(std::move(h.writer));
  EXPECT_TRUE(h.bytes->empty());
  EXPECT_EQ(h.shared->recorded_frames.load(), 0u);
}

// A disk on a virtual clock: each write call adds its time to the disk's
// busy time. One that charges by the byte takes `bytes_per_second`; one that
// charges by the call (network storage) takes `seconds_per_call` whatever
// the size, a joined write being one call. Skipping ahead in a file costs it
// nothing.
class ClockedSink final : public model::ByteSink {
 public:
  struct Cost {
    double bytes_per_second = 0.0;  ///< 0: not charged by the byte
    double seconds_per_call = 0.0;
  };
  ClockedSink(double* busy_seconds, Cost cost) : busy_(busy_seconds), cost_(cost) {}
  core::CoreResult<void> write_all(std::span<const std::byte> bytes) override {
    charge(bytes.size());
    return {};
  }
  core::CoreResult<void> write_all_joined(std::span<const std::byte> first,
                                          std::span<const std::byte> second) override {
    charge(first.size() + second.size());
    return {};
  }
  core::CoreResult<void> skip(std::uint64_t) override { return {}; }

 private:
  void charge(std::size_t bytes) {
    *busy_ += cost_.seconds_per_call;
    if (cost_.bytes_per_second > 0.0) {
      *busy_ += static_cast<double>(bytes) / cost_.bytes_per_second;
    }
  }
  double* busy_;
  Cost cost_;
};

TEST(RecorderWriter, ADiskSlowerThanTheStreamSpendsItsTimeOnTheAudio) {
  // Disks at 0.9 x the stream, on a virtual clock: the device delivers its
  // buffers on time, the writer's passes take what the disk charges.
  // Writing the dropped frames' silence through a disk that charges by the
  // byte once kept 42% of a minute and 8% of ten. On one that charges by the
  // call, each gap once cost a write call of its own (the partial buffer's),
  // and with 4096-frame device buffers a take kept 73%.
  constexpr std::uint16_t kChannels = 2;
  constexpr std::uint32_t kSinkRate = 48000;
  const double stream = double(kSinkRate) * kChannels * sizeof(float);  // bytes per second
  // 190 ms a call is 0.9 x the stream for 64 KiB writes.
  const double per_call = double(kRecordingWriteBufferBytes) / (0.9 * stream);
  struct Case {
    const char* what;
    std::uint32_t input_rate;
    ClockedSink::Cost cost;
    std::uint32_t buffer_frames;  // per device buffer
    std::uint64_t buffers;
  };
  const Case cases[] = {
      {"by the byte, at the project rate", 48000, {0.9 * stream, 0.0}, 480, 120 * 100},
      {"by the byte, converted", 44100, {0.9 * stream, 0.0}, 441, 120 * 100},
      {"by the call, 4096-frame buffers", 48000, {0.0, per_call}, 4096, 30 * 48000 / 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double tick = double(c.buffer_frames) / double(c.input_rate);  // seconds per buffer

    double busy = 0.0;  // seconds the disk has spent writing
    auto shared = std::make_shared<RecordingShared>();
    shared->sink = std::make_unique<model::RecordingSink>(
        kChannels, std::make_unique<ClockedSink>(&busy, c.cost), kRecordingBinFrames,
        kRecordingWriteBufferBytes);
    // As the start makes them: a ring of one second.
    auto [producer, consumer] = ring_new<float>(std::uint64_t{kChannels} * c.input_rate);
    auto [run_producer, run_consumer] = ring_new<DroppedRun>(kDroppedRunCapacity);
    CaptureCallbackState device;
    device.producer = std::move(producer);
    device.runs = std::move(run_producer);
    device.pick = pick_recording_channels(RecordingChannels{}, kChannels);
    device.shared = shared;
    RecorderWriter writer = make_recorder_writer(std::move(consumer), std::move(run_consumer),
                                                 shared, kChannels, c.input_rate, kSinkRate);
    const std::vector<float> buffer(std::size_t{c.buffer_frames} * kChannels, 0.5f);

    std::uint64_t delivered = 0;  // device buffers so far
    double writer_at = 0.0;       // the writer's own clock, in seconds
    while (delivered < c.buffers) {
      while (delivered < c.buffers && double(delivered) * tick <= writer_at) {
        capture_data_callback(device, buffer);
        ++delivered;
      }
      const double before = busy;
      const WriterPass pass = recorder_writer_pass(writer, false);
      writer_at += busy - before;
      if (pass == WriterPass::Idle) {
        writer_at = std::max(writer_at, double(delivered) * tick);  // polls until more comes
      }
    }
    // Stop at the end of the last buffer; the finish drains the ring.
    const double stop_at = double(c.buffers) * tick;
    const double busy_at_stop = busy;
    shared->stop = true;
    while (recorder_writer_pass(writer, true) != WriterPass::Finished) {
    }
    recorder_writer_finish(writer);
    ASSERT_TRUE(shared->sink->finish().has_value());
    const double finish = std::max(writer_at, stop_at) - stop_at + (busy - busy_at_stop);

    const std::uint64_t captured = c.buffers * c.buffer_frames;
    const std::uint64_t dropped = shared->dropped_frames.load();
    const double kept = double(captured - dropped) / double(captured);
    EXPECT_GE(kept, 0.85) << "dropped " << dropped << " of " << captured << " frames";
    EXPECT_EQ(shared->sink->frames_written(),
              static_cast<std::uint64_t>(
                  std::llround(double(captured) * kSinkRate / double(c.input_rate))))
        << "the take lasts as long as the recording";
    EXPECT_LT(finish, 2.0) << "seconds of disk time after the stop";
  }
}

}  // namespace
}  // namespace vorlane::engine
