/*
 * Implements the device layer on SDL2 audio. Enumeration and default queries read SDL's device
 * list by index and name. Each stream build packs the caller's callbacks into a heap CallbackBox,
 * which SDL's audio thread reaches through a trampoline. open_stream validates the config, opens
 * the device for 32-bit float samples with no allowed changes, and hands the box to an SdlStream
 * that owns it. Every public call first checks ready_, which is set only when the audio subsystem
 * initialised.
 */
#include "engine/device_layer_sdl.hpp"

#include <SDL.h>

#include <atomic>
#include <cstring>

namespace vorlane::engine {

namespace {

// SDL's iscapture flag: 1 for input and 0 for output, passed to every SDL device query and to
// SDL_OpenAudioDevice.
int is_capture(DeviceDirection d) {
  return d == DeviceDirection::Input ? 1 : 0;
}

std::string sdl_error_text() {
  const char* e = SDL_GetError();
  // A missing or empty SDL error still yields a non-empty message, so callers never return an
  // empty error text.
  if (e == nullptr || *e == '\0') {
    return "Unknown SDL audio error";
  }
  return e;
}

DeviceConfig config_of(const SDL_AudioSpec& spec) {
  DeviceConfig c;
  // Each field falls back on its own, e.g. freq 0 with 6 channels gives 48000 Hz and 6 channels.
  c.sample_rate = spec.freq > 0 ? static_cast<std::uint32_t>(spec.freq) : kFallbackSampleRate;
  c.channels = spec.channels > 0 ? static_cast<std::uint16_t>(spec.channels) : kFallbackChannels;
  return c;
}

// The SDL name serves as both display name and open key, because SDL_OpenAudioDevice opens devices
// by name. A null name leaves both unset, so opening that handle asks SDL for its default device.
// The endpoint id carries the index, e.g. output index 3 gives sdl-output-3.
DeviceHandle handle_of(DeviceDirection d, int index, const char* name) {
  DeviceHandle h;
  h.direction = d;
  if (name != nullptr) {
    h.friendly_name = std::string(name);
    h.open_key = std::string(name);
  }
  h.endpoint_id = std::string(d == DeviceDirection::Input ? "sdl-input-" : "sdl-output-") +
                  std::to_string(index);
  return h;
}

// What SDL's audio thread calls into. It lives as long as the stream object;
// the device is closed (and its thread joined) before it goes away.
struct CallbackBox {
  SDL_AudioDeviceID device = 0;
  OutputDataCallback output;
  InputDataCallback input;
  StreamErrorCallback error;
  // Stored by the stream's destructor and read on SDL's audio thread, hence atomic, unlike
  // lost_reported.
  std::atomic<bool> closing{false};
  bool lost_reported = false;  // touched only by SDL's audio thread

  // SDL keeps calling a device that it has stopped (with a scratch buffer);
  // the first such call reports the loss, unless we are the ones closing it.
  void check_device() {
    // Once a loss is reported the status is no longer polled, so each stream reports it at most
    // once; a zero id means no open device to poll.
    if (lost_reported || device == 0) {
      return;
    }
    if (SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_STOPPED) {
      return;
    }
    if (closing.load(std::memory_order_seq_cst)) {
      return;
    }
    lost_reported = true;
    if (error) {
      error(kDeviceLostText);
    }
  }
};

void SDLCALL output_trampoline(void* userdata, Uint8* stream, int len) {
  auto* box = static_cast<CallbackBox*>(userdata);
  // len is in bytes, so with 4-byte floats a 4096-byte buffer gives 1024 interleaved samples (512
  // stereo frames); a negative len is treated as empty.
  const std::size_t n = len > 0 ? static_cast<std::size_t>(len) / sizeof(float) : 0;
  float* samples = reinterpret_cast<float*>(stream);
  // Runs on every buffer before the data callback, since SDL keeps calling a stopped device with
  // scratch buffers and this is where the stop is noticed.
  box->check_device();
  if (box->output) {
    box->output(std::span<float>(samples, n));
  } else {
    // With no data callback the buffer is zeroed, so the device plays silence instead of whatever
    // SDL's buffer held.
    std::memset(stream, 0, static_cast<std::size_t>(len > 0 ? len : 0));
  }
}

void SDLCALL input_trampoline(void* userdata, Uint8* stream, int len) {
  auto* box = static_cast<CallbackBox*>(userdata);
  const std::size_t n = len > 0 ? static_cast<std::size_t>(len) / sizeof(float) : 0;
  box->check_device();
  if (box->input) {
    box->input(std::span<const float>(reinterpret_cast<const float*>(stream), n));
  }
}

class SdlStream final : public DeviceStream {
 public:
  explicit SdlStream(std::unique_ptr<CallbackBox> box) : box_(std::move(box)) {}
  ~SdlStream() override {
    // Closing is marked before SDL_CloseAudioDevice because callbacks may still run until the
    // close joins the audio thread. Without this, check_device would see the stopped status and
    // report this deliberate close as a lost device.
    box_->closing.store(true, std::memory_order_seq_cst);
    // Joins SDL's audio thread: no callback runs after this.
    SDL_CloseAudioDevice(box_->device);
  }

  DeviceResult<void> start() override {
    SDL_ClearError();
    // SDL's error is cleared first so a stale message is not reported. Unpausing starts the
    // callbacks, and a device that does not reach the playing state becomes an error with SDL's
    // text.
    SDL_PauseAudioDevice(box_->device, 0);
    if (SDL_GetAudioDeviceStatus(box_->device) != SDL_AUDIO_PLAYING) {
      return std::unexpected(sdl_error_text());
    }
    return {};
  }

 private:
  std::unique_ptr<CallbackBox> box_;
};

DeviceResult<std::unique_ptr<DeviceStream>> open_stream(DeviceDirection direction,
                                                        const DeviceHandle& device,
                                                        const StreamConfig& config,
                                                        std::unique_ptr<CallbackBox> box) {
  // The upper bounds keep the casts below in range: SDL's channel field is 8-bit and its rate
  // field is an int.
  if (config.channels == 0 || config.channels > 255) {
    return std::unexpected("Unsupported channel count " + std::to_string(config.channels));
  }
  if (config.sample_rate == 0 || config.sample_rate > 0x7fffffffu) {
    return std::unexpected("Unsupported sample rate " + std::to_string(config.sample_rate));
  }
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = static_cast<int>(config.sample_rate);
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(config.channels);
  want.samples = 0;  // SDL's default period for the rate
  want.callback = direction == DeviceDirection::Output ? &output_trampoline : &input_trampoline;
  // The box address becomes SDL's userdata. If the open fails, the box is freed on return with no
  // device left to call it. Otherwise the SdlStream owns it until after the device is closed.
  want.userdata = box.get();
  SDL_AudioSpec have;
  SDL_zero(have);
  // No allowed changes: SDL converts to the device's format, so the callback
  // always sees exactly the rate and channel count asked for.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(
      device.open_key ? device.open_key->c_str() : nullptr, is_capture(direction), &want, &have, 0);
  if (id == 0) {
    return std::unexpected(sdl_error_text());
  }
  // Stored only after a successful open; until then the zero id makes check_device skip polling.
  box->device = id;
  return std::make_unique<SdlStream>(std::move(box));
}

}  // namespace

SdlDeviceLayer::SdlDeviceLayer() {
  // SDL_InitSubSystem returns 0 on success. On failure the error text is kept, so every later call
  // can return it.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    ready_ = true;
  } else {
    init_error_ = sdl_error_text();
  }
}

SdlDeviceLayer::~SdlDeviceLayer() {
  // Only a successful init is undone, which keeps SDL's subsystem reference count balanced.
  if (ready_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

DeviceResult<std::vector<DeviceHandle>> SdlDeviceLayer::enumerate(DeviceDirection direction) {
  if (!ready_) {
    return std::unexpected(init_error_);
  }
  // A negative count is SDL's error signal; zero devices gives an empty list, not an error.
  const int n = SDL_GetNumAudioDevices(is_capture(direction));
  if (n < 0) {
    return std::unexpected(sdl_error_text());
  }
  std::vector<DeviceHandle> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    out.push_back(handle_of(direction, i, SDL_GetAudioDeviceName(i, is_capture(direction))));
  }
  return out;
}

std::optional<DeviceHandle> SdlDeviceLayer::default_device(DeviceDirection direction) {
  if (!ready_) {
    return std::nullopt;
  }
  char* name = nullptr;
  SDL_AudioSpec spec;
  SDL_zero(spec);
  // Returns 0 on success and hands back a name allocated by SDL, which must be released with
  // SDL_free.
  if (SDL_GetDefaultAudioInfo(&name, &spec, is_capture(direction)) == 0) {
    DeviceHandle h;
    h.direction = direction;
    if (name != nullptr) {
      h.friendly_name = std::string(name);
      SDL_free(name);
    }
    // Fixed ids are used because the system default has no index in SDL's list here.
    h.endpoint_id =
        direction == DeviceDirection::Input ? "sdl-default-input" : "sdl-default-output";
    return h;  // open_key none: SDL opens the system default
  }
  // Drivers that cannot name their default treat their first device as it.
  if (SDL_GetNumAudioDevices(is_capture(direction)) > 0) {
    DeviceHandle h = handle_of(direction, 0, SDL_GetAudioDeviceName(0, is_capture(direction)));
    // Clearing the open key makes a stream on this handle open SDL's default device, while the
    // name and the index-0 id stay for display.
    h.open_key.reset();
    return h;
  }
  return std::nullopt;
}

DeviceResult<DeviceConfig> SdlDeviceLayer::default_config(const DeviceHandle& device,
                                                          DeviceDirection direction) {
  if (!ready_) {
    return std::unexpected(init_error_);
  }
  if (device.direction != direction) {
    return std::unexpected(direction == DeviceDirection::Output ? "Device does not support output"
                                                                : "Device does not support input");
  }
  const int cap = is_capture(direction);
  SDL_AudioSpec spec;
  SDL_zero(spec);
  // A handle without an open key stands for the default device, queried the same two ways as in
  // default_device.
  if (!device.open_key) {
    char* name = nullptr;
    if (SDL_GetDefaultAudioInfo(&name, &spec, cap) == 0) {
      SDL_free(name);
      return config_of(spec);
    }
    if (SDL_GetNumAudioDevices(cap) > 0 && SDL_GetAudioDeviceSpec(0, cap, &spec) == 0) {
      return config_of(spec);
    }
    return std::unexpected(sdl_error_text());
  }
  const int n = SDL_GetNumAudioDevices(cap);
  for (int i = 0; i < n; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, cap);
    // Devices are matched by name, so when two share a name the first in SDL's order answers.
    if (name != nullptr && *device.open_key == name) {
      if (SDL_GetAudioDeviceSpec(i, cap, &spec) != 0) {
        return std::unexpected(sdl_error_text());
      }
      return config_of(spec);
    }
  }
  // Reached when the key matches no current SDL name, e.g. a device enumerated earlier that has
  // since left SDL's list.
  return std::unexpected("Audio device not found: " + *device.open_key);
}

DeviceResult<std::unique_ptr<DeviceStream>> SdlDeviceLayer::build_output_stream(
    const DeviceHandle& device, const StreamConfig& config, OutputDataCallback data,
    StreamErrorCallback error) {
  if (!ready_) {
    return std::unexpected(init_error_);
  }
  // The callbacks are placed in the box before open_stream, so they are in place before SDL can
  // call them.
  auto box = std::make_unique<CallbackBox>();
  box->output = std::move(data);
  box->error = std::move(error);
  return open_stream(DeviceDirection::Output, device, config, std::move(box));
}

DeviceResult<std::unique_ptr<DeviceStream>> SdlDeviceLayer::build_input_stream(
    const DeviceHandle& device, const StreamConfig& config, InputDataCallback data,
    StreamErrorCallback error) {
  if (!ready_) {
    return std::unexpected(init_error_);
  }
  auto box = std::make_unique<CallbackBox>();
  box->input = std::move(data);
  box->error = std::move(error);
  return open_stream(DeviceDirection::Input, device, config, std::move(box));
}

}  // namespace vorlane::engine
