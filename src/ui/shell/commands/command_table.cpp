// The tables from a menu entry's command and from a key binding's action to
// the one command type.

#include <array>

#include "ui/shell/commands/command.hpp"
#include "ui/shell/commands/menu_ids.hpp"
#include "ui/shell/commands/shortcuts.hpp"

namespace vorlane::ui::shell {
namespace {

using C = CommandCode;
using K = KeyActionCode;

/// The command of each key action, by action code; the action's argument
/// (ripple, direction, tool, tab, save-as) and amounts are added by
/// `command_for_key_action`.
constexpr std::array<Command, kKeyActionCount> kKeyCommands{{
    {C::TogglePlayback},                      // 0
    {C::PlayFromSelectionStart},              // 1
    {C::ShuttleRewind},                       // 2
    {C::ShuttleStop},                         // 3
    {C::ShuttleForward},                      // 4
    {C::ToggleRecording},                     // 5
    {C::JumpToStart},                         // 6
    {C::JumpToEnd},                           // 7
    {C::ScrubPlayhead},                       // 8
    {C::JumpToClipEdge},                      // 9
    {C::JumpToMarker},                        // 10
    {C::SelectAdjacentTrack},                 // 11
    {C::ToggleLoop},                          // 12
    {C::LoopSelection},                       // 13
    {C::ToggleAutoScroll, kAnnounce},         // 14 ToggleFollowPlayhead
    {C::ToggleSmartSnap, kAnnounce},          // 15
    {C::SelectEditTool},                      // 16
    {C::SplitAtPlayhead},                     // 17
    {C::TrimClipStartToPlayhead},             // 18 TrimClipStart
    {C::TrimClipEndToPlayhead},               // 19 TrimClipEnd
    {C::SetMarkIn},                           // 20
    {C::SetMarkOut},                          // 21
    {C::SelectClipAtPlayhead},                // 22
    {C::FadeInToPlayhead},                    // 23
    {C::FadeOutFromPlayhead},                 // 24 FadeOutToPlayhead
    {C::SilenceSelection},                    // 25
    {C::NudgeClip},                           // 26
    {C::AddMarkerAtPlayhead},                 // 27 AddMarker
    {C::ToggleVolumeAutomation},              // 28
    {C::ToggleMonoMonitor, kAnnounce},        // 29
    {C::ToggleMute},                          // 30
    {C::ToggleSolo},                          // 31
    {C::ToggleArm},                           // 32
    {C::CycleViewMode},                       // 33
    {C::ToggleFxPanel},                       // 34
    {C::ShowFxPanelTab},                      // 35
    {C::NoAction},                            // 36
    {C::OpenAudioDevices, kKeepDeviceLists},  // 37
    {C::NewProject},                          // 38
    {C::NewAudioTrack, kAnnounce},            // 39
    {C::OpenProject},                         // 40
    {C::ImportAudio},                         // 41
    {C::SaveProject},                         // 42 (SaveProjectAs with the save-as flag)
    {C::ExportMixdownWav24},                  // 43
    {C::ExportMixdownM4a},                    // 44
    {C::Undo},                                // 45
    {C::Redo},                                // 46
    {C::CopySelection},                       // 47 Copy
    {C::CutSelection},                        // 48 Cut
    {C::PasteAtPlayhead},                     // 49 Paste
    {C::DuplicateClip},                       // 50
    {C::SelectAll},                           // 51
    {C::SelectNone},                          // 52
    {C::ZoomToSelectionOrFit},                // 53
    {C::ZoomIn, 0, 0, kKeyZoomFactor},        // 54
    {C::ZoomOut, 0, 0, kKeyZoomFactor},       // 55
    {C::ZoomFitAll},                          // 56
    {C::DeleteSelectionOrClip},               // 57
}};
static_assert(kKeyCommands.size() == kKeyActionCount);

/// Key actions whose argument byte is the command's.
constexpr bool passes_arg(K code) noexcept {
  // Only the listed actions copy the key binding's argument byte into the command. Every other
  // action keeps the argument from its table row: ToggleAutoScroll, for example, sends kAnnounce
  // whatever byte its binding holds.
  switch (code) {
    case K::JumpToClipEdge:
    case K::JumpToMarker:
    case K::SelectAdjacentTrack:
    case K::SelectEditTool:
    case K::TrimClipStart:
    case K::TrimClipEnd:
    case K::ShowFxPanelTab:
    case K::DeleteSelectionOrClip:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Turns a menu command into the shared command type. A code at or past kMenuCodeCount gives a
// default Command. The index payload always passes through, so device selections keep their list
// position.
Command command_for_menu(const MenuCommand& m) noexcept {
  if (m.code >= kMenuCodeCount) {
    return Command{};
  }
  // The amount starts at zero and only the zoom codes set it.
  Command c{static_cast<CommandCode>(m.code), m.arg, m.index, 0.0};
  // Zoom commands take the menu's zoom factor and keep their argument byte. SetLanguage and
  // SetKeymapPreset keep theirs because it names the language or preset. Every other code has its
  // argument cleared.
  if (c.code == C::ZoomIn || c.code == C::ZoomOut) {
    c.amount = kMenuZoomFactor;
  } else if (c.code != C::SetLanguage && c.code != C::SetKeymapPreset) {
    c.arg = 0;  // the menu's own commands carry no flag
  }
  return c;
}

// Turns a key binding's action into a command. The binding's code indexes kKeyCommands directly,
// so that table's rows must stay in KeyActionCode order. A code past the table gives a default
// Command.
Command command_for_key_action(const KeyAction& a) noexcept {
  const auto i = static_cast<std::size_t>(a.code);
  if (i >= kKeyCommands.size()) {
    return Command{};
  }
  // A copy of the row, so the constexpr table is never changed. Rows such as the zoom ones already
  // carry their amount, kKeyZoomFactor.
  Command c = kKeyCommands[i];
  if (passes_arg(a.code)) {
    c.arg = a.arg;
  }
  switch (a.code) {
    case K::SaveProject:
      // SaveProject is not in passes_arg, so its argument byte only chooses the code. With a.arg =
      // 1 the result is SaveProjectAs, still with arg 0.
      c.code = a.arg != 0 ? C::SaveProjectAs : C::SaveProject;
      break;
    case K::ScrubPlayhead:
      // Scrub takes its distance in seconds straight from the binding.
      c.amount = a.seconds;
      break;
    case K::NudgeClip:
      // The nudge's milliseconds become the command's amount as a double, e.g. -10 becomes -10.0.
      c.amount = static_cast<double>(a.ms);
      break;
    default:
      break;
  }
  return c;
}

}  // namespace vorlane::ui::shell
