// The output stream through SDL's "disk" driver, which writes the device
// buffers to a raw f32 file: a feeder thread stands in for the mixer and
// keeps the output ring filled with a sine; the file must hold that sine at
// its frequency and level. Underruns (silent frames) are tolerated.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "engine/audio_engine.hpp"
#include "engine/device_layer_sdl.hpp"
#include "engine/output_stream.hpp"
#include "model/timeline.hpp"
#include "support/test_env.hpp"

namespace vorlane::engine {
namespace {

using test::ScopedEnv;

constexpr double kToneHz = 1000.0;
constexpr float kAmplitude = 0.5f;

// The mixer's stand-in: pushes sine frames of generation 1 whenever the ring
// has room, and tells the test how many it pushed.
struct Feeder {
  OutputRingProducer producer;
  std::uint32_t rate = 48000;
  std::atomic<bool> stop{false};
  std::mutex m;
  std::condition_variable cv;
  std::uint64_t pushed = 0;

  void run() {
    std::vector<RingFrame> staging(512);
    std::uint64_t position = 0;
    while (!stop.load()) {
      const std::uint64_t n = std::min<std::uint64_t>(staging.size(), ring_free(producer));
      if (n == 0) {
        std::this_thread::yield();
        continue;
      }
      for (std::uint64_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(position + i) / rate;
        const float s =
            kAmplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * kToneHz * t));
        staging[i] = RingFrame{position + i, 1, s, -s};
      }
      const std::uint64_t done =
          ring_push_slice(producer, std::span<const RingFrame>(staging.data(), n));
      position += done;
      std::lock_guard lock(m);
      pushed += done;
      cv.notify_all();
    }
  }
  bool wait_for(std::uint64_t n) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(30), [&] { return pushed >= n; });
  }
};

// The file holds the sine (left) and its negation (right) at its frequency
// and level, with at most some silent frames for underruns.
void check_sine_file(const std::filesystem::path& file, std::uint32_t rate) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  const std::size_t frames = samples.size() / 2;
  ASSERT_GE(frames, rate);

  // Right is the negated left in every frame, silent or not. The frequency
  // comes from the sign changes between neighbouring sounding frames, over
  // all stretches without underruns.
  double sum_sq = 0.0;
  std::size_t sounding = 0;
  std::size_t pairs = 0;
  int crossings = 0;
  for (std::size_t f = 0; f < frames; ++f) {
    const float l = samples[2 * f];
    ASSERT_EQ(samples[2 * f + 1], -l) << f;
    ASSERT_LE(std::fabs(l), kAmplitude + 1e-6f) << f;
    if (l == 0.0f) {
      continue;
    }
    sum_sq += static_cast<double>(l) * l;
    ++sounding;
    if (f > 0 && samples[2 * (f - 1)] != 0.0f) {
      ++pairs;
      if ((samples[2 * (f - 1)] < 0.0f) != (l < 0.0f)) {
        ++crossings;
      }
    }
  }
  ASSERT_GE(sounding, rate / 2) << "mostly sound, not underruns";
  EXPECT_NEAR(std::sqrt(sum_sq / static_cast<double>(sounding)), kAmplitude / std::sqrt(2.0), 0.01);
  const double hz = crossings / 2.0 / (static_cast<double>(pairs) / rate);
  EXPECT_NEAR(hz, kToneHz, kToneHz * 0.01);
}

TEST(OutputStreamSdl, DiskDriverPlaysTheRingsSine) {
  const auto file = test::temp_dir() / "out.f32";
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv path("SDL_DISKAUDIOFILE", file.string());
  ScopedEnv delay("SDL_DISKAUDIODELAY", "10");  // faster than real time
  SdlDeviceLayer layer;
  ASSERT_TRUE(layer.ready()) << layer.init_error();
  auto shared = std::make_shared<EngineShared>();
  shared->playing.store(true);
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
  {
    auto opened = open_output_device(layer, shared, std::nullopt);
    ASSERT_TRUE(opened.has_value()) << engine_error_text(opened.error());
    rate = opened->device_rate;
    channels = opened->channels;
    Feeder feeder;
    feeder.producer = std::move(opened->producer);
    feeder.rate = rate;
    const std::uint64_t capacity = feeder.producer.capacity();
    std::thread thread([&] { feeder.run(); });
    // Once a second of audio more than the ring holds was pushed, the device
    // has taken at least a second of it.
    const bool fed = feeder.wait_for(rate + capacity);
    feeder.stop.store(true);
    thread.join();
    ASSERT_TRUE(fed);
    opened->stream.reset();  // closes the device and the file
  }
  ASSERT_EQ(channels, 2);
  check_sine_file(file, rate);
}

// A stand-in for the mixer thread, run by the engine itself: while playing it
// keeps about `target` frames of the sine queued, tagged with the current
// generation and positions from the seek position.
MixerThreadMain sine_mixer(std::shared_ptr<Feeder> log) {
  return [log](MixerThreadArgs a) {
    EngineShared& sh = *a.shared;
    std::vector<RingFrame> staging(512);
    std::uint64_t seen = 0;
    std::uint64_t position = 0;
    while (!sh.stop.load()) {
      const std::uint64_t g = sh.generation.load(std::memory_order_acquire);
      if (g != seen) {
        seen = g;
        position = sh.seek_position.load();
      }
      if (!sh.playing.load()) {
        std::unique_lock lock(sh.wake_lock);
        sh.wake.wait_for(lock, std::chrono::milliseconds(50));
        continue;
      }
      const std::uint64_t queued = ring_queued(a.producer);
      if (queued >= a.target) {
        std::this_thread::yield();
        continue;
      }
      const std::uint64_t n = std::min<std::uint64_t>(staging.size(), a.target - queued);
      for (std::uint64_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(position + i) / a.device_rate;
        const float s =
            kAmplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * kToneHz * t));
        staging[i] = RingFrame{position + i, g, s, -s};
      }
      const std::uint64_t done =
          ring_push_slice(a.producer, std::span<const RingFrame>(staging.data(), n));
      position += done;
      std::lock_guard lock(log->m);
      log->pushed += done;
      log->cv.notify_all();
    }
  };
}

TEST(OutputStreamSdl, TheEnginePlaysThroughTheDiskDriver) {
  const auto file = test::temp_dir() / "engine.f32";
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv path("SDL_DISKAUDIOFILE", file.string());
  ScopedEnv delay("SDL_DISKAUDIODELAY", "10");
  auto log = std::make_shared<Feeder>();
  std::uint32_t rate = 0;
  {
    AudioEngine engine;
    auto layer = std::make_shared<SdlDeviceLayer>();
    ASSERT_TRUE(layer->ready()) << layer->init_error();
    engine.devices = layer;
    engine.mixer_main = sine_mixer(log);
    model::Timeline project;
    open_output(engine, std::nullopt, project);
    ASSERT_EQ(engine.last_error, std::nullopt);
    ASSERT_TRUE(engine.output.has_value());
    rate = engine.output->device_rate;
    ASSERT_EQ(engine.output->channels, 2);
    engine.seek(1000);
    engine.play();
    ASSERT_TRUE(log->wait_for(rate + 16384));
    engine.pause();
    EXPECT_GT(engine.shared()->playhead.load(), 1000u + rate / 2)
        << "the callback publishes the positions it plays";
  }  // dropping the engine stops the mixer and closes the device
  check_sine_file(file, rate);
}

}  // namespace
}  // namespace vorlane::engine
