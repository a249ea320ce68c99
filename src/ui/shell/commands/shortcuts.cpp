/*
 * Maps the key presses of one frame to at most one shortcut action under the active keymap preset.
 * `match_shortcut` first applies its gates (text focus, the tour, language onboarding, open
 * modals), then handles the cheat-sheet and Escape keys, then walks the common table and after it
 * the preset's letter table. It stops at the first binding whose preset mask, key and modifier
 * rule fit a press. The bindings are built at compile time by small helpers that pack a key pair,
 * a `KeyRule`, a preset mask and a `KeyAction`. Table order is the priority: an earlier binding
 * shadows any later one that the same press would also match.
 */
#include "ui/shell/commands/shortcuts.hpp"

namespace vorlane::ui::shell {
namespace {

using C = KeyActionCode;
using R = KeyRule;

// One bit per preset, shifted by the preset's enum value. The masks below combine these bits, and
// `try_binding` tests the active preset's bit against each binding's mask.
constexpr PresetMask bit(KeymapPreset p) noexcept {
  return static_cast<PresetMask>(1u << static_cast<std::uint8_t>(p));
}
constexpr PresetMask kAudacity = bit(KeymapPreset::Audacity);
// The complement is taken within `kAllPresets`, so `kNotAudacity` covers every other preset and
// sets no bit outside the preset set.
constexpr PresetMask kNotAudacity = kAllPresets & ~kAudacity;
constexpr PresetMask kPremiere = bit(KeymapPreset::Premiere);
constexpr PresetMask kNotPremiere = kAllPresets & ~kPremiere;

// Each helper fills one payload field and leaves the others zero: `act` fills the small integer
// argument, `scrub` the seconds the playhead moves, and `nudge` the milliseconds the clip moves.
constexpr KeyAction act(C code, std::uint8_t arg = 0) noexcept {
  return {code, arg, 0.0, 0};
}
constexpr KeyAction scrub(double seconds) noexcept {
  return {C::ScrubPlayhead, 0, seconds, 0};
}
constexpr KeyAction nudge(std::int64_t ms) noexcept {
  return {C::NudgeClip, 0, 0.0, ms};
}

constexpr std::int32_t k(char c) noexcept {
  return key::ch(c);
}

// Builds a single-key binding. The second key slot is 0, which `binding_key` never matches, so
// only `key` triggers it. The first argument is stored as given; rows 48, 53 and 54 each use one
// number for two bindings.
constexpr KeyBinding b(std::uint8_t n, std::int32_t key, R rule, KeyAction a,
                       PresetMask presets = kAllPresets,
                       RippleFrom ripple = RippleFrom::None) noexcept {
  return {n, {key, 0}, rule, presets, a, ripple};
}
// Builds a binding with two keys, such as `=` and `+` for zoom, so either keycode triggers it. It
// always applies to all presets.
constexpr KeyBinding b2(std::uint8_t n, std::int32_t key1, std::int32_t key2, R rule, KeyAction a,
                        RippleFrom ripple = RippleFrom::None) noexcept {
  return {n, {key1, key2}, rule, kAllPresets, a, ripple};
}

// Edit tools by value: SmartSelect 0, Move 1, Razor 2.
constexpr std::uint8_t kSmartSelect = 0;
constexpr std::uint8_t kMove = 1;
constexpr std::uint8_t kRazor = 2;

// A Ctrl binding also matches with Shift held, so each Ctrl+Shift binding
// comes before the Ctrl binding of its key.
constexpr KeyBinding kCommon[] = {
    b(1, k('z'), R::CtrlShift, act(C::Redo)),
    b(2, k('z'), R::Ctrl, act(C::Undo)),
    b(3, k('s'), R::CtrlShift, act(C::SaveProject, 1)),
    b(4, k('s'), R::Ctrl, act(C::SaveProject, 0)),
    b(5, k('o'), R::Ctrl, act(C::OpenProject)),
    b(6, k('n'), R::CtrlShift, act(C::NewAudioTrack)),
    b(7, k('n'), R::Ctrl, act(C::NewProject)),
    b(8, k('a'), R::CtrlShift, act(C::SelectNone)),
    b(9, k('a'), R::Ctrl, act(C::SelectAll)),
    b(10, k('c'), R::Ctrl, act(C::Copy)),
    b(11, k('x'), R::Ctrl, act(C::Cut)),
    b(12, k('v'), R::Ctrl, act(C::Paste)),
    b(13, k('d'), R::Ctrl, act(C::DuplicateClip)),
    b(14, k('b'), R::Ctrl, act(C::AddMarker)),
    b(15, k('k'), R::Ctrl, act(C::SplitAtPlayhead)),
    b(16, k('t'), R::Ctrl, act(C::SplitAtPlayhead)),
    b(17, k('p'), R::Ctrl, act(C::NoAction)),
    b(18, key::kComma, R::Ctrl, act(C::OpenAudioDevices)),
    b(19, key::kBackslash, R::Ctrl, act(C::ToggleFxPanel)),
    b(20, key::kLeft, R::CtrlShift, nudge(-500)),
    b(21, key::kRight, R::CtrlShift, nudge(500)),
    b(22, key::kLeft, R::Ctrl, nudge(-100)),
    b(23, key::kRight, R::Ctrl, nudge(100)),
    b2(24, key::kEquals, key::kPlus, R::Ctrl, act(C::ZoomIn)),
    b(25, key::kMinus, R::Ctrl, act(C::ZoomOut)),
    b(26, k('0'), R::Ctrl, act(C::ZoomFitAll)),
    b(27, k('i'), R::CtrlShift, act(C::ImportAudio), kAudacity),
    b(28, k('i'), R::Ctrl, act(C::SplitAtPlayhead), kAudacity),
    b(29, k('e'), R::CtrlShift, act(C::ExportMixdownWav24), kAudacity),
    b(30, k('e'), R::Ctrl, act(C::ZoomToSelectionOrFit), kAudacity),
    b(31, k('f'), R::Ctrl, act(C::ZoomFitAll), kAudacity),
    b(32, k('l'), R::Ctrl, act(C::SilenceSelection), kAudacity),
    b(33, k('1'), R::Ctrl, act(C::ZoomIn), kAudacity),
    b(34, k('3'), R::Ctrl, act(C::ZoomOut), kAudacity),
    b(35, k('2'), R::Ctrl, act(C::ZoomFitAll), kAudacity),
    b(36, k('i'), R::Ctrl, act(C::ImportAudio), kNotAudacity),
    b(37, k('e'), R::CtrlShift, act(C::ExportMixdownM4a), kNotAudacity),
    b(38, k('e'), R::Ctrl, act(C::ExportMixdownWav24), kNotAudacity),
    b(39, k('l'), R::Ctrl, act(C::LoopSelection), kNotAudacity),
    b(40, k('1'), R::Ctrl, act(C::ShowFxPanelTab, 0), kNotAudacity),
    b(41, k('2'), R::Ctrl, act(C::ShowFxPanelTab, 1), kNotAudacity),
    b(42, key::kLeft, R::Alt, scrub(-0.05)),
    b(43, key::kRight, R::Alt, scrub(0.05)),
    b(44, k('m'), R::Alt, act(C::ToggleMute)),
    b(45, k('s'), R::Alt, act(C::ToggleSolo)),
    b(46, k('r'), R::Alt, act(C::ToggleArm)),
    b(47, k('v'), R::Alt, act(C::CycleViewMode)),
    b(48, k('l'), R::Alt, act(C::ToggleLoop), kPremiere),
    b(48, k('l'), R::Alt, act(C::SilenceSelection), kNotPremiere),
    b(49, key::kQuote, R::Alt, act(C::AddMarker)),
    b(50, key::kSpace, R::Shift, act(C::PlayFromSelectionStart)),
    b(51, key::kSpace, R::Plain, act(C::TogglePlayback)),
    b(52, k('r'), R::Plain, act(C::ToggleRecording)),
    b(53, key::kEnter, R::Plain, act(C::JumpToStart)),
    b(53, key::kHome, R::Any, act(C::JumpToStart)),
    b(54, key::kEnter, R::Shift, act(C::JumpToEnd)),
    b(54, key::kEnd, R::Any, act(C::JumpToEnd)),
    b(55, key::kLeft, R::Shift, scrub(-5.0)),
    b(56, key::kRight, R::Shift, scrub(5.0)),
    b(57, key::kLeft, R::Plain, scrub(-1.0)),
    b(58, key::kRight, R::Plain, scrub(1.0)),
    b(59, key::kUp, R::Plain, act(C::SelectAdjacentTrack, 0)),
    b(60, key::kDown, R::Plain, act(C::SelectAdjacentTrack, 1)),
    b(61, key::kComma, R::Plain, act(C::JumpToClipEdge, 0)),
    b(62, key::kPeriod, R::Plain, act(C::JumpToClipEdge, 1)),
    b(63, key::kLeftBracket, R::Plain, act(C::JumpToMarker, 0)),
    b(64, key::kRightBracket, R::Plain, act(C::JumpToMarker, 1)),
    b(65, k('f'), R::Plain, act(C::ToggleFollowPlayhead)),
    b(66, k('n'), R::Plain, act(C::ToggleSmartSnap)),
    b(67, k('m'), R::Shift, act(C::ToggleMonoMonitor)),
    b(68, k('a'), R::Plain, act(C::ToggleVolumeAutomation)),
    b(69, k('g'), R::Plain, act(C::FadeInToPlayhead)),
    b(70, k('h'), R::Plain, act(C::FadeOutToPlayhead)),
    b2(71, key::kEquals, key::kPlus, R::ShiftAllowed, act(C::ZoomIn)),
    b(72, key::kMinus, R::Plain, act(C::ZoomOut)),
    b(73, key::kBackslash, R::Plain, act(C::ZoomFitAll)),
    b(74, k('z'), R::Shift, act(C::ZoomFitAll)),
    b(75, k('z'), R::Plain, act(C::ZoomToSelectionOrFit)),
    b(76, k('1'), R::Plain, act(C::SelectEditTool, kSmartSelect)),
    b(77, key::kF1, R::Plain, act(C::SelectEditTool, kSmartSelect), kAudacity),
    b(78, k('2'), R::Plain, act(C::SelectEditTool, kMove)),
    b(79, key::kF5, R::Plain, act(C::SelectEditTool, kMove), kAudacity),
    b(80, k('3'), R::Plain, act(C::SelectEditTool, kRazor)),
    b(81, k('q'), R::ShiftAllowed, act(C::TrimClipStart), kAllPresets, RippleFrom::ShiftPremiere),
    b(82, k('w'), R::ShiftAllowed, act(C::TrimClipEnd), kAllPresets, RippleFrom::ShiftPremiere),
    b2(83, key::kBackspace, key::kDelete, R::Any, act(C::DeleteSelectionOrClip), RippleFrom::Shift),
};

// Each letter table is searched only after `kCommon`, and only for its own preset. A letter placed
// here under a rule that a common row already binds for the same key (plain `r`, `f` or `a`,
// Shift+`m`) would never fire. Shift+L and plain L don't overlap, because Plain excludes Shift.
constexpr KeyBinding kVorlaneLetters[] = {
    b(0, k('v'), R::Plain, act(C::SelectEditTool, kSmartSelect)),
    b(0, k('c'), R::Plain, act(C::SelectEditTool, kRazor)),
    b(0, k('s'), R::Plain, act(C::SplitAtPlayhead)),
    b(0, k('m'), R::Plain, act(C::AddMarker)),
    b(0, k('l'), R::Shift, act(C::LoopSelection)),
    b(0, k('l'), R::Plain, act(C::ToggleLoop)),
    b(0, k('i'), R::Plain, act(C::SetMarkIn)),
    b(0, k('o'), R::Plain, act(C::SetMarkOut)),
    b(0, k('x'), R::Plain, act(C::SelectClipAtPlayhead)),
};

constexpr KeyBinding kPremiereLetters[] = {
    b(0, k('v'), R::Plain, act(C::SelectEditTool, kSmartSelect)),
    b(0, k('c'), R::Plain, act(C::SelectEditTool, kRazor)),
    b(0, k('j'), R::Plain, act(C::ShuttleRewind)),
    b(0, k('k'), R::Plain, act(C::ShuttleStop)),
    b(0, k('l'), R::Shift, act(C::LoopSelection)),
    b(0, k('l'), R::Plain, act(C::ShuttleForward)),
    b(0, k('m'), R::Plain, act(C::AddMarker)),
    b(0, k('s'), R::Plain, act(C::SplitAtPlayhead)),
    b(0, k('i'), R::Plain, act(C::SetMarkIn)),
    b(0, k('o'), R::Plain, act(C::SetMarkOut)),
    b(0, k('x'), R::Plain, act(C::SelectClipAtPlayhead)),
};

// The Logic table gives `s`, `c`, `i` and `x` other actions than the other presets do, and binds
// no split, marker or mark-in/out letters.
constexpr KeyBinding kLogicLetters[] = {
    b(0, k('m'), R::Plain, act(C::ToggleMute)),
    b(0, k('s'), R::Plain, act(C::ToggleSolo)),
    b(0, k('c'), R::Plain, act(C::ToggleLoop)),
    b(0, k('i'), R::Plain, act(C::ToggleFxPanel)),
    b(0, k('x'), R::Plain, act(C::ShowFxPanelTab, 1)),
    b(0, k('l'), R::Shift, act(C::LoopSelection)),
};

constexpr KeyBinding kAudacityLetters[] = {
    b(0, k('j'), R::Plain, act(C::JumpToStart)),
    b(0, k('k'), R::Plain, act(C::JumpToEnd)),
    b(0, k('l'), R::Shift, act(C::LoopSelection)),
    b(0, k('l'), R::Plain, act(C::ToggleLoop)),
    b(0, k('m'), R::Plain, act(C::AddMarker)),
    b(0, k('s'), R::Plain, act(C::SplitAtPlayhead)),
    b(0, k('i'), R::Plain, act(C::SetMarkIn)),
    b(0, k('o'), R::Plain, act(C::SetMarkOut)),
    b(0, k('x'), R::Plain, act(C::SelectClipAtPlayhead)),
};

// A zero keycode never matches, so the empty second slot of a single-key binding does nothing.
bool binding_key(const KeyBinding& bd, std::int32_t keycode) noexcept {
  return keycode != 0 && (bd.keys[0] == keycode || bd.keys[1] == keycode);
}

// Tries one binding; on a match fills the action (and the presses to hide).
bool try_binding(const KeyBinding& bd, KeymapPreset preset, std::span<const ShortcutPress> presses,
                 ShortcutMatch& out) {
  // A binding outside the active preset's mask is rejected before any press is looked at.
  if ((bd.presets & bit(preset)) == 0) {
    return false;
  }
  std::optional<std::size_t> first;
  // Every press is scanned, not just the first. Each matching press under a consuming rule is
  // listed for hiding, so a key pressed twice in one frame is hidden both times while the action
  // is reported once.
  for (std::size_t i = 0; i < presses.size(); ++i) {
    if (!binding_key(bd, presses[i].key) || !key_rule_matches(bd.rule, presses[i])) {
      continue;
    }
    if (!first) {
      first = i;
    }
    // Only Ctrl, Ctrl+Shift and Alt chords are hidden from the widgets. Plain and Shift presses
    // stay visible to the widgets even when they trigger a shortcut.
    if (key_rule_consumes(bd.rule)) {
      out.consumed.push_back(i);
    }
  }
  if (!first) {
    return false;
  }
  // The ripple argument comes from the Shift state of the first matching press only.
  KeyAction a = bd.action;
  const bool shift = presses[*first].shift;
  switch (bd.ripple) {
    case RippleFrom::Shift:
      a.arg = shift ? 1 : 0;
      break;
    case RippleFrom::ShiftPremiere:
      // Premiere inverts the Shift sense. Under Premiere, plain Q gives arg 1 and Shift+Q gives 0;
      // under any other preset, plain Q gives 0 and Shift+Q gives 1.
      a.arg = (shift != (preset == KeymapPreset::Premiere)) ? 1 : 0;
      break;
    case RippleFrom::None:
      break;
  }
  out.action = a;
  return true;
}

}  // namespace

// Folds keypad keys onto their main-row twins, so keypad Enter counts as Enter. Every other
// keycode passes through unchanged.
std::int32_t main_row_key(std::int32_t keycode) noexcept {
  switch (keycode) {
    case key::kKeypadEnter:
      return key::kEnter;
    case key::kKeypadPlus:
      return key::kPlus;
    case key::kKeypadMinus:
      return key::kMinus;
    default:
      return keycode;
  }
}

// Consumes only the first unconsumed press whose main-row form equals `keycode`, so asking for
// `kEnter` also takes a keypad Enter. When no such press is left, it returns false and changes
// nothing.
bool take_main_row_key(toolkit::FrameInput& input, std::int32_t keycode) {
  for (std::size_t i = 0; i < input.keys.size(); ++i) {
    const toolkit::KeyPress& k = input.keys[i];
    if (!k.consumed && main_row_key(k.keycode) == keycode) {
      input.consume_key(i);
      return true;
    }
  }
  return false;
}

// The Ctrl rule checks only the Ctrl flag, so it also accepts Shift or Alt held with it. The Alt
// rule accepts Shift but not Ctrl. For example, Ctrl+Shift+Z fits both Ctrl and CtrlShift, which
// is why table order decides.
bool key_rule_matches(KeyRule rule, const ShortcutPress& p) noexcept {
  switch (rule) {
    case R::Ctrl:
      return p.ctrl;
    case R::CtrlShift:
      return p.ctrl && p.shift;
    case R::Alt:
      return p.alt && !p.ctrl;
    case R::Plain:
      return !p.ctrl && !p.shift && !p.alt;
    case R::Shift:
      return p.shift && !p.ctrl && !p.alt;
    case R::ShiftAllowed:
      return !p.ctrl && !p.alt;
    case R::Any:
      return true;
  }
  // Reached only for a rule value outside the enumerators; such a rule matches nothing.
  return false;
}

bool key_rule_consumes(KeyRule rule) noexcept {
  return rule == R::Ctrl || rule == R::CtrlShift || rule == R::Alt;
}

std::span<const KeyBinding> common_bindings() noexcept {
  return kCommon;
}

// Any preset value without its own table, including an out-of-range one, falls back to the Vorlane
// letters.
std::span<const KeyBinding> preset_bindings(KeymapPreset preset) noexcept {
  switch (preset) {
    case KeymapPreset::Premiere:
      return kPremiereLetters;
    case KeymapPreset::Logic:
      return kLogicLetters;
    case KeymapPreset::Audacity:
      return kAudacityLetters;
    case KeymapPreset::Vorlane:
    default:
      return kVorlaneLetters;
  }
}

ShortcutMatch match_shortcut(KeymapPreset preset, std::span<const ShortcutPress> presses,
                             const ShortcutContext& context) {
  ShortcutMatch out;
  // Under these gates nothing is reported, not even Escape or the cheat sheet.
  if (context.text_focus || context.tour_running ||
      context.modal == ModalGate::LanguageOnboarding) {
    return out;
  }
  // Values above 3 are treated as Vorlane before any preset mask is tested.
  if (static_cast<std::uint8_t>(preset) > 3) {
    preset = KeymapPreset::Vorlane;
  }

  // The cheat sheet: Ctrl+/ (hidden from the widgets), ? or Shift+/.
  for (std::size_t i = 0; i < presses.size(); ++i) {
    const ShortcutPress& p = presses[i];
    // Only the Ctrl+/ form is listed as consumed. The `?` and Shift+/ forms below toggle the cheat
    // sheet without hiding their press.
    if (p.key == key::kSlash && key_rule_matches(R::Ctrl, p)) {
      out.toggle_cheat_sheet = true;
      out.consumed.push_back(i);
    }
  }
  if (!out.toggle_cheat_sheet) {
    for (const ShortcutPress& p : presses) {
      if (p.key == key::kQuestion || (p.key == key::kSlash && key_rule_matches(R::Shift, p))) {
        out.toggle_cheat_sheet = true;
      }
    }
  }
  // The cheat-sheet toggle ends the search, so no other shortcut from the same frame is reported
  // with it.
  if (out.toggle_cheat_sheet) {
    return out;
  }

  // With a modal open, Escape only closes the modal and returns. Otherwise it sets
  // `clear_selection` and the search goes on, so Escape and another shortcut in the same frame
  // both take effect.
  for (const ShortcutPress& p : presses) {
    if (p.key == key::kEscape) {
      if (context.modal != ModalGate::None) {
        out.close_modal = true;
        return out;
      }
      out.clear_selection = true;
    }
  }
  // Under SaveOnly, only the two SaveProject rows are tried: Ctrl+Shift+S with arg 1 before Ctrl+S
  // with arg 0. Every other binding stays inactive while this modal is open.
  if (context.modal == ModalGate::SaveOnly) {
    // Unsaved work is never held hostage by a required update.
    for (const KeyBinding& bd : kCommon) {
      if (bd.action.code == C::SaveProject && try_binding(bd, preset, presses, out)) {
        return out;
      }
    }
  }
  // Every other modal blocks all bindings; any Escape press was already handled above.
  if (context.modal != ModalGate::None) {
    return out;
  }

  // Common bindings are tried before the preset's letters, so they win. The first binding that
  // fits any press ends the search, and at most one action is returned.
  for (const KeyBinding& bd : kCommon) {
    if (try_binding(bd, preset, presses, out)) {
      return out;
    }
  }
  for (const KeyBinding& bd : preset_bindings(preset)) {
    if (try_binding(bd, preset, presses, out)) {
      return out;
    }
  }
  return out;
}

}  // namespace vorlane::ui::shell
