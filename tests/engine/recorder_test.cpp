// The road of a recording on the scripted device layer: the record command,
// the capture stream pumped by hand, the real writer thread (which the stop
// joins, so nothing here waits for it) and the placing of the take.

#include "engine/recorder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include "dsp/resampler.hpp"
#include "engine/fake_device_layer.hpp"
#include "engine/playback_snapshot.hpp"
#include "model/timeline.hpp"
#include "model/tracks.hpp"
#include "recording_test_sinks.hpp"
#include "support/test_env.hpp"

namespace vorlane::engine {
namespace {

using test::count_sf32;

constexpr std::uint8_t kEn = 1;
const std::string kRecordingText = "Recording from Microphone to disk (.sf32)...";

// An output block as the stream build leaves it, without stream or mixer.
void add_block(AudioEngine& engine) {
  OutputBlock block;
  block.shared = std::make_shared<EngineShared>();
  block.snapshot_lock = std::make_shared<SnapshotLock>(nullptr);
  block.registry = engine.registry;
  engine.output = std::move(block);
}

model::Timeline project_with_tracks(std::size_t n, std::uint32_t rate = 48000) {
  model::Timeline tl = model::new_project(rate);
  for (std::size_t i = 0; i < n; ++i) {
    model::add_default_track(tl, "Track " + std::to_string(i + 1));
  }
  return tl;
}

// Interleaved frames whose values tell frame and channel apart.
std::vector<float> frames_of(std::size_t frames, std::uint16_t channels, float base = 0.0f) {
  std::vector<float> v;
  for (std::size_t f = 0; f < frames; ++f) {
    for (std::uint16_t c = 0; c < channels; ++c) {
      v.push_back(base + static_cast<float>(f) / 4096.0f + static_cast<float>(c) * 0.25f);
    }
  }
  return v;
}

FakeStream& capture_stream(FakeDeviceLayer& layer) {
  FakeStream* s = layer.last_stream(DeviceDirection::Input);
  EXPECT_NE(s, nullptr);
  return *s;
}

std::vector<float> asset_samples(const model::Asset& a) {
  return {a.samples().begin(), a.samples().end()};
}

TEST(Recorder, TakesTheFirstArmedTrackOrAddsArmsAndSelectsMicN) {
  FakeDeviceLayer layer;
  layer.default_input = layer.add_input("Mic", 48000, 1);
  {
    // No armed track among three: "Mic 4" is added, armed and reported.
    AudioEngine engine;
    model::Timeline tl = project_with_tracks(3);
    const std::uint64_t revision = tl.revision;
    const RecordStartReport r = start_recording(engine, layer, tl, kEn);
    EXPECT_EQ(r.status, kRecordingText);
    EXPECT_FALSE(r.is_error);
    ASSERT_EQ(tl.tracks.size(), 4u);
    const model::Track& mic = tl.tracks.back();
    EXPECT_EQ(mic.name, "Mic 4");
    EXPECT_TRUE(mic.armed);
    EXPECT_EQ(r.added_track, mic.id);
    EXPECT_GT(tl.revision, revision);
    EXPECT_EQ(tl.undo_stack.size(), 4u);  // three tracks before, then this one
    ASSERT_TRUE(engine.recording.has_value());
    EXPECT_EQ(engine.recording->track_id, mic.id);
    auto result = stop_recording(engine);
    ASSERT_TRUE(result && result->has_value());
    EXPECT_EQ((*result)->track_id, mic.id);
  }
  {
    // The first armed track takes the recording; nothing is added.
    AudioEngine engine;
    model::Timeline tl = project_with_tracks(3);
    tl.tracks[1].armed = true;
    tl.tracks[2].armed = true;
    const RecordStartReport r = start_recording(engine, layer, tl, kEn);
    EXPECT_EQ(r.added_track, std::nullopt);
    EXPECT_EQ(tl.tracks.size(), 3u);
    ASSERT_TRUE(engine.recording.has_value());
    EXPECT_EQ(engine.recording->track_id, tl.tracks[1].id);
  }
}

TEST(Recorder, RecordsThroughTheEnginesOwnDeviceLayer) {
  AudioEngine engine;
  model::Timeline tl = project_with_tracks(1);
  // Without a layer there is no input device.
  RecordStartReport r = start_recording(engine, tl, kEn);
  EXPECT_EQ(r.status, "Recording error: No CoreAudio input device available");
  EXPECT_FALSE(engine.recording.has_value());
  auto layer = std::make_shared<FakeDeviceLayer>();
  layer->default_input = layer->add_input("Mic", 48000, 1);
  engine.devices = layer;
  r = start_recording(engine, tl, kEn);
  EXPECT_EQ(r.status, kRecordingText);
  ASSERT_TRUE(engine.recording.has_value());
  EXPECT_EQ(capture_stream(*layer).device_name(), "Mic");
}

TEST(Recorder, StatusTextsInEveryLanguage) {
  const std::vector<std::string> want = {
      "Đang ghi âm từ Micro xuống đĩa (.sf32)...", "Recording from Microphone to disk (.sf32)...",
      "マイクからディスクへ録音中 (.sf32)…",       "正在将麦克风录音写入磁盘 (.sf32)…",
      "마이크에서 디스크로 녹음 중 (.sf32)…",
  };
  for (std::uint8_t lang = 0; lang < want.size(); ++lang) {
    EXPECT_EQ(recording_status_text(lang), want[lang]);
  }
  EXPECT_EQ(recording_status_text(5), want[1]);
  EXPECT_EQ(recording_status_text(255), want[1]);
}

TEST(Recorder, StartsAtThePlayheadAndPlaysOnlyWithAnOutput) {
  FakeDeviceLayer layer;
  layer.default_input = layer.add_input("Mic", 48000, 1);
  {
    AudioEngine engine;
    add_block(engine);
    EngineShared& s = *engine.shared();
    s.playhead = 12345;
    const std::uint64_t generation = s.generation;
    engine.last_error = "old failure";
    model::Timeline tl = project_with_tracks(1);
    start_recording(engine, layer, tl, kEn);
    ASSERT_TRUE(engine.recording.has_value());
    EXPECT_EQ(engine.recording->start_frame, 12345u);
    EXPECT_TRUE(s.playing);
    EXPECT_EQ(s.seek_position, 12345u);
    EXPECT_GT(s.generation, generation);
    EXPECT_EQ(engine.last_error, std::nullopt);
    // The project (with its new track) was published before playback.
    EXPECT_EQ(engine.output->published_revision, tl.revision);
    // Finishing stops playback and leaves the playhead where it was.
    s.playhead = 20000;
    auto result = stop_recording(engine);
    ASSERT_TRUE(result && result->has_value());
    EXPECT_EQ((*result)->start_frame, 12345u);
    EXPECT_FALSE(s.playing);
    EXPECT_EQ(s.playhead, 20000u);
  }
  {
    AudioEngine engine;  // no output block
    model::Timeline tl = project_with_tracks(1);
    start_recording(engine, layer, tl, kEn);
    ASSERT_TRUE(engine.recording.has_value());
    EXPECT_EQ(engine.recording->start_frame, 0u);
  }
}

TEST(Recorder, TheTakeHoldsEverySampleCapturedBeforeTheStop) {
  FakeDeviceLayer layer;
  layer.default_input = layer.add_input("Interface", 48000, 2);
  AudioEngine engine;
  add_block(engine);
  engine.shared()->playhead = 500;
  model::Timeline tl = project_with_tracks(0);
  start_recording(engine, layer, tl, kEn);
  ASSERT_TRUE(engine.recording.has_value());
  FakeStream& stream = capture_stream(layer);
  EXPECT_TRUE(stream.started());
  EXPECT_EQ(stream.config().channels, 2u);
  EXPECT_EQ(stream.config().sample_rate, 48000u);
  EXPECT_EQ(count_sf32(), 1u);

  // Ten device buffers, 9000 frames: less than the ring's second, so none is
  // dropped however far behind the writer is.
  const std::vector<float> take = frames_of(9000, 2);
  for (std::size_t i = 0; i < 10; ++i) {
    stream.pump_input(std::span<const float>(take).subspan(i * 1800, 1800));
  }
  EXPECT_FLOAT_EQ(engine.recording->input_peak(), std::fabs(take.back()));

  auto result = stop_recording(engine);
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(result->has_value()) << engine_error_text(result->error());
  EXPECT_EQ(layer.streams().size(), 0u) << "the capture stream is closed";
  EXPECT_FALSE(engine.recording.has_value());
  const model::AssetHandle asset = (*result)->asset;
  EXPECT_EQ(asset->name(), "Mic Recording");
  EXPECT_EQ(asset->sample_rate(), 48000u);
  EXPECT_EQ(asset->channels(), 2u);
  EXPECT_EQ(asset->total_frames(), 9000u);
  EXPECT_EQ(asset->source_path(), std::nullopt);
  EXPECT_EQ(asset_samples(*asset), take);
  EXPECT_EQ(asset->peaks().levels.size(), 5u);

  // Placing it: one undoable edit on the recording's track.
  const std::uint64_t track_id = (*result)->track_id;
  const std::size_t undo_depth = tl.undo_stack.size();
  const std::uint64_t revision = tl.revision;
  ASSERT_TRUE(place_recording(tl, std::move(**result)));
  const model::Track& track = *tl.find_track(track_id);
  ASSERT_EQ(track.clips.size(), 1u);
  const model::Clip& clip = track.clips[0];
  EXPECT_EQ(clip.name, "Mic Recording");
  EXPECT_EQ(clip.asset, asset);
  EXPECT_EQ(clip.timeline_start, 500u);
  EXPECT_EQ(clip.source_offset, 0u);
  EXPECT_EQ(clip.length, 9000u);
  EXPECT_EQ(clip.fade_in_frames, 0u);
  EXPECT_EQ(clip.fade_out_frames, 0u);
  EXPECT_EQ(clip.gain_db, 0.0f);
  EXPECT_FALSE(clip.muted);
  EXPECT_EQ(tl.undo_stack.size(), undo_depth + 1);
  EXPECT_EQ(tl.revision, revision + 1);
  EXPECT_TRUE(tl.modified);
  ASSERT_TRUE(model::undo(tl));
  EXPECT_TRUE(tl.find_track(track_id)->clips.empty());
}

TEST(Recorder, ConvertsTheDeviceRateToTheProjectRate) {
  // 44100 Hz into a 48000 Hz project: round(n * 48000 / 44100) frames at
  // 48000 Hz, the same frames one converter gives for the whole take.
  FakeDeviceLayer layer;
  layer.default_input = layer.add_input("USB Mic", 44100, 1);
  AudioEngine engine;
  model::Timeline tl = project_with_tracks(1);
  start_recording(engine, layer, tl, kEn);
  ASSERT_TRUE(engine.recording.has_value());
  EXPECT_EQ(engine.recording->input_rate, 44100u);
  EXPECT_EQ(engine.recording->sink_rate, 48000u);
  const std::vector<float> take = frames_of(20000, 1);
  for (std::size_t i = 0; i < 20000; i += 441) {
    const std::size_t n = std::min<std::size_t>(441, 20000 - i);
    capture_stream(layer).pump_input(std::span<const float>(take).subspan(i, n));
  }
  auto result = stop_recording(engine);
  ASSERT_TRUE(result && result->has_value());
  const model::Asset& asset = *(*result)->asset;
  EXPECT_EQ(asset.sample_rate(), 48000u);
  EXPECT_EQ(asset.total_frames(),
            static_cast<std::uint64_t>(std::llround(20000.0 * 48000 / 44100)));
  dsp::Resampler r = dsp::resampler_new(1, 44100, 48000, 512, dsp::ResamplerMode::Fast);
  std::vector<float> want, tail;
  dsp::resampler_process(r, take, want);
  dsp::resampler_flush(r, tail);
  want.insert(want.end(), tail.begin(), tail.end());
  EXPECT_EQ(asset_samples(asset), want);
}

TEST(Recorder, ProjectRateBelow8000IsRecordedAt8000) {
  FakeDeviceLayer layer;
  layer.default_input = layer.add_input("Mic", 8000, 1);
  AudioEngine engine;
  model::Timeline tl = project_with_tracks(1);
  tl.sample_rate = 4000;  // impossible for a project; the sink floors it
  start_recording(engine, layer, tl, kEn);
  ASSERT_TRUE(engine.recording.has_value());
  EXPECT_EQ(engine.recording->sink_rate, 8000u);
  const std::vector<float> take = frames_of(100, 1);
  capture_stream(layer).pump_input(take);
  auto result = stop_recording(engine);
  ASSERT_TRUE(result && result->has_value());
  EXPECT_EQ((*result)->asset->sample_rate(), 8000u);
  EXPECT_EQ(asset_samples(*(*result)->asset), take);  // no conversion
}

TEST(Recorder, AChannelChoiceBeyondTheDeviceFallsBackToItsLastChannel) {
  // "Mono In 6" chosen on a bigger interface, then a two-channel input.
  FakeDeviceLayer layer;
  layer.default_input = layer.add_input("Stereo In", 48000, 2);
  AudioEngine engine;
  engine.recording_channels = RecordingChannels::mono(5);
  model::Timeline tl = project_with_tracks(1);
  start_recording(engine, layer, tl, kEn);
  ASSERT_TRUE(engine.recording.has_value());
  EXPECT_EQ(engine.recording->pick, (ChannelPick{2, 1, {1, 0}}));
  const std::vector<float> take = frames_of(64, 2);
  capture_stream(layer).pump_input(take);
  auto result = stop_recording(engine);
  ASSERT_TRUE(result && result->has_value());
  const model::Asset& asset = *(*result)->asset;
  ASSERT_EQ(asset.channels(), 1u);
  ASSERT_EQ(asset.total_frames(), 64u);
  for (std::size_t f = 0; f < 64; ++f) {
    ASSERT_EQ(asset.samples()[f], take[2 * f + 1]);
  }
}

TEST(Recorder, ChoosesTheNamedInputDeviceElseTheDefault) {
  FakeDeviceLayer layer;
  layer.default_input = layer.add_input("Built-in", 48000, 1);
  layer.add_input("Interface", 96000, 4);
  struct Case {
    std::optional<std::string> name;
    std::string device;
    std::uint32_t rate;
  };
  for (const Case& c : {Case{"Interface", "Interface", 96000}, Case{"Gone", "Built-in", 48000},
                        Case{std::nullopt, "Built-in", 48000}}) {
    SCOPED_TRACE(c.name.value_or("(default)"));
    AudioEngine engine;
    engine.input_device_name = c.name;
    model::Timeline tl = project_with_tracks(1);
    EXPECT_FALSE(start_recording(engine, layer, tl, kEn).is_error);
    EXPECT_EQ(capture_stream(layer).device_name(), c.device);
    EXPECT_EQ(capture_stream(layer).config().sample_rate, c.rate);
    ASSERT_TRUE(engine.recording.has_value());
    EXPECT_EQ(engine.recording->device_name, c.device);
  }
}

TEST(Recorder, AFailedStartLeavesNothingButTheAddedTrack) {
  struct Case {
    std::string what;
    std::function<void(FakeDeviceLayer&, RecorderHooks&)> script;
    std::string status;
  };
  const auto failing_opener =
      [](const model::CacheFile&) -> core::CoreResult<std::unique_ptr<model::ByteSink>> {
    return std::unexpected(core::CoreError::io("no handle"));
  };
  const std::vector<Case> cases = {
      {"no input device", [](FakeDeviceLayer&, RecorderHooks&) {},
       "Recording error: No CoreAudio input device available"},
      {"not an input device",
       [](FakeDeviceLayer& l, RecorderHooks&) {
         l.default_input = l.add_input("Odd", 48000, 2);
         l.inputs.back().handle.direction = DeviceDirection::Output;
       },
       "Recording error: Audio stream error: Device does not support input"},
      {"configuration unreadable",
       [](FakeDeviceLayer& l, RecorderHooks&) {
         l.default_input = l.add_input("Mic", 48000, 2);
         l.inputs.back().config = std::unexpected(std::string("no mix format"));
       },
       "Recording error: Audio stream error: no mix format"},
      {"rate 0",
       [](FakeDeviceLayer& l, RecorderHooks&) { l.default_input = l.add_input("Mic", 0, 2); },
       "Recording error: Audio stream error: sample rate must be at least 1 Hz"},
      {"rate below 8000",
       [](FakeDeviceLayer& l, RecorderHooks&) { l.default_input = l.add_input("Mic", 4000, 1); },
       "Recording error: Audio stream error: Input sample rate 4000 Hz is below the lowest "
       "supported rate of 8000 Hz"},
      {"second handle",
       [&](FakeDeviceLayer& l, RecorderHooks& h) {
         l.default_input = l.add_input("Mic", 48000, 2);
         h.open_sink = failing_opener;
       },
       "Recording error: Core error: I/O error: no handle"},
      {"stream build",
       [](FakeDeviceLayer& l, RecorderHooks&) {
         l.default_input = l.add_input("Mic", 48000, 2);
         l.inputs.back().build_error = "Failed to initialize audio client: denied";
       },
       "Recording error: Audio stream error: Failed to initialize audio client: denied"},
      {"stream start",
       [](FakeDeviceLayer& l, RecorderHooks&) {
         l.default_input = l.add_input("Mic", 48000, 2);
         l.inputs.back().start_error = "device busy";
       },
       "Recording error: Audio stream error: device busy"},
      {"writer thread",
       [](FakeDeviceLayer& l, RecorderHooks& h) {
         l.default_input = l.add_input("Mic", 48000, 2);
         h.start_writer = [](RecorderWriter) -> std::expected<std::thread, std::string> {
           return std::unexpected(std::string("Resource temporarily unavailable"));
         };
       },
       "Recording error: Audio stream error: Resource temporarily unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDeviceLayer layer;
    RecorderHooks hooks;
    c.script(layer, hooks);
    AudioEngine engine;
    add_block(engine);
    model::Timeline tl = project_with_tracks(2);
    const RecordStartReport r = start_recording(engine, layer, tl, kEn, hooks);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.is_error);
    EXPECT_FALSE(engine.recording.has_value());
    EXPECT_FALSE(engine.shared()->playing);
    EXPECT_TRUE(layer.streams().empty());
    EXPECT_EQ(count_sf32(), 0u);
    // The track added for the take stays, armed.
    ASSERT_EQ(tl.tracks.size(), 3u);
    EXPECT_EQ(tl.tracks.back().name, "Mic 3");
    EXPECT_TRUE(tl.tracks.back().armed);
    EXPECT_EQ(r.added_track, tl.tracks.back().id);
    EXPECT_FALSE(stop_recording(engine).has_value());
  }
}

TEST(Recorder, RecordWhileRecordingChangesNothing) {
  FakeDeviceLayer layer;
  layer.default_input = layer.add_input("Mic", 48000, 1);
  AudioEngine engine;
  model::Timeline tl = project_with_tracks(1);
  start_recording(engine, layer, tl, kEn);
  ASSERT_TRUE(engine.recording.has_value());
  const std::uint64_t track = engine.recording->track_id;
  const RecordStartReport again = start_recording(engine, layer, tl, 0);
  EXPECT_EQ(again.status, "Đang ghi âm từ Micro xuống đĩa (.sf32)...");
  EXPECT_FALSE(again.is_error);
  EXPECT_EQ(layer.streams_built(), 1u);
  EXPECT_EQ(engine.recording->track_id, track);
  EXPECT_EQ(count_sf32(), 1u);
}

TEST(Recorder, StopRightAfterStartGivesAnEmptyTake) {
  FakeDeviceLayer layer;
  layer.default_input = layer.add_input("Mic", 44100, 2);
  AudioEngine engine;
  add_block(engine);
  engine.shared()->playhead = 777;
  model::Timeline tl = project_with_tracks(1);
  start_recording(engine, layer, tl, kEn);
  auto result = stop_recording(engine);
  ASSERT_TRUE(result && result->has_value());
  EXPECT_EQ((*result)->asset->total_frames(), 0u);
  EXPECT_EQ((*result)->asset->channels(), 2u);
  const std::uint64_t track_id = (*result)->track_id;
  ASSERT_TRUE(place_recording(tl, std::move(**result)));
  ASSERT_EQ(tl.find_track(track_id)->clips.size(), 1u);
  EXPECT_EQ(tl.find_track(track_id)->clips[0].timeline_start, 777u);
  EXPECT_EQ(tl.find_track(track_id)->clips[0].length, 0u);
  EXPECT_FALSE(stop_recording(engine).has_value()) << "nothing left to stop";
}

TEST(Recorder, ATakeForAVanishedTrackIsReleasedWithItsFile) {
  FakeDeviceLayer layer;
  layer.default_input = layer.add_input("Mic", 48000, 1);
  AudioEngine engine;
  model::Timeline tl = project_with_tracks(1);
  tl.tracks[0].armed = true;
  start_recording(engine, layer, tl, kEn);
  capture_stream(layer).pump_input(frames_of(100, 1));
  auto result = stop_recording(engine);
  ASSERT_TRUE(result && result->has_value());
  EXPECT_EQ(count_sf32(), 1u);
  tl.tracks.clear();  // the user removed the track meanwhile
  const std::uint64_t revision = tl.revision;
  const std::size_t undo_depth = tl.undo_stack.size();
  EXPECT_FALSE(place_recording(tl, std::move(**result)));
  result.reset();
  EXPECT_EQ(tl.revision, revision);
  EXPECT_EQ(tl.undo_stack.size(), undo_depth);
  EXPECT_EQ(count_sf32(), 0u);
}

TEST(Recorder, StopFailuresEndTheRecordingAndDeleteItsFile) {
  {
    // The sink was already taken out of its slot.
    FakeDeviceLayer layer;
    layer.default_input = layer.add_input("Mic", 48000, 1);
    AudioEngine engine;
    model::Timeline tl = project_with_tracks(1);
    start_recording(engine, layer, tl, kEn);
    ASSERT_TRUE(engine.recording.has_value());
    {
      std::unique_lock lock(engine.recording->shared->sink_lock);
      engine.recording->shared->sink.reset();
      engine.recording->shared->file = model::CacheFile();
    }
    auto result = stop_recording(engine);
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(engine_error_text(result->error()),
              "Audio stream error: Recording sink already finalized");
    EXPECT_FALSE(engine.recording.has_value());
    EXPECT_TRUE(layer.streams().empty());
    EXPECT_EQ(count_sf32(), 0u);
  }
}

TEST(Recorder, AFullDiskEndsTheTakeAndKeepsTheWholeFramesThatReachedIt) {
  // A file-size limit reached after ~54 s once cost the whole take. Whatever
  // the failure and whenever it comes, the take is the whole frames written
  // before it, in order, and the result says why it ends there. Stereo, so
  // a write that stops inside a frame shows: 8 bytes a frame, and the sink
  // writes 64 KiB at a time (the last piece at the stop).
  struct Case {
    std::string what;
    int err;           // 0: the disk has room for everything
    std::size_t room;  // bytes the disk takes
    std::uint64_t kept_frames;
    std::string error;  // display text of the failure, "" for none
  };
  const std::size_t frames = 40000;  // 320000 bytes
  const std::vector<Case> cases = {
      {"file-size limit mid-take", EFBIG, 100003, 12500, "I/O error: File too large (os error 27)"},
      {"full disk mid-take", ENOSPC, 70000, 8750,
       "I/O error: No space left on device (os error 28)"},
      {"device failure mid-take", EIO, 200004, 25000, "I/O error: Input/output error (os error 5)"},
      {"full disk at the final flush", ENOSPC, 300000, 37500,
       "I/O error: No space left on device (os error 28)"},
      {"nothing reached the disk", EFBIG, 0, 0, "I/O error: File too large (os error 27)"},
      {"room for it all", 0, frames * 8, frames, ""},
  };
  const std::vector<float> take = frames_of(frames, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDeviceLayer layer;
    layer.default_input = layer.add_input("Mic", 48000, 2);
    RecorderHooks hooks;
    hooks.open_sink = test_sinks::full_disk(c.room, c.err);
    AudioEngine engine;
    model::Timeline tl = project_with_tracks(1);
    start_recording(engine, layer, tl, kEn, hooks);
    for (std::size_t i = 0; i < take.size(); i += 2000) {
      capture_stream(layer).pump_input(std::span<const float>(take).subspan(i, 2000));
    }
    auto result = stop_recording(engine);
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->has_value()) << engine_error_text(result->error());
    const model::Asset& asset = *(*result)->asset;
    EXPECT_EQ(asset.total_frames(), c.kept_frames);
    EXPECT_EQ(asset.channels(), 2u);
    const std::vector<float> head(take.begin(),
                                  take.begin() + static_cast<std::ptrdiff_t>(c.kept_frames * 2));
    EXPECT_EQ(asset_samples(asset), head);
    const auto& failure = (*result)->write_error;
    EXPECT_EQ(failure ? failure->display() : std::string(), c.error);
    EXPECT_EQ(count_sf32(), 1u) << "the take's file is kept";
  }
}

// Waits, without sleeping, until `done` holds; false after 20 s.
template <class Done>
bool eventually(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

TEST(Recorder, ADiskSlowerThanTheStreamKeepsTheTakeInTime) {
  // 12 s on a slow stick once gave a 6 s take with the holes closed up, so
  // everything after the first drop played early against the other tracks.
  // Here the sink's writes are held while the device goes on: the capture
  // ring fills and frames are dropped. The take still lasts as long as the
  // recording, with silence where the frames were dropped, and says how
  // many were.
  struct Case {
    std::string what;
    std::uint32_t rate;
    std::uint16_t channels;
    bool audio_after_the_drop;  // the ring had room again before the stop
  };
  const std::vector<Case> cases = {
      {"a gap mid-take", 48000, 1, true},
      {"still dropping at the stop", 48000, 1, false},
      {"converted to the project rate", 44100, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDeviceLayer layer;
    layer.default_input = layer.add_input("USB Stick Mic", c.rate, c.channels);
    auto gate = std::make_shared<test_sinks::WriteGate>();
    RecorderHooks hooks;
    hooks.open_sink = test_sinks::gated(gate);
    AudioEngine engine;
    model::Timeline tl = project_with_tracks(1);  // 48000 Hz
    start_recording(engine, layer, tl, kEn, hooks);
    ASSERT_TRUE(engine.recording.has_value());
    std::shared_ptr<RecordingShared> shared = engine.recording->shared;
    FakeStream& stream = capture_stream(layer);
    // Frames that are never silent and tell every frame apart.
    const std::vector<float> audio = frames_of(3 * c.rate, c.channels, 1.0f);
    std::size_t pumped = 0;  // device frames
    const auto pump = [&](double seconds) {
      const auto n = static_cast<std::size_t>(seconds * c.rate);
      for (std::size_t done = 0; done < n; done += c.rate / 100) {  // 10 ms buffers
        const std::size_t k = std::min<std::size_t>(c.rate / 100, n - done);
        stream.pump_input(
            std::span<const float>(audio).subspan(pumped * c.channels, k * c.channels));
        pumped += k;
      }
    };

    // Half a second fills the sink's 64 KiB buffer: its write waits at the
    // gate. Then 1.25 s more: the ring takes one second at most.
    pump(0.5);
    ASSERT_TRUE(gate->wait_for_a_held_write()) << "the writer never wrote";
    pump(1.25);
    const std::uint64_t dropped = shared->dropped_frames.load();
    EXPECT_GE(dropped, c.rate / 4);
    gate->open();
    if (c.audio_after_the_drop) {
      if (c.rate == 48000) {
        // Without conversion the sink counts device frames: wait until the
        // writer has emptied the ring, so what follows fits.
        ASSERT_TRUE(eventually([&] { return shared->recorded_frames.load() >= pumped - dropped; }))
            << "the writer stalled at " << shared->recorded_frames.load();
      }
      pump(0.25);
    }

    auto result = stop_recording(engine);
    ASSERT_TRUE(result && result->has_value());
    EXPECT_FALSE(gate->gave_way());
    const model::Asset& asset = *(*result)->asset;
    EXPECT_EQ((*result)->dropped_frames, shared->dropped_frames.load());
    EXPECT_EQ((*result)->input_rate, c.rate);
    if (c.rate != 48000) {
      EXPECT_EQ(asset.total_frames(),
                static_cast<std::uint64_t>(std::llround(double(pumped) * 48000 / c.rate)));
      continue;
    }
    ASSERT_EQ(asset.total_frames(), pumped);
    // Every frame is the one captured at its time, or silence where it was
    // dropped.
    std::uint64_t silent = 0;
    for (std::size_t f = 0; f < pumped; ++f) {
      const float got = asset.samples()[f];
      if (got == 0.0f) {
        ++silent;
      } else {
        ASSERT_EQ(got, audio[f]) << "frame " << f << " is out of place";
      }
    }
    EXPECT_EQ(silent, (*result)->dropped_frames);
    EXPECT_EQ(asset.samples()[pumped - 1] == 0.0f, !c.audio_after_the_drop);
  }
}

TEST(Recorder, DroppingTheEngineMidTakeDeletesTheUnfinishedFile) {
  FakeDeviceLayer layer;
  layer.default_input = layer.add_input("Mic", 48000, 2);
  {
    AudioEngine engine;
    model::Timeline tl = project_with_tracks(1);
    start_recording(engine, layer, tl, kEn);
    capture_stream(layer).pump_input(frames_of(256, 2));
    EXPECT_EQ(count_sf32(), 1u);
  }
  EXPECT_TRUE(layer.streams().empty());
  EXPECT_EQ(count_sf32(), 0u);
}

TEST(Recorder, ATakeGivenUpBeforeOrDuringItsFinishIsNotKept) {
  // Its project was replaced or the program is ending: nothing will place
  // the take, so its finish must not flush the sink or make an asset that
  // keeps the file. The writer is held in its first write (half a second
  // fills the sink's 64 KiB buffer) while the take is given up, either
  // before the finish is called or once the finish is waiting for it.
  struct Case {
    std::string what;
    bool during_finish;
  };
  const std::vector<Case> cases = {
      {"given up before its finish", false},
      {"given up while its finish waits for the writer", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDeviceLayer layer;
    layer.default_input = layer.add_input("Mic", 48000, 1);
    auto gate = std::make_shared<test_sinks::WriteGate>();
    RecorderHooks hooks;
    hooks.open_sink = test_sinks::gated(gate);
    AudioEngine engine;
    model::Timeline tl = project_with_tracks(1);
    start_recording(engine, layer, tl, kEn, hooks);
    ASSERT_TRUE(engine.recording.has_value());
    for (int i = 0; i < 50; ++i) {
      capture_stream(layer).pump_input(frames_of(480, 1, 1.0f));
    }
    ASSERT_TRUE(gate->wait_for_a_held_write()) << "the writer never wrote";
    std::optional<ActiveRecording> rec = end_recording_capture(engine);
    ASSERT_TRUE(rec.has_value());
    std::shared_ptr<RecordingShared> shared = rec->shared;

    std::optional<EngineResult<RecordingResult>> result;
    if (c.during_finish) {
      // The finish cannot get past its wait for the writer before the gate
      // opens, so the take is given up while it is under way.
      std::thread finishing([&result, taken = std::move(*rec)]() mutable {
        result.emplace(finish_recording_take(std::move(taken)));
      });
      shared->abandoned.store(true);
      gate->open();
      finishing.join();
    } else {
      rec->abandon();
      gate->open();
      result.emplace(finish_recording_take(std::move(*rec)));
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(
        result->has_value() ? std::string("(a take was kept)") : engine_error_text(result->error()),
        "Audio stream error: Recording was given up");
    EXPECT_FALSE(gate->gave_way());
    EXPECT_EQ(gate->done(), 1) << "only the write under way when the take was given up";
    rec.reset();
    shared.reset();
    EXPECT_EQ(count_sf32(), 0u) << "the take's file is gone";
  }
}

// Hooks whose writer is not started: the test runs its passes by hand.
RecorderHooks manual_writer(std::optional<RecorderWriter>& writer) {
  RecorderHooks hooks;
  hooks.start_writer = [&writer](RecorderWriter w) -> std::expected<std::thread, std::string> {
    writer.emplace(std::move(w));
    return std::thread();
  };
  return hooks;
}

TEST(Recorder, ARecordingDroppedUnfinishedWritesNothingMore) {
  // Its file goes with it: draining the ring through a slow disk first only
  // kept a closing window on screen.
  FakeDeviceLayer layer;
  layer.default_input = layer.add_input("Mic", 48000, 1);
  std::optional<RecorderWriter> writer;
  AudioEngine engine;
  model::Timeline tl = project_with_tracks(1);
  start_recording(engine, layer, tl, kEn, manual_writer(writer));
  ASSERT_TRUE(writer.has_value());
  capture_stream(layer).pump_input(frames_of(4800, 1));
  const std::shared_ptr<RecordingShared> shared = engine.recording->shared;
  engine.recording.reset();
  EXPECT_EQ(recorder_writer_pass(*writer, true), WriterPass::Finished);
  EXPECT_EQ(shared->recorded_frames.load(), 0u);
}

TEST(Recorder, ATakeCutShortByAFailedWriteCountsOnlyTheLossItHolds) {
  // Frames dropped after the last one kept are not in the take: the toast
  // once said 1.20 s of audio was lost where the take held 1.05 s of
  // silence. Mono, a ring of 48000 frames, passes run by hand.
  FakeDeviceLayer layer;
  layer.default_input = layer.add_input("Mic", 48000, 1);
  std::optional<RecorderWriter> writer;
  RecorderHooks hooks = manual_writer(writer);
  // Room for the first second, its 0.1 s of silence and half a second more.
  hooks.open_sink = test_sinks::full_disk((48000 + 4800 + 24000) * 4, ENOSPC);
  AudioEngine engine;
  model::Timeline tl = project_with_tracks(1);
  start_recording(engine, layer, tl, kEn, hooks);
  ASSERT_TRUE(writer.has_value());
  const std::shared_ptr<RecordingShared> shared = engine.recording->shared;
  for (int second = 0; second < 2; ++second) {
    // A full ring, then 0.1 s that finds no room; the writer then catches up.
    for (int i = 0; i < 110; ++i) {
      capture_stream(layer).pump_input(frames_of(480, 1, 1.0f));
    }
    while (recorder_writer_pass(*writer, false) == WriterPass::Wrote) {
    }
  }
  ASSERT_EQ(shared->dropped_frames.load(), 9600u);
  ASSERT_TRUE(shared->write_failed.load());
  auto result = stop_recording(engine);
  ASSERT_TRUE(result && result->has_value());
  EXPECT_EQ((*result)->asset->total_frames(), 48000u + 4800u + 24000u);
  EXPECT_EQ((*result)->dropped_frames, 4800u) << "only the silence inside the take";
  EXPECT_DOUBLE_EQ(lost_seconds(**result), 0.1);
}

TEST(Recorder, ATakeCutShortByAFailedWriteReportsTheSilenceItHoldsAfterItsFinish) {
  // The writer's own finish puts in the frames dropped at the end of the
  // take, and past a failed write those are not in the take either: the
  // engine once reported 4.45 s lost where the kept take held 3.24 s of
  // silence. Mono, a ring of one second at the device rate; three rounds of
  // a full ring and then buffers that find no room, the writer catching up
  // in between. The disk fills half-way through the second round's audio,
  // so the third round's run and the drop at the end of the take both come
  // after the failure. Once the capture has ended, the writer's thread body
  // runs to its end on this thread.
  struct Case {
    std::string what;
    std::uint32_t rate;           // of the device; the project runs at 48000 Hz
    std::size_t dropped_buffers;  // of 10 ms, per round
    // Frames of the silence, at the project rate, that the converter's
    // ringing of the audio beside it still sounds in.
    double ringing;
  };
  const std::vector<Case> cases = {
      {"at the project rate", 48000, 10, 0},
      {"converted to the project rate", 44100, 10, 240},  // 5 ms
      // 441 frames: less than the converter takes in per step, so it may
      // give nothing out for the silence at all.
      {"converted, one buffer dropped at a time", 44100, 1, 240},
  };
  // Room for 1.6 s at the project rate: the first second, its silence and
  // half of the next.
  constexpr std::uint64_t kRoomFrames = 48000 * 16 / 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDeviceLayer layer;
    layer.default_input = layer.add_input("Mic", c.rate, 1);
    std::optional<RecorderWriter> writer;
    RecorderHooks hooks = manual_writer(writer);
    hooks.open_sink = test_sinks::full_disk(kRoomFrames * sizeof(float), ENOSPC);
    AudioEngine engine;
    model::Timeline tl = project_with_tracks(1);
    start_recording(engine, layer, tl, kEn, hooks);
    ASSERT_TRUE(writer.has_value());
    const std::shared_ptr<RecordingShared> shared = engine.recording->shared;
    const std::size_t buffer = c.rate / 100;  // 10 ms
    for (int round = 0; round < 3; ++round) {
      for (std::size_t i = 0; i < 100 + c.dropped_buffers; ++i) {
        capture_stream(layer).pump_input(frames_of(buffer, 1, 1.0f));
      }
      while (recorder_writer_pass(*writer, false) == WriterPass::Wrote) {
      }
    }
    ASSERT_EQ(shared->dropped_frames.load(), 3 * buffer * c.dropped_buffers);
    ASSERT_TRUE(shared->write_failed.load());

    std::optional<ActiveRecording> rec = end_recording_capture(engine);
    ASSERT_TRUE(rec.has_value());
    recorder_writer_main(std::move(*writer));
    auto result = finish_recording_take(std::move(*rec));
    ASSERT_TRUE(result.has_value()) << engine_error_text(result.error());
    const model::Asset& asset = *result->asset;
    ASSERT_EQ(asset.total_frames(), kRoomFrames);
    const auto silent = static_cast<std::uint64_t>(
        std::count(asset.samples().begin(), asset.samples().end(), 0.0f));
    EXPECT_EQ(result->dropped_frames, buffer * c.dropped_buffers)
        << "only the silence inside the take";
    // The loss reported, at the project rate, against the silence kept.
    const std::uint64_t lost = result->dropped_frames * 48000 / result->input_rate;
    EXPECT_NEAR(double(silent), double(lost), c.ringing);
  }
}

TEST(Recorder, RecordedSecondsAreFramesOverTheRate) {
  const auto asset = model::write_sample_cache("x", 48000, std::vector<float>(24000, 0.0f),
                                               std::vector<float>(24000, 0.0f));
  ASSERT_TRUE(asset.has_value());
  EXPECT_DOUBLE_EQ(recorded_seconds(**asset), 0.5);
}

}  // namespace
}  // namespace vorlane::engine
