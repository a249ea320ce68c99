/*
 * Runs background work on timers from the frame loop. Each chore compares `app.clock()` with its
 * own timer through `elapsed_at_least` and resets the timer only when it fires. The memory chore
 * reads resident memory from `/proc/self/statm` and starts the update check the first time it
 * fires. The registry chore touches plugin instances while any plugin slot exists. The output
 * watch reopens or switches the output device, then refreshes the device lists, may adopt the
 * device's sample rate and sets the status line.
 */
#include "ui/shell/frame/chores.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "engine/audio_devices.hpp"
#include "engine/output_stream.hpp"

namespace vorlane::ui::shell {

// If `now` is earlier than `then`, this is true only for a non-positive interval. Example:
// interval 1 s with then = 10 s gives false at now = 9 s, and true at now = 11 s because 1 s >= 1
// s.
bool elapsed_at_least(Instant then, Instant now, std::chrono::nanoseconds interval) noexcept {
  if (now < then) {
    return interval.count() <= 0;
  }
  return now - then >= interval;
}

double elapsed_ms(Instant from, Instant to) noexcept {
  // A backwards span is clamped to 0 instead of going negative.
  if (to < from) {
    return 0.0;
  }
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::optional<std::uint64_t> parse_statm_resident(std::string_view statm,
                                                  std::uint64_t page_size) noexcept {
  // "size resident shared text lib data dt", all in pages.
  const char* p = statm.data();
  const char* end = statm.data() + statm.size();
  // Only the first two fields are parsed; index 1 is the resident page count.
  std::uint64_t values[2] = {0, 0};
  for (std::uint64_t& v : values) {
    while (p < end && *p == ' ') {
      ++p;
    }
    auto [next, ec] = std::from_chars(p, end, v);
    // Fails on an empty field or a non-digit, such as a truncated or empty line.
    if (ec != std::errc{} || next == p) {
      return std::nullopt;
    }
    p = next;
  }
  // Refuses a product that would overflow 64 bits. Example: "1000 250 …" with a page size of 4096
  // gives 250 × 4096 = 1,024,000 bytes.
  if (page_size != 0 && values[1] > UINT64_MAX / page_size) {
    return std::nullopt;
  }
  return values[1] * page_size;
}

double working_set_mib() {
  std::ifstream in("/proc/self/statm");
  if (!in) {
    return 0.0;
  }
  std::string text;
  std::getline(in, text);
  const long page = sysconf(_SC_PAGESIZE);
  // `sysconf` returns -1 on failure, and in that case a page size of 4096 is assumed.
  auto bytes = parse_statm_resident(text, page > 0 ? static_cast<std::uint64_t>(page) : 4096);
  if (!bytes) {
    return 0.0;
  }
  // Bytes to MiB: 1,024,000 / 1,048,576 ≈ 0.98.
  return static_cast<double>(*bytes) / 1048576.0;
}

std::string watch_connected_toast(std::string_view device, std::uint32_t rate) {
  // The rate in Hz is shown in kHz with one decimal, so 44100 appears as 44.1.
  return fmt::format("Đã kết nối CoreAudio · {} · {:.1f} kHz", device,
                     static_cast<double>(rate) / 1000.0);
}

std::string watch_switched_toast(std::string_view device, std::uint32_t rate) {
  return fmt::format("CoreAudio tự chuyển → {} · {:.1f} kHz", device,
                     static_cast<double>(rate) / 1000.0);
}

void run_memory_chore(App& app) {
  const Instant now = app.clock();
  // The timer moves only when the chore fires, so frames in between do nothing.
  if (!elapsed_at_least(app.chores.memory_timer, now, kMemoryInterval)) {
    return;
  }
  app.chores.memory_mb = working_set_mib();
  app.chores.memory_timer = now;
  if (!app.update.update_check_started) {
    // The flag is set before the hook is looked at, so the check is attempted at most once per
    // run, even if no hook is installed.
    app.update.update_check_started = true;
    if (app.hooks.spawn_update_check) {
      app.hooks.spawn_update_check(app, false);
    }
  }
}

void run_registry_chore(App& app) {
  const model::Timeline& p = app.doc.project;
  const bool any_slot =
      !p.master_fx.au_plugins.empty() ||
      std::ranges::any_of(p.tracks, [](const model::Track& t) { return !t.fx.au_plugins.empty(); });
  // Returns before reading the clock, so the timer does not move while there are no slots. The
  // first slot added after a long pause is touched on the next frame.
  if (!any_slot) {
    return;
  }
  const Instant now = app.clock();
  if (!elapsed_at_least(app.chores.chore_timer, now, kRegistryTouchInterval)) {
    return;
  }
  app.chores.chore_timer = now;
  touch_plugin_instances(app.audio.engine, p);
}

namespace {

/// Reopens the output after the watch decided to; gives whether a stream is
/// open afterwards.
bool reopen_output(engine::AudioEngine& e, const model::Timeline& project,
                   const std::optional<std::string>& name) {
  engine::open_output(e, name, project);
  // A failed chosen device turns following on, so later watches use the default.
  if (name && e.last_error) {
    // The chosen device failed: follow the default so that the watch does
    // not keep retrying a device that is gone.
    e.follow_default_output = true;
    engine::open_output(e, std::nullopt, project);
  }
  return output_stream_open(e);
}

}  // namespace

void run_output_watch(App& app) {
  const Instant now = app.clock();
  if (!elapsed_at_least(app.chores.device_watch_timer, now, kDeviceWatchInterval)) {
    return;
  }
  // The timer is stamped before the device layer is checked, so a missing layer is retried only
  // once per interval.
  app.chores.device_watch_timer = now;
  engine::AudioEngine& e = app.audio.engine;
  model::Timeline& project = app.doc.project;
  if (!e.devices) {
    return;
  }
  engine::DeviceLayer& layer = *e.devices;

  std::string toast;
  // With no stream open, the default device is opened only when the layer reports one.
  if (!output_stream_open(e)) {
    if (!engine::default_output_info(layer)) {
      return;
    }
    engine::open_output(e, std::nullopt, project);
    if (!output_stream_open(e)) {
      return;
    }
    toast = watch_connected_toast(e.output_device_name.value_or(""), e.output->device_rate);
  } else {
    if (!e.follow_default_output && !e.output_device_name && !engine::output_failed(e)) {
      return;  // nothing chosen and nothing to follow
    }
    engine::OutputWatchFacts facts;
    facts.has_output_block = true;
    facts.output_failed = engine::output_failed(e);
    facts.follow_default_output = e.follow_default_output;
    facts.device_name = e.output->device_name;
    facts.device_rate = e.output->device_rate;
    facts.default_info = engine::default_output_info(layer);
    if (!facts.follow_default_output && e.output_device_name) {
      facts.chosen = engine::find_output_device(layer, *e.output_device_name);
    }
    std::optional<std::string> name;
    // `None` and `OpenDefault` leave the open stream as it is here.
    switch (engine::decide_output_watch(facts)) {
      case engine::OutputWatchAction::None:
      case engine::OutputWatchAction::OpenDefault:
        return;
      case engine::OutputWatchAction::Reopen:
        // `Reopen` keeps the chosen device; while following the default, `name` stays empty and
        // the default is opened.
        if (!e.follow_default_output) {
          name = e.output_device_name;
        }
        break;
      case engine::OutputWatchAction::FollowDefault:
        // `FollowDefault` leaves `name` empty, so the default device opens.
        e.follow_default_output = true;
        break;
    }
    if (!reopen_output(e, project, name)) {
      return;
    }
    toast = watch_switched_toast(e.output_device_name.value_or(""), e.output->device_rate);
  }

  refresh_audio_devices(app);
  const std::uint32_t rate = e.output->device_rate;
  // Only a project with no tracks takes the device's rate. Example: a 48000 Hz empty project on a
  // 44100 Hz device becomes 44100, is marked edited and resynced. A project with tracks keeps its
  // rate.
  if (project.tracks.empty() && project.sample_rate != rate) {
    project.sample_rate = rate;
    project.mark_edited();
    sync_engine_snapshot(app);
  }
  // The toast is shown as an error if the engine recorded one while reopening.
  set_status(app, toast, e.last_error ? kStatusError : kStatusInfo);
}

void run_chores(App& app) {
  // Fixed order; each chore checks its own timer, so several may run in the same frame.
  run_memory_chore(app);
  run_registry_chore(app);
  run_output_watch(app);
}

}  // namespace vorlane::ui::shell
