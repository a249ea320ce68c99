#pragma once
// The one command type: everything a user can ask of the program (a menu
// entry, a key binding, a button of the bars) is one `Command` value. Panels
// hand commands back; the shell carries them out (`apply_command`).
//
// Codes 0..80 are the menu's commands with the menu's numbering (the menu
// ids map onto them); the codes after them are the commands the keyboard and
// the bars have beyond the menu. Where a key binding does a menu command with
// a difference of its own (a toast, a zoom step, ripple), the difference is a
// payload of the command, not a second command.

#include <cstdint>

namespace vorlane::ui::toolkit {

enum class CommandCode : std::uint8_t {
  // ---- the menu's commands (4 and 5 are unused) ----
  OpenAudioDevices = 0,  ///< arg kKeepDeviceLists: list afresh without storing
  ToggleShortcutCheatSheet = 1,
  OpenLanguageOnboarding = 2,
  StartQuickTour = 3,
  CheckForUpdates = 6,
  SetLanguage = 7,      ///< arg: the language byte
  SetKeymapPreset = 8,  ///< arg: the preset byte
  NewProject = 9,
  NewAudioTrack = 10,  ///< arg kAnnounce: with its toast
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
  TrimClipStartToPlayhead = 38,  ///< arg: ripple
  TrimClipEndToPlayhead = 39,    ///< arg: ripple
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
  ZoomIn = 67,   ///< amount: the zoom factor
  ZoomOut = 68,  ///< amount: the zoom factor (the view shrinks by it)
  ZoomToSelectionOrFit = 69,
  ZoomFitAll = 70,
  ToggleFxPanel = 71,
  ToggleAutoScroll = 72,  ///< arg kAnnounce: with its toast
  ToggleSmartSnap = 73,   ///< arg kAnnounce: with its toast
  ToggleDarkMode = 74,
  PlayTestChime = 75,
  RefreshAudioDevices = 76,
  UseDefaultOutput = 77,
  SelectOutputDevice = 78,  ///< index: into the output list
  SelectInputDevice = 79,   ///< index: into the input list
  ToggleMonoMonitor = 80,   ///< arg kAnnounce: with its toast
  // ---- the keyboard's and the bars' own ----
  TogglePlayback = 81,
  PlayFromSelectionStart = 82,
  ShuttleRewind = 83,
  ShuttleStop = 84,
  ShuttleForward = 85,
  ToggleRecording = 86,
  JumpToStart = 87,
  JumpToEnd = 88,
  ScrubPlayhead = 89,        ///< amount: seconds
  JumpToClipEdge = 90,       ///< arg: 1 next, 0 previous
  JumpToMarker = 91,         ///< arg: 1 next, 0 previous
  SelectAdjacentTrack = 92,  ///< arg: 1 down, 0 up
  ToggleLoop = 93,
  LoopSelection = 94,
  SelectEditTool = 95,  ///< arg: the `EditTool`
  SetMarkIn = 96,
  SetMarkOut = 97,
  SelectClipAtPlayhead = 98,
  SilenceSelection = 99,
  NudgeClip = 100,  ///< amount: milliseconds
  ToggleMute = 101,
  ToggleSolo = 102,
  ToggleArm = 103,
  CycleViewMode = 104,
  ShowFxPanelTab = 105,  ///< arg: 1 master bus, 0 track effects
  NoAction = 106,
  SelectNone = 107,
  DeleteSelectionOrClip = 108,  ///< arg: ripple
  CloseModal = 109,
  StopTransport = 110,        ///< the stop button: ends a recording, rewinds, resets meters
  ResetLoudnessMeters = 111,  ///< the loudness box's click
  SetMasterGain = 112,        ///< amount: dB
  ToggleQuickTour = 113,      ///< the tour button: starts or ends the tour
};
/// One past the highest command code of the menu.
inline constexpr std::uint8_t kMenuCodeCount = 81;
/// One past the highest command code.
inline constexpr std::uint8_t kCommandCodeCount = 114;

/// `arg` of the commands that show a toast only when the keyboard asks.
inline constexpr std::uint8_t kAnnounce = 1;
/// `arg` of `OpenAudioDevices` from the keyboard: the window gets a fresh
/// listing and the App's lists stay as they are.
inline constexpr std::uint8_t kKeepDeviceLists = 1;

/// A user command and its payload (what each code reads is noted above).
struct Command {
  CommandCode code = CommandCode::NoAction;
  std::uint8_t arg = 0;
  std::uint64_t index = 0;
  double amount = 0.0;
  bool operator==(const Command&) const = default;
};

}  // namespace vorlane::ui::toolkit
