// One recording through SDL's "disk" driver: the capture device reads a raw
// f32 file (SDL_DISKAUDIOFILEIN) holding a known signal, and the finished
// asset must hold that signal.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <vector>

#include "engine/device_layer_sdl.hpp"
#include "engine/recorder.hpp"
#include "model/timeline.hpp"
#include "support/test_env.hpp"

namespace vorlane::engine {
namespace {

using test::ScopedEnv;

TEST(RecorderSdl, DiskDriverCaptureReachesTheAsset) {
  // Stereo frames with values that are exact in f32 and never 0, so that
  // silence before or after the signal is told apart from it.
  constexpr std::size_t kFrames = 4800;
  std::vector<float> signal(2 * kFrames);
  for (std::size_t i = 0; i < signal.size(); ++i) {
    signal[i] = static_cast<float>(i + 1) / 16384.0f * (i % 2 == 0 ? 1.0f : -1.0f);
  }
  const auto in_file = test::temp_dir() / "capture.f32";
  std::ofstream(in_file, std::ios::binary)
      .write(reinterpret_cast<const char*>(signal.data()),
             static_cast<std::streamsize>(signal.size() * sizeof(float)));
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv in_path("SDL_DISKAUDIOFILEIN", in_file.string());
  ScopedEnv out_path("SDL_DISKAUDIOFILE", (test::temp_dir() / "unused-out.f32").string());

  SdlDeviceLayer layer;
  ASSERT_TRUE(layer.ready()) << layer.init_error();
  AudioEngine engine;
  model::Timeline project = model::new_project(48000);
  const RecordStartReport report = start_recording(engine, layer, project, 1);
  ASSERT_FALSE(report.is_error) << report.status;
  ASSERT_TRUE(engine.recording.has_value());
  // The driver reports no format: the layer's fallback of 48000 Hz stereo, so
  // the take is written without conversion.
  EXPECT_EQ(engine.recording->input_rate, 48000u);
  EXPECT_EQ(engine.recording->pick.recorded, 2u);

  // Wait (without sleeping) until the writer has written past the signal;
  // after the file's end the driver keeps delivering silence, so the count
  // keeps moving and the deadline is looked at regularly.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::atomic<std::uint64_t>& written = engine.recording->shared->recorded_frames;
  for (std::uint64_t seen = written.load(); seen < 2 * kFrames; seen = written.load()) {
    ASSERT_TRUE(std::chrono::steady_clock::now() < deadline) << "writer stalled at " << seen;
    written.wait(seen);
  }

  auto result = stop_recording(engine);
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(result->has_value()) << engine_error_text(result->error());
  const model::Asset& asset = *(*result)->asset;
  EXPECT_EQ(asset.sample_rate(), 48000u);
  ASSERT_EQ(asset.channels(), 2u);
  const std::span<const float> got = asset.samples();
  std::size_t first = 0;
  while (first < got.size() && got[first] == 0.0f) {
    ++first;
  }
  ASSERT_EQ(first % 2, 0u) << "frames stay whole";
  ASSERT_GE(got.size() - first, signal.size());
  for (std::size_t i = 0; i < signal.size(); ++i) {
    ASSERT_EQ(got[first + i], signal[i]) << "sample " << i;
  }
  for (std::size_t i = first + signal.size(); i < got.size(); ++i) {
    ASSERT_EQ(got[i], 0.0f) << "after the file's end the driver gives silence";
  }
}

}  // namespace
}  // namespace vorlane::engine
