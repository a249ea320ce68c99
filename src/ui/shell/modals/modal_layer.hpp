#pragma once
// The modal layer: once per frame, after the panels, it frames the open
// window (tool window, language onboarding or update window), hands its
// content a copy of the window's state and acts on what the content reports.
// The contents are the ShellHooks' `show_dialogs`, `show_onboarding` and
// `show_update_dialog`; an empty hook draws an empty window.
//
// Design notes:
// - UI thread only. The decisions (onboarding keys, what a frame's reports
//   do to the modal) are plain functions over plain state so tables test
//   them; `show_modals` adds only the ImGui frames around them.
// - A window that reports apply runs its action and closes; close (button or
//   report) closes; otherwise the edited copy is written back. The plug-in
//   scan and plug-in addition requests run in every case.
// - A required update replaces whatever is open, every frame, and has no way
//   to close: the program cannot be used until its package is downloaded and
//   verified. Unsaved work is never held hostage, though: while no download
//   runs (none started, or the last one failed), the menu bar stays above the
//   scrim with only saving and quitting enabled, and Ctrl+S saves. This
//   platform cannot put the package in place, so once it is saved for the
//   user the window may be closed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/shell/app/app.hpp"
#include "ui/shell/app/modal_state.hpp"
#include "ui/toolkit/frame_input.hpp"
#include "ui/toolkit/language.hpp"

namespace vorlane::ui::shell {

/// Window ids of the layers.
inline constexpr const char* kOnboardingScrimId = "vorlane_lang_onboarding_scrim";
inline constexpr const char* kOnboardingWindowId = "vorlane_language_onboarding";
inline constexpr const char* kForceUpdateScrimId = "vorlane_force_update_scrim";
/// The id suffix of every tool window's title.
inline constexpr const char* kToolWindowId = "###vorlane_tool_window";
inline constexpr float kOnboardingContentWidth = 480.0f;

/// The onboarding's keys this frame (auto-repeat counts, modifiers do not),
/// first match wins: Escape gives `dismiss_result`; Enter gives 1 on the
/// last step, else moves a step on; on step 0 Down/Up pick the next/previous
/// language (vi, en, ja, zh, ko, cyclic), on step 1 the next/previous keymap
/// preset in `keymap_preset` (cyclic). Gives the result byte (255: still
/// open). Consumes the keys it acted on: the tour that a finished wizard
/// starts in the same frame must not see the Escape or Enter too.
std::uint8_t onboarding_keys(OnboardingState& state, std::uint8_t& keymap_preset,
                             toolkit::FrameInput& input);

/// A required update makes the modal the update window; gives whether it did.
bool force_required_update(App& app);

/// What the onboarding's result does (the modal is the wizard with `state`):
/// finish (1, 2, 3), cancel (0), or keep the state (anything else).
void apply_onboarding_result(App& app, const OnboardingState& state, std::uint8_t result);

/// What a tool window's report does to the App; `copy` is the edited copy of
/// the modal, `close_button` whether the window's close button was used.
void apply_tool_window_report(App& app, ModalState copy, const ToolWindowReport& report,
                              bool close_button);

/// What the update window's report does.
void apply_update_window_report(App& app, const UpdateWindowReport& report);

/// A tool window's frame: fixed `width` x `height`, or sized to its content
/// and at most `width` wide.
struct ToolWindowSize {
  float width = 450.0f;
  float height = 0.0f;  ///< 0 unless fixed
  bool fixed = false;
};
ToolWindowSize tool_window_size(const ModalState& modal);

/// The window title of a modal in a language ("" for none and the onboarding).
std::string_view modal_title(const ModalState& modal, toolkit::Language language);

/// The whole layer for one frame; needs a current ImGui frame.
void show_modals(App& app, toolkit::FrameInput& input);

/// Fills `show_modals` and `show_tour_overlay`.
void install_modal_layer(ShellHooks& hooks);

/// Every text table of the modal layer and the tour, for the font atlas.
std::vector<toolkit::LocalText> modal_layer_texts();

}  // namespace vorlane::ui::shell
