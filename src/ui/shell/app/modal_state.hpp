#pragma once
// The one modal or tool window the App may have open. The tool windows'
// parameters and what their contents report are the tools library's
// records (ui/tools/tool_window_state.hpp); the shell names them here.

#include <variant>

#include "ui/tools/tool_window_state.hpp"

namespace vorlane::ui::shell {

using tools::AmplifySelectionModal;
using tools::AudioDevicesModal;
using tools::AudioUnitBrowserModal;
using tools::EditMarkerModal;
using tools::ExportByMarkersModal;
using tools::GenerateChirpModal;
using tools::GenerateToneModal;
using tools::GenerateWhiteNoiseModal;
using tools::LoudnessNormalizeModal;
using tools::OnboardingState;
using tools::PeakNormalizeModal;
using tools::ShortcutsCheatSheetModal;
using tools::TimePitchModal;
using tools::TruncateSilenceModal;

using tools::OnboardingReport;
using tools::PluginPick;
using tools::PluginTarget;
using tools::ToolWindowReport;
using tools::UpdateWindowReport;

using tools::kOnboardingBlank;
using tools::kOnboardingCancel;
using tools::kOnboardingDemo;
using tools::kOnboardingOpen;
using tools::kOnboardingOpenFiles;
using tools::kThemeChoiceNone;

struct LanguageOnboardingModal {
  OnboardingState state;
  bool operator==(const LanguageOnboardingModal&) const = default;
};

struct SoftwareUpdateModal {
  bool operator==(const SoftwareUpdateModal&) const = default;
};

/// No window, or one window with its parameters. The tool windows come
/// first (GenerateTone .. ShortcutsCheatSheet), in this order.
using ModalState =
    std::variant<std::monostate, GenerateToneModal, GenerateChirpModal, GenerateWhiteNoiseModal,
                 AmplifySelectionModal, PeakNormalizeModal, LoudnessNormalizeModal,
                 TruncateSilenceModal, AudioDevicesModal, EditMarkerModal, ExportByMarkersModal,
                 TimePitchModal, AudioUnitBrowserModal, ShortcutsCheatSheetModal,
                 LanguageOnboardingModal, SoftwareUpdateModal>;

/// A deep copy (texts and lists copied).
inline ModalState clone_modal_state(const ModalState& modal) {
  return modal;
}

/// Whether the modal is one of the tool windows (not none, the onboarding or
/// the update window).
inline bool is_tool_window(const ModalState& modal) noexcept {
  return modal.index() >= 1 && modal.index() <= 13;
}

}  // namespace vorlane::ui::shell
