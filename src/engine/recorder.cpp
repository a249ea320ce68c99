#include "engine/recorder.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <new>
#include <system_error>

#include "engine/capture_callback.hpp"
#include "engine/spsc_ring.hpp"
#include "model/timeline.hpp"
#include "model/tracks.hpp"

namespace vorlane::engine {

namespace {

// The five variants of the running-recording status, in language order.
constexpr std::array<std::string_view, 5> kRecordingStatusTexts{
    "Đang ghi âm từ Micro xuống đĩa (.sf32)...", "Recording from Microphone to disk (.sf32)...",
    "マイクからディスクへ録音中 (.sf32)…",       "正在将麦克风录音写入磁盘 (.sf32)…",
    "마이크에서 디스크로 녹음 중 (.sf32)…",
};
constexpr std::uint8_t kEnglish = 1;

// The first input device of that display name, else the system default.
std::optional<DeviceHandle> choose_input_device(DeviceLayer& layer,
                                                const std::optional<std::string>& name) {
  if (name) {
    if (auto devices = layer.enumerate(DeviceDirection::Input)) {
      for (DeviceHandle& d : *devices) {
        if (d.direction == DeviceDirection::Input && device_display_name(d) == *name) {
          return std::move(d);
        }
      }
    }
  }
  return layer.default_device(DeviceDirection::Input);
}

// The layer of an engine that has none: it lists no device.
class NoDeviceLayer final : public DeviceLayer {
 public:
  DeviceResult<std::vector<DeviceHandle>> enumerate(DeviceDirection) override {
    return std::vector<DeviceHandle>{};
  }
  std::optional<DeviceHandle> default_device(DeviceDirection) override { return std::nullopt; }
  DeviceResult<DeviceConfig> default_config(const DeviceHandle&, DeviceDirection) override {
    return std::unexpected(std::string("No audio device layer"));
  }
  DeviceResult<std::unique_ptr<DeviceStream>> build_output_stream(const DeviceHandle&,
                                                                  const StreamConfig&,
                                                                  OutputDataCallback,
                                                                  StreamErrorCallback) override {
    return std::unexpected(std::string("No audio device layer"));
  }
  DeviceResult<std::unique_ptr<DeviceStream>> build_input_stream(const DeviceHandle&,
                                                                 const StreamConfig&,
                                                                 InputDataCallback,
                                                                 StreamErrorCallback) override {
    return std::unexpected(std::string("No audio device layer"));
  }
};

std::expected<std::thread, std::string> start_writer_thread(RecorderWriter writer) {
  try {
    return std::thread(recorder_writer_main, std::move(writer));
  } catch (const std::system_error& e) {
    return std::unexpected(e.code().message());
  }
}

EngineResult<void> open_recording_checked(AudioEngine& engine, DeviceLayer& layer,
                                          std::uint32_t project_rate, std::uint64_t track_id,
                                          std::uint64_t start_frame, const RecorderHooks& hooks) {
  // The input device and its configuration.
  std::optional<DeviceHandle> device = choose_input_device(layer, engine.input_device_name);
  if (!device) {
    return std::unexpected(EngineError::no_input_device());
  }
  if (device->direction != DeviceDirection::Input) {
    return std::unexpected(EngineError::stream("Device does not support input"));
  }
  auto config = layer.default_config(*device, DeviceDirection::Input);
  if (!config) {
    return std::unexpected(EngineError::stream(config.error()));
  }
  const std::uint32_t input_rate = config->sample_rate;
  // Checked before anything is sized from the rate: a ring of 0 samples
  // cannot hold a frame.
  if (input_rate == 0) {
    return std::unexpected(EngineError::stream("sample rate must be at least 1 Hz"));
  }
  // The converter floors its input rate at 8000 Hz; a slower device would be
  // written as if it ran at 8000 Hz and play back too fast.
  if (input_rate < kMinRecordingInputRate) {
    return std::unexpected(EngineError::stream(
        fmt::format("Input sample rate {} Hz is below the lowest supported rate of {} Hz",
                    input_rate, kMinRecordingInputRate)));
  }
  const RecordingChannels choice = engine.recording_channels;
  const ChannelPick pick = pick_recording_channels(choice, config->channels);
  const std::uint32_t sink_rate = std::max(project_rate, kMinRecordingInputRate);

  // The cache file, its second handle and the sink in a new slot.
  auto shared = std::make_shared<RecordingShared>();
  {
    auto file = model::create_cache_file();
    if (!file) {
      return std::unexpected(EngineError::core(file.error()));
    }
    auto handle = hooks.open_sink ? hooks.open_sink(*file) : model::open_cache_sink(*file);
    if (!handle) {
      return std::unexpected(EngineError::core(handle.error()));  // `file` deletes it
    }
    shared->sink = std::make_unique<model::RecordingSink>(
        pick.recorded, std::move(*handle), kRecordingBinFrames, kRecordingWriteBufferBytes);
    shared->file = std::move(*file);
  }

  // One second of recorded audio; whole frames, as the callback pushes them.
  auto [producer, consumer] =
      ring_new<float>(std::uint64_t{pick.recorded} * std::uint64_t{input_rate});
  auto [run_producer, run_consumer] = ring_new<DroppedRun>(kDroppedRunCapacity);
  RecorderWriter writer = make_recorder_writer(std::move(consumer), std::move(run_consumer), shared,
                                               pick.recorded, input_rate, sink_rate);

  CaptureCallbackState state;
  state.producer = std::move(producer);
  state.runs = std::move(run_producer);
  state.choice = choice;
  state.pick = pick;
  state.shared = shared;
  auto stream = layer.build_input_stream(
      *device, StreamConfig{pick.device_channels, input_rate},
      [state = std::move(state)](std::span<const float> buffer) mutable {
        capture_data_callback(state, buffer);
      },
      [shared](std::string_view text) { capture_error_callback(*shared, text); });
  if (!stream) {
    return std::unexpected(EngineError::stream(stream.error()));
  }
  if (auto started = (*stream)->start(); !started) {
    return std::unexpected(EngineError::stream(started.error()));
  }
  auto thread = hooks.start_writer ? hooks.start_writer(std::move(writer))
                                   : start_writer_thread(std::move(writer));
  if (!thread) {
    return std::unexpected(EngineError::stream(thread.error()));
  }

  ActiveRecording& rec = engine.recording.emplace();
  rec.stream = std::move(*stream);
  rec.shared = std::move(shared);
  rec.track_id = track_id;
  rec.start_frame = start_frame;
  rec.writer = std::move(*thread);
  rec.project_rate = project_rate;
  rec.sink_rate = sink_rate;
  rec.input_rate = input_rate;
  rec.pick = pick;
  rec.device_name = device_display_name(*device);

  if (engine.shared() != nullptr) {
    engine.seek(start_frame);
    engine.play();
  }
  engine.last_error.reset();
  return {};
}

}  // namespace

EngineResult<void> open_recording(AudioEngine& engine, DeviceLayer& layer,
                                  std::uint32_t project_rate, std::uint64_t track_id,
                                  std::uint64_t start_frame, const RecorderHooks& hooks) {
  if (engine.recording) {
    return {};
  }
  try {
    return open_recording_checked(engine, layer, project_rate, track_id, start_frame, hooks);
  } catch (const std::bad_alloc&) {
    return std::unexpected(EngineError::stream("Out of memory while starting the recording"));
  }
}

std::string_view recording_status_text(std::uint8_t language) noexcept {
  return kRecordingStatusTexts[language < kRecordingStatusTexts.size() ? language : kEnglish];
}

RecordStartReport start_recording(AudioEngine& engine, DeviceLayer& layer, model::Timeline& project,
                                  std::uint8_t language, const RecorderHooks& hooks) {
  RecordStartReport report;
  std::uint64_t track_id = 0;
  const auto armed = std::find_if(project.tracks.begin(), project.tracks.end(),
                                  [](const model::Track& t) { return t.armed; });
  if (armed != project.tracks.end()) {
    track_id = armed->id;
  } else {
    track_id = model::add_default_track(project, fmt::format("Mic {}", project.tracks.size() + 1));
    project.tracks.back().armed = true;
    report.added_track = track_id;
  }
  const EngineShared* shared = engine.shared();
  const std::uint64_t start_frame =
      shared != nullptr ? shared->playhead.load(std::memory_order_relaxed) : 0;
  engine.update_project(project);

  if (!engine.recording) {
    auto opened = open_recording(engine, layer, project.sample_rate, track_id, start_frame, hooks);
    if (!opened) {
      report.status = "Recording error: " + engine_error_text(opened.error());
      report.is_error = true;
      return report;
    }
  }
  report.status = std::string(recording_status_text(language));
  return report;
}

RecordStartReport start_recording(AudioEngine& engine, model::Timeline& project,
                                  std::uint8_t language) {
  if (engine.devices) {
    return start_recording(engine, *engine.devices, project, language);
  }
  // No layer lists no device: the command runs as far as it would with an
  // empty device list (the track is still chosen or added).
  NoDeviceLayer none;
  return start_recording(engine, none, project, language);
}

double lost_seconds(const RecordingResult& result) noexcept {
  return result.input_rate == 0
             ? 0.0
             : static_cast<double>(result.dropped_frames) / static_cast<double>(result.input_rate);
}

std::optional<ActiveRecording> end_recording_capture(AudioEngine& engine) {
  engine.pause();
  if (!engine.recording) {
    return std::nullopt;
  }
  std::optional<ActiveRecording> rec(std::move(*engine.recording));
  engine.recording.reset();
  rec->stop_capture();
  return rec;
}

std::optional<EngineResult<RecordingResult>> stop_recording(AudioEngine& engine) {
  std::optional<ActiveRecording> rec = end_recording_capture(engine);
  if (!rec) {
    return std::nullopt;
  }
  return finish_recording_take(std::move(*rec));
}

EngineResult<RecordingResult> finish_recording_take(ActiveRecording rec) {
  rec.end_capture();
  // Taken out of `rec`, which would otherwise give the take up as it goes.
  const std::shared_ptr<RecordingShared> shared = std::move(rec.shared);
  log_posted_capture_error(*shared);  // the stream's last word
  if (shared->abandoned.load(std::memory_order_acquire)) {
    // Given up while its writer drained: its file goes with `shared`, and
    // nothing more need reach the disk.
    return std::unexpected(EngineError::stream("Recording was given up"));
  }

  std::unique_ptr<model::RecordingSink> sink;
  model::CacheFile file;
  std::optional<core::CoreError> failure;
  {
    std::unique_lock lock(shared->sink_lock);
    sink = std::move(shared->sink);
    file = std::move(shared->file);
    failure = std::move(shared->write_error);
  }
  if (!failure && shared->write_failed.load(std::memory_order_acquire)) {
    failure = core::CoreError::io_errno(ENOMEM);  // the writer itself gave up
  }
  if (!sink) {
    return std::unexpected(EngineError::stream("Recording sink already finalized"));
  }
  // After a failed write nothing more may reach the file, or the take would
  // have a hole; a failed final flush loses only what it held.
  if (!failure) {
    if (auto flushed = sink->finish(); !flushed) {
      failure = std::move(flushed.error());
    }
  }
  const std::uint16_t channels = sink->channels();
  std::uint64_t frames = sink->frames_written();
  sink.reset();  // closes the writing handle
  // The sink counts what it buffered, and a write that failed may have left
  // part of a frame: the take is the whole frames the file really holds.
  // After a failure that is all of them: a block that went out with the
  // buffer in one write is not counted when the write fails, yet the frames
  // of it that reached the file are sound.
  struct stat st {};
  if (file.valid() && ::fstat(file.fd(), &st) == 0 && st.st_size >= 0) {
    const std::uint64_t on_disk =
        static_cast<std::uint64_t>(st.st_size) / (sizeof(float) * channels);
    frames = failure ? on_disk : std::min(frames, on_disk);
  }
  auto asset = model::open_sample_cache(std::string(kRecordingName), std::nullopt, rec.sink_rate,
                                        channels, frames, std::move(file));
  if (!asset) {
    return std::unexpected(EngineError::core(asset.error()));
  }
  return RecordingResult{rec.track_id,
                         rec.start_frame,
                         std::move(*asset),
                         std::move(failure),
                         shared->kept_dropped_frames.load(std::memory_order_acquire),
                         rec.input_rate};
}

bool place_recording(model::Timeline& project, RecordingResult result) {
  if (project.find_track(result.track_id) == nullptr || !result.asset) {
    return false;  // `result` releases the asset and its file
  }
  model::push_undo_snapshot(project);
  model::Track& track = *project.find_track(result.track_id);
  model::Clip clip;
  clip.name = result.asset->name();
  clip.id = model::next_id();
  clip.timeline_start = result.start_frame;
  clip.length = result.asset->total_frames();
  clip.asset = std::move(result.asset);
  track.clips.push_back(std::move(clip));
  model::sort_clips_small(track.clips);
  project.mark_edited();
  return true;
}

double recorded_seconds(const model::Asset& asset) noexcept {
  return static_cast<double>(asset.total_frames()) / static_cast<double>(asset.sample_rate());
}

}  // namespace vorlane::engine
