#pragma once
// The labels of the application menu in the five UI languages, and the
// toasts of the menu commands. Labels that read the same in every language
// (the product name, the keymap presets, the export formats, the language
// entries) are written where the menu is built.

#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/toolkit/language.hpp"

namespace vorlane::ui::shell {

/// One row of the menu's text table.
enum class MenuText : std::uint8_t {
  // Titles of the menus and submenus.
  File,
  Edit,
  Effect,
  Generate,
  Audio,
  View,
  Window,
  Language,
  KeymapPresetProduct,  ///< the product menu's form
  KeymapPresetView,     ///< the View menu's form
  ExportOtherFormats,
  ExportSelection,
  ExportTrackStems,
  InputDevices,
  // Product menu.
  CheckForUpdates,
  AudioDevicesWasapi,
  QuickSetupGuide,
  QuickTour,
  KeyboardShortcutsProduct,
  KeyboardShortcutsView,
  QuitVorlane,
  // File.
  NewProject,
  NewAudioTrack,
  OpenProject,
  ImportAudio,
  LoadDemoSession,
  SaveProject,
  SaveProjectAs,
  ExportMixdownWav24,
  ExportByMarkers,
  ExportByMarkersCount,  ///< "{}" is the marker count
  // Edit.
  Undo,
  Redo,
  Cut,
  Copy,
  PasteAtPlayhead,
  DuplicateClip,
  DeleteSelection,
  RippleDelete,
  SelectAll,
  SplitAtPlayhead,
  TrimStart,
  TrimEnd,
  FadeInToPlayhead,
  FadeOutFromPlayhead,
  AddMarker,
  ToggleAutomation,
  AutoCrossfade,
  SnapZeroCrossing,
  // Effect.
  MasterBus,
  LoudnessNormalize,
  TruncateSilence,
  ChangeTempo,
  ChangePitch,
  ChangeSpeed,
  Amplify,
  PeakNormalize,
  FadeInEqualPower,
  FadeOutEqualPower,
  Reverse,
  SilenceSelection,
  InvertPolarity,
  RemoveDcOffset,
  CaptureNoiseProfile,
  ReduceNoise,
  // Generate.
  Tone,
  Chirp,
  WhiteNoise,
  Silence2s,
  // Audio.
  AudioDevicesSettings,
  PlayTestSound,
  RefreshDevices,
  FollowDefaultOutput,
  NoMicrophone,
  MonoCheck,
  // View.
  ZoomIn,
  ZoomOut,
  ZoomToSelection,
  ZoomFitAll,
  ShowFxPanel,
  AutoScroll,
  SmartSnap,
  DarkMode,
  // Window.
  Minimize,
  WindowZoom,
  EnterFullScreen,
  // Toasts of the menu commands.
  CreatedNewProject,
  TestChime,         ///< "{}" is the output device name
  RefreshedDevices,  ///< "{}": driver name, output count, input count
  InputChosen,       ///< "{}" is the input device name
  CapturedNoiseProfile,
  Count
};

/// The label or toast in `lang` (English for Unset).
std::string_view menu_text(MenuText text, toolkit::Language lang);

/// Every text the menu and its commands show, the language-independent
/// labels included (for the font atlas's glyph ranges).
std::vector<toolkit::LocalText> menu_texts();

}  // namespace vorlane::ui::shell
