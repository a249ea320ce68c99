/*
 * Translates menu commands to integer ids and back, and keeps the queue that carries a clicked id
 * to the next frame. Most command codes map through runs of consecutive ids. Language, keymap
 * preset and device commands fold their payload into the id, so one id alone rebuilds the whole
 * command. queue_menu_id appends under a mutex, and take_menu_ids drains everything waiting in one
 * swap.
 */
#include "ui/shell/commands/menu_ids.hpp"

#include <array>
#include <mutex>

namespace vorlane::ui::shell {

namespace {

/// Runs of consecutive ids that map to consecutive command codes.
struct IdRun {
  // The id given to first_code; the run covers count ids and codes in step.
  std::int32_t first_id;
  std::int32_t count;
  std::uint8_t first_code;
};

// Example: code 30 falls in the run {200, 18, 28} and gets id 200 + (30 - 28) = 202; id 202 maps
// back to code 30.
constexpr std::array<IdRun, 13> kRuns{{
    {1, 1, 0},      // OpenAudioDevices
    {2, 1, 1},      // ToggleShortcutCheatSheet
    {3, 1, 2},      // OpenLanguageOnboarding
    {6, 1, 3},      // StartQuickTour
    {7, 1, 6},      // CheckForUpdates
    {100, 19, 9},   // NewProject .. ExportMarkerSegments
    {200, 18, 28},  // Undo .. ToggleSnapZeroCrossing
    {300, 17, 46},  // OpenAudioUnitBrowser .. ApplyNoiseReduction
    {400, 4, 63},   // GenerateTone .. GenerateSilence
    {500, 8, 67},   // ZoomIn .. ToggleDarkMode
    {600, 1, 75},   // PlayTestChime
    {601, 1, 76},   // RefreshAudioDevices
    {602, 1, 77},   // UseDefaultOutput
}};

constexpr std::uint8_t kSetLanguage = 7;
constexpr std::uint8_t kSetKeymapPreset = 8;
constexpr std::uint8_t kSelectOutputDevice = 78;
constexpr std::uint8_t kSelectInputDevice = 79;
constexpr std::uint8_t kToggleMonoMonitor = 80;
// The width of each device id range: 700..763 for outputs and 800..863 for inputs.
constexpr std::int32_t kDeviceIds = 64;

struct MenuIdQueue {
  std::mutex lock;
  std::vector<std::int32_t> ids;
};

// A function-local static is initialized once even under concurrent first calls, as C++
// guarantees.
MenuIdQueue& menu_id_queue() {
  // The process-wide queue of menu ids, created on first use.
  static MenuIdQueue queue;
  return queue;
}

}  // namespace

// Payload commands are checked before the runs. Language arg 2 gives id 12, and output device
// index 5 gives 705. A code that matches no case and no run gives -1.
std::int32_t menu_id_for_command(const MenuCommand& c) noexcept {
  switch (c.code) {
    case kSetLanguage:
      return 10 + c.arg;
    case kSetKeymapPreset:
      return 20 + c.arg;
    case kSelectOutputDevice:
      return 700 + static_cast<std::int32_t>(c.index);
    case kSelectInputDevice:
      return 800 + static_cast<std::int32_t>(c.index);
    case kToggleMonoMonitor:
      return 603;
    default:
      break;
  }
  for (const IdRun& run : kRuns) {
    if (c.code >= run.first_code && c.code < run.first_code + run.count) {
      return run.first_id + (c.code - run.first_code);
    }
  }
  return -1;
}

std::optional<MenuCommand> menu_command_for_id(std::int32_t id) noexcept {
  // Five language ids (10..14) and four keymap preset ids (20..23); the offset from the base
  // becomes the argument byte.
  if (id >= 10 && id <= 14) {
    return MenuCommand{kSetLanguage, static_cast<std::uint8_t>(id - 10), 0};
  }
  if (id >= 20 && id <= 23) {
    return MenuCommand{kSetKeymapPreset, static_cast<std::uint8_t>(id - 20), 0};
  }
  if (id == 603) {
    return MenuCommand{kToggleMonoMonitor, 0, 0};
  }
  // A device id's offset from its base comes back as the index payload, e.g. 805 becomes input
  // device 5.
  if (id >= 700 && id < 700 + kDeviceIds) {
    return MenuCommand{kSelectOutputDevice, 0, static_cast<std::uint64_t>(id - 700)};
  }
  if (id >= 800 && id < 800 + kDeviceIds) {
    return MenuCommand{kSelectInputDevice, 0, static_cast<std::uint64_t>(id - 800)};
  }
  for (const IdRun& run : kRuns) {
    if (id >= run.first_id && id < run.first_id + run.count) {
      return MenuCommand{static_cast<std::uint8_t>(run.first_code + (id - run.first_id)), 0, 0};
    }
  }
  // An id outside every range and run has no command.
  return std::nullopt;
}

void queue_menu_id(std::int32_t id) {
  MenuIdQueue& q = menu_id_queue();
  std::lock_guard guard(q.lock);
  q.ids.push_back(id);
}

std::vector<std::int32_t> take_menu_ids() {
  MenuIdQueue& q = menu_id_queue();
  std::vector<std::int32_t> out;
  std::lock_guard guard(q.lock);
  // The swap leaves the queue empty, so each id is handed out once, in the order it was queued.
  out.swap(q.ids);
  return out;
}

}  // namespace vorlane::ui::shell
