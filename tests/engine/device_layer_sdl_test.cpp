// The SDL device layer on SDL's "dummy" and "disk" drivers: the disk driver
// writes what the output callback produces to a raw f32 file and reads a raw
// f32 file for capture, so the whole stream path can be checked here.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include "engine/audio_devices.hpp"
#include "engine/device_layer_sdl.hpp"
#include "support/test_env.hpp"

namespace vorlane::engine {
namespace {

using test::ScopedEnv;

// Lets the test thread wait until the device thread has done enough work,
// without sleeping; the deadline only turns a hang into a failure.
struct Progress {
  std::mutex m;
  std::condition_variable cv;
  std::size_t count = 0;

  void add(std::size_t n) {
    std::lock_guard lock(m);
    count += n;
    cv.notify_all();
  }
  bool wait_for(std::size_t n) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return count >= n; });
  }
};

std::vector<float> read_f32(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

TEST(SdlDeviceLayer, DummyDriverListsOneDeviceEachWayWithTheFallbackSpec) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  SdlDeviceLayer layer;
  ASSERT_TRUE(layer.ready()) << layer.init_error();
  const std::vector<AudioDeviceInfo> outputs = {{"System audio output device", 48000, 2, true}};
  EXPECT_EQ(list_output_devices(layer), outputs);
  const std::vector<AudioDeviceInfo> inputs = {{"System audio capture device", 48000, 2, true}};
  EXPECT_EQ(list_input_devices(layer), inputs);
  EXPECT_EQ(default_output_info(layer), (DefaultOutputInfo{"System audio output device", 48000}));
  EXPECT_TRUE(find_output_device(layer, "System audio output device").found);
  EXPECT_FALSE(find_output_device(layer, "Elsewhere").found);
}

TEST(SdlDeviceLayer, UnavailableDriverFailsEveryCallWithItsText) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  SdlDeviceLayer layer;
  EXPECT_FALSE(layer.ready());
  EXPECT_FALSE(layer.init_error().empty());
  auto list = layer.enumerate(DeviceDirection::Output);
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error(), layer.init_error());
  EXPECT_FALSE(layer.default_device(DeviceDirection::Output).has_value());
  EXPECT_TRUE(list_output_devices(layer).empty());
  EXPECT_FALSE(default_output_info(layer).has_value());
}

TEST(SdlDeviceLayer, RefusesImpossibleStreamsWithAText) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  SdlDeviceLayer layer;
  ASSERT_TRUE(layer.ready());
  auto device = layer.default_device(DeviceDirection::Output);
  ASSERT_TRUE(device.has_value());
  for (const StreamConfig bad : {StreamConfig{0, 48000}, StreamConfig{2, 0}}) {
    auto s = layer.build_output_stream(
        *device, bad, [](std::span<float>) {}, [](std::string_view) {});
    ASSERT_FALSE(s.has_value());
    EXPECT_FALSE(s.error().empty());
  }
  // A device name SDL does not know.
  DeviceHandle ghost = *device;
  ghost.open_key = "Ghost";
  auto s = layer.build_output_stream(
      ghost, StreamConfig{2, 48000}, [](std::span<float>) {}, [](std::string_view) {});
  EXPECT_FALSE(s.has_value());
}

TEST(SdlDeviceLayer, DiskDriverWritesWhatTheOutputCallbackProduces) {
  const auto file = test::temp_dir() / "out.f32";
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv path("SDL_DISKAUDIOFILE", file.string());
  ScopedEnv delay("SDL_DISKAUDIODELAY", "0");
  for (const std::uint16_t channels : {1, 2, 6}) {
    SCOPED_TRACE(channels);
    Progress progress;
    std::size_t errors = 0;
    {
      SdlDeviceLayer layer;
      ASSERT_TRUE(layer.ready()) << layer.init_error();
      auto device = layer.default_device(DeviceDirection::Output);
      ASSERT_TRUE(device.has_value());
      float next = 1.0f;  // never 0, so leading silence is told apart
      auto stream = layer.build_output_stream(
          *device, StreamConfig{channels, 44100},
          [&](std::span<float> buf) {
            for (float& s : buf) {
              s = next;
              next += 1.0f;
            }
            progress.add(buf.size());
          },
          [&](std::string_view) { ++errors; });
      ASSERT_TRUE(stream.has_value()) << stream.error();
      ASSERT_TRUE((*stream)->start().has_value());
      ASSERT_TRUE(progress.wait_for(3 * 4096));
    }  // dropping the stream closes the device and flushes the file
    const std::vector<float> written = read_f32(file);
    EXPECT_EQ(written.size() % channels, 0u);
    // SDL writes silence for a device that is not started yet, and whole
    // buffers of silence whenever the callback thread falls behind on a busy
    // machine or the device closes. Apart from those, the file holds the
    // callback's samples in order, none lost or repeated.
    std::size_t heard = 0;
    std::size_t run_start = 0;
    bool in_silence = false;
    for (std::size_t i = 0; i < written.size(); ++i) {
      if (written[i] == 0.0f) {
        if (!in_silence) {
          run_start = i;
          in_silence = true;
        }
        continue;
      }
      if (in_silence) {
        EXPECT_EQ((i - run_start) % channels, 0u) << "silence of whole frames, at " << run_start;
        in_silence = false;
      }
      heard += 1;
      ASSERT_EQ(written[i], static_cast<float>(heard)) << "sample " << i;
    }
    ASSERT_GE(heard, 3u * 4096u);
    EXPECT_EQ(errors, 0u) << "closing a stream is not a device error";
  }
}

TEST(SdlDeviceLayer, DiskDriverFeedsTheInputCallback) {
  const auto in_file = test::temp_dir() / "in.f32";
  std::vector<float> source(8192);
  for (std::size_t i = 0; i < source.size(); ++i) {
    source[i] = static_cast<float>(i) * 0.5f;
  }
  std::ofstream(in_file, std::ios::binary)
      .write(reinterpret_cast<const char*>(source.data()),
             static_cast<std::streamsize>(source.size() * sizeof(float)));
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv path("SDL_DISKAUDIOFILEIN", in_file.string());
  ScopedEnv delay("SDL_DISKAUDIODELAY", "0");
  SdlDeviceLayer layer;
  ASSERT_TRUE(layer.ready());
  auto device = layer.default_device(DeviceDirection::Input);
  ASSERT_TRUE(device.has_value());
  std::vector<float> got;
  got.reserve(1 << 16);
  Progress progress;
  {
    auto stream = layer.build_input_stream(
        *device, StreamConfig{1, 48000},
        [&](std::span<const float> buf) {
          if (got.size() + buf.size() <= got.capacity()) {
            got.insert(got.end(), buf.begin(), buf.end());
          }
          progress.add(buf.size());
        },
        [](std::string_view) {});
    ASSERT_TRUE(stream.has_value()) << stream.error();
    ASSERT_TRUE((*stream)->start().has_value());
    ASSERT_TRUE(progress.wait_for(source.size()));
  }
  ASSERT_GE(got.size(), source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    ASSERT_EQ(got[i], source[i]) << "sample " << i;
  }
}

}  // namespace
}  // namespace vorlane::engine
