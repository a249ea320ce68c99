#pragma once
// Menu ids: the number a clicked menu item queues, its command, and the
// process-wide queue between a click and the next frame.
//
// Design notes:
// - The queue is the one global of the shell: the menu drawing appends under
//   its mutex, the per-frame update takes every waiting id at the start of
//   the next frame and releases the lock before any command runs, so a
//   command that queues an id makes it wait one more frame.

#include <cstdint>
#include <optional>
#include <vector>

namespace vorlane::ui::shell {

/// The command codes (4 and 5 are unused).
enum class MenuCode : std::uint8_t {
  OpenAudioDevices = 0,
  ToggleShortcutCheatSheet = 1,
  OpenLanguageOnboarding = 2,
  StartQuickTour = 3,
  CheckForUpdates = 6,
  SetLanguage = 7,
  SetKeymapPreset = 8,
  NewProject = 9,
  NewAudioTrack = 10,
  OpenProject = 11,
  ImportAudio = 12,
  LoadDemoSession = 13,
  SaveProject = 14,
  SaveProjectAs = 15,
  ExportMixdownWav24 = 16,
  ExportMixdownM4a = 17,
  ExportMixdownWav16 = 18,
  ExportMixdownWav32 = 19,
  ExportMixdownFlac24 = 20,
  ExportSelectionWav24 = 21,
  ExportSelectionFlac24 = 22,
  ExportSelectionM4a = 23,
  ExportStemsWav24 = 24,
  ExportStemsFlac24 = 25,
  ExportStemsM4a = 26,
  ExportMarkerSegments = 27,
  Undo = 28,
  Redo = 29,
  CutSelection = 30,
  CopySelection = 31,
  PasteAtPlayhead = 32,
  DuplicateClip = 33,
  DeleteSelection = 34,
  RippleDeleteSelection = 35,
  SelectAll = 36,
  SplitAtPlayhead = 37,
  TrimClipStartToPlayhead = 38,
  TrimClipEndToPlayhead = 39,
  FadeInToPlayhead = 40,
  FadeOutFromPlayhead = 41,
  AddMarkerAtPlayhead = 42,
  ToggleVolumeAutomation = 43,
  ToggleAutoCrossfade = 44,
  ToggleSnapZeroCrossing = 45,
  OpenAudioUnitBrowser = 46,
  OpenMasterBus = 47,
  NormalizeLoudness = 48,
  TruncateSilence = 49,
  ChangeTempo = 50,
  ChangePitch = 51,
  ChangeSpeed = 52,
  Amplify = 53,
  NormalizePeak = 54,
  EffectFadeIn = 55,
  EffectFadeOut = 56,
  EffectReverse = 57,
  EffectSilence = 58,
  EffectInvert = 59,
  EffectRemoveDcOffset = 60,
  CaptureNoiseProfile = 61,
  ApplyNoiseReduction = 62,
  GenerateTone = 63,
  GenerateChirp = 64,
  GenerateNoise = 65,
  GenerateSilence = 66,
  ZoomIn = 67,
  ZoomOut = 68,
  ZoomToSelectionOrFit = 69,
  ZoomFitAll = 70,
  ToggleFxPanel = 71,
  ToggleAutoScroll = 72,
  ToggleSmartSnap = 73,
  ToggleDarkMode = 74,
  PlayTestChime = 75,
  RefreshAudioDevices = 76,
  UseDefaultOutput = 77,
  SelectOutputDevice = 78,
  SelectInputDevice = 79,
  ToggleMonoMonitor = 80,
};
/// One past the highest command code.
inline constexpr std::uint8_t kMenuCodeCount = 81;

/// A command of the menus: a code, a payload byte and a 64-bit payload.
struct MenuCommand {
  std::uint8_t code = 0;
  std::uint8_t arg = 0;     ///< language or keymap preset byte
  std::uint64_t index = 0;  ///< device list index
  bool operator==(const MenuCommand&) const = default;
};

/// A command by its code, with its payloads.
constexpr MenuCommand menu_command(MenuCode code, std::uint8_t arg = 0,
                                   std::uint64_t index = 0) noexcept {
  return MenuCommand{static_cast<std::uint8_t>(code), arg, index};
}

/// The id of a command (its base id plus its payload).
std::int32_t menu_id_for_command(const MenuCommand& command) noexcept;
/// The command of an id; none for an id the table does not know.
std::optional<MenuCommand> menu_command_for_id(std::int32_t id) noexcept;

/// Appends an id at the back of the process-wide queue.
void queue_menu_id(std::int32_t id);
/// Takes every waiting id, oldest first, under the queue's lock.
std::vector<std::int32_t> take_menu_ids();

}  // namespace vorlane::ui::shell
