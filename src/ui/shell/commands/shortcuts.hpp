#pragma once
// Keyboard shortcuts: the ordered binding table, the four keymap presets and
// the pure matcher that turns one frame's key presses into at most one
// action.
//
// Design notes:
// - Keys are the window system's key codes (letters lower case); the frame
//   input hands them over with the Ctrl, Shift and Alt state of each press.
//   Lock keys and the Super key are not modifiers here.
// - `match_shortcut` is a pure function: it decides and names the presses to
//   hide from the widgets; running the action is `run_key_action`'s
//   (key_actions.hpp).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ui/toolkit/frame_input.hpp"
#include "ui/toolkit/keycodes.hpp"
#include "ui/toolkit/keymap_preset.hpp"

namespace vorlane::ui::shell {

using toolkit::KeymapPreset;

/// The keys the bindings name, in the toolkit's key codes.
namespace key {
using namespace toolkit::keys;
inline constexpr std::int32_t kEnter = toolkit::keys::kReturn;
inline constexpr std::int32_t kQuestion = '?';
inline constexpr std::int32_t kF5 = toolkit::keys::function_key(5);
/// A letter or digit key.
constexpr std::int32_t ch(char c) noexcept {
  return toolkit::keys::letter(c);
}
}  // namespace key

/// The keypad's Enter, + and - act as their main-row keys.
std::int32_t main_row_key(std::int32_t keycode) noexcept;

/// Consumes the frame's first unconsumed press of `keycode` (keypad keys as
/// their main-row ones, any modifiers, repeats included), so no later
/// consumer of the frame sees it too; whether there was one.
bool take_main_row_key(toolkit::FrameInput& input, std::int32_t keycode);

/// One key-down event of the frame (repeats included).
struct ShortcutPress {
  std::int32_t key = 0;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

/// The action codes of the keyboard.
enum class KeyActionCode : std::uint8_t {
  TogglePlayback = 0,
  PlayFromSelectionStart = 1,
  ShuttleRewind = 2,
  ShuttleStop = 3,
  ShuttleForward = 4,
  ToggleRecording = 5,
  JumpToStart = 6,
  JumpToEnd = 7,
  ScrubPlayhead = 8,
  JumpToClipEdge = 9,
  JumpToMarker = 10,
  SelectAdjacentTrack = 11,
  ToggleLoop = 12,
  LoopSelection = 13,
  ToggleFollowPlayhead = 14,
  ToggleSmartSnap = 15,
  SelectEditTool = 16,
  SplitAtPlayhead = 17,
  TrimClipStart = 18,
  TrimClipEnd = 19,
  SetMarkIn = 20,
  SetMarkOut = 21,
  SelectClipAtPlayhead = 22,
  FadeInToPlayhead = 23,
  FadeOutToPlayhead = 24,
  SilenceSelection = 25,
  NudgeClip = 26,
  AddMarker = 27,
  ToggleVolumeAutomation = 28,
  ToggleMonoMonitor = 29,
  ToggleMute = 30,
  ToggleSolo = 31,
  ToggleArm = 32,
  CycleViewMode = 33,
  ToggleFxPanel = 34,
  ShowFxPanelTab = 35,
  NoAction = 36,
  OpenAudioDevices = 37,
  NewProject = 38,
  NewAudioTrack = 39,
  OpenProject = 40,
  ImportAudio = 41,
  SaveProject = 42,
  ExportMixdownWav24 = 43,
  ExportMixdownM4a = 44,
  Undo = 45,
  Redo = 46,
  Copy = 47,
  Cut = 48,
  Paste = 49,
  DuplicateClip = 50,
  SelectAll = 51,
  SelectNone = 52,
  ZoomToSelectionOrFit = 53,
  ZoomIn = 54,
  ZoomOut = 55,
  ZoomFitAll = 56,
  DeleteSelectionOrClip = 57,
};
inline constexpr std::size_t kKeyActionCount = 58;

/// An action with its argument: a flag (ripple, save-as, next), a direction
/// byte (0 previous/-1, 1 next/+1), an edit tool or a tab; seconds for
/// ScrubPlayhead, milliseconds for NudgeClip.
struct KeyAction {
  KeyActionCode code = KeyActionCode::NoAction;
  std::uint8_t arg = 0;
  double seconds = 0.0;
  std::int64_t ms = 0;
  bool operator==(const KeyAction&) const = default;
};

/// How the modifiers of a press must be for a binding to match.
enum class KeyRule : std::uint8_t {
  Ctrl,          // Ctrl held; Shift and Alt may be too (consumes)
  CtrlShift,     // Ctrl and Shift held; Alt may be too (consumes)
  Alt,           // Alt held, Ctrl not; Shift may be (consumes)
  Plain,         // no modifier
  Shift,         // Shift held, neither Ctrl nor Alt
  ShiftAllowed,  // neither Ctrl nor Alt
  Any,           // whatever the modifiers
};

bool key_rule_matches(KeyRule rule, const ShortcutPress& press) noexcept;
/// Whether a matching binding of this rule hides its presses from the widgets.
bool key_rule_consumes(KeyRule rule) noexcept;

/// Where a ripple flag comes from.
enum class RippleFrom : std::uint8_t {
  None,
  Shift,         // Shift held
  ShiftPremiere  // Shift held, inverted under the Premiere preset
};

/// Bit set of presets a binding exists in (bit = 1 << preset value).
using PresetMask = std::uint8_t;
inline constexpr PresetMask kAllPresets = 0x0F;

struct KeyBinding {
  std::uint8_t number = 0;             // place in the ordered table (1..83); 0 for preset letters
  std::array<std::int32_t, 2> keys{};  // the key, or two keys that act alike (0 = none)
  KeyRule rule = KeyRule::Plain;
  PresetMask presets = kAllPresets;
  KeyAction action;
  RippleFrom ripple = RippleFrom::None;
};

/// The common bindings, in the order they are tested.
std::span<const KeyBinding> common_bindings() noexcept;
/// The preset's own letters, tested after the common bindings.
std::span<const KeyBinding> preset_bindings(KeymapPreset preset) noexcept;

/// What of the program may take keys this frame.
enum class ModalGate : std::uint8_t {
  None,                // no modal open
  LanguageOnboarding,  // the keyboard is the onboarding's alone
  Other,               // a tool window, the cheat sheet, or the update window
  SaveOnly,            // a required update holds the program: only saving
};

struct ShortcutContext {
  bool text_focus = false;  // a text field is being edited
  bool tour_running = false;
  ModalGate modal = ModalGate::None;
};

/// The outcome of one frame's matching.
struct ShortcutMatch {
  bool toggle_cheat_sheet = false;
  bool close_modal = false;
  bool clear_selection = false;  // Escape with no modal open
  std::optional<KeyAction> action;
  std::vector<std::size_t> consumed;  // indices of presses to hide from widgets
  bool operator==(const ShortcutMatch&) const = default;
};

/// Finds what this frame's presses ask for: the cheat sheet, Escape, then the
/// first binding in order that any press matches. Keys must already be
/// mapped to their main-row keys.
ShortcutMatch match_shortcut(KeymapPreset preset, std::span<const ShortcutPress> presses,
                             const ShortcutContext& context);

}  // namespace vorlane::ui::shell
