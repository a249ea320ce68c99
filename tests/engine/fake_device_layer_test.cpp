/*
 * Checks the fake device layer that engine tests drive by hand. Devices are added with optional
 * per-device build or start errors. Streams run their callback only when pumped, and defaults and
 * configs follow the indices and directions set on the layer.
 */
#include <gtest/gtest.h>

#include <array>

#include "engine/fake_device_layer.hpp"

namespace vorlane::engine {
namespace {

TEST(FakeDeviceLayer, BuildsStreamsThatRunOnlyWhenPumped) {
  FakeDeviceLayer layer;
  layer.add_output("Speakers", 44100, 2);
  const auto bad = layer.add_output("Bad", 48000, 2);
  // Failure texts are set on the index add_output returned, and enumerate keeps the order of
  // addition, so entry 1 is Bad and entry 2 is Lazy.
  layer.outputs[bad].build_error = "cannot build";
  const auto lazy = layer.add_output("Lazy", 48000, 2);
  layer.outputs[lazy].start_error = "cannot start";
  auto devices = layer.enumerate(DeviceDirection::Output);
  ASSERT_TRUE(devices.has_value());
  ASSERT_EQ(devices->size(), 3u);

  int calls = 0;
  std::string error;
  {
    auto s = layer.build_output_stream((*devices)[0], StreamConfig{2, 44100},
                                       [&](std::span<float> buf) {
                                         ++calls;
                                         std::fill(buf.begin(), buf.end(), 0.5f);
                                       },
                                       [&](std::string_view text) { error = text; });
    ASSERT_TRUE(s.has_value());
    // last_stream hands back a raw pointer held by the layer, and it is used only while s keeps
    // the stream alive.
    FakeStream* fs = layer.last_stream(DeviceDirection::Output);
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->device_name(), "Speakers");
    EXPECT_EQ(fs->config().sample_rate, 44100u);
    EXPECT_FALSE(fs->started());
    EXPECT_TRUE((*s)->start().has_value());
    EXPECT_TRUE(fs->started());
    std::array<float, 8> buf{};
    // One pump of an 8-float buffer makes exactly one callback, which fills every sample, so
    // buf[7] reads 0.5.
    fs->pump_output(buf);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(buf[7], 0.5f);
    fs->raise_error("unplugged");
    EXPECT_EQ(error, "unplugged");
  }
  // Dropping s removes the stream from the live list, but streams_built still counts it.
  EXPECT_TRUE(layer.streams().empty());
  EXPECT_EQ(layer.streams_built(), 1u);

  // Bad fails at build with its own text; Lazy builds, and only its start reports the error.
  auto b = layer.build_output_stream((*devices)[1], StreamConfig{}, [](std::span<float>) {},
                                     [](std::string_view) {});
  ASSERT_FALSE(b.has_value());
  EXPECT_EQ(b.error(), "cannot build");
  auto l = layer.build_output_stream((*devices)[2], StreamConfig{}, [](std::span<float>) {},
                                     [](std::string_view) {});
  ASSERT_TRUE(l.has_value());
  auto started = (*l)->start();
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "cannot start");
}

TEST(FakeDeviceLayer, DefaultConfigChecksTheDirection) {
  FakeDeviceLayer layer;
  layer.add_output("Speakers");
  layer.add_input("Mic", 44100, 1);
  layer.default_output = 0;
  layer.default_input = 0;
  auto out = layer.default_device(DeviceDirection::Output);
  auto in = layer.default_device(DeviceDirection::Input);
  ASSERT_TRUE(out && in);
  EXPECT_EQ(layer.default_config(*in, DeviceDirection::Input)->sample_rate, 44100u);
  // Speakers is an output device only, so asking it for an input config gives an error text
  // instead of a config.
  auto wrong = layer.default_config(*out, DeviceDirection::Input);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error(), "Device does not support input");
  layer.default_output = 5;  // out of range: no default
  EXPECT_FALSE(layer.default_device(DeviceDirection::Output).has_value());
}

}  // namespace
}  // namespace vorlane::engine
