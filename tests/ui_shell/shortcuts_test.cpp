/*
 * Checks the keyboard shortcut matcher against its binding tables. It covers the tables' order and
 * counts, then `match_shortcut` for single and multi-press frames under each preset, the scrub and
 * nudge amounts, gating by text fields, tours and modal windows, and the keypad-to-main-row
 * mapping. A match carries at most one action, the indices of the presses to hide from widgets,
 * and three flags: toggle the cheat sheet, close the modal, clear the selection. The helpers below
 * build presses from a modifier string and expected actions with zeroed amounts.
 */
#include "ui/shell/commands/shortcuts.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vorlane::ui::shell {
namespace {

using C = KeyActionCode;
using P = KeymapPreset;

// Each letter of mods sets one modifier: 'c' Ctrl, 's' Shift, 'a' Alt; other letters are skipped
// and the empty default gives a bare key, so "cs" yields Ctrl+Shift.
ShortcutPress press(std::int32_t k, const char* mods = "") {
  ShortcutPress p;
  p.key = k;
  for (const char* m = mods; *m != 0; ++m) {
    p.ctrl |= *m == 'c';
    p.shift |= *m == 's';
    p.alt |= *m == 'a';
  }
  return p;
}

std::int32_t ch(char c) {
  return key::ch(c);
}

// Binding numbers must never decrease down the table, and no Ctrl row may precede a Ctrl+Shift row
// on the same keys whose preset mask overlaps it, or the Ctrl row would match first and shadow it.
TEST(ShortcutTable, OrderedAndComplete) {
  // 83 numbered bindings in order (a number may span rows that act alike or
  // split by preset), each Ctrl+Shift row before the Ctrl row of its key.
  std::uint8_t last = 0;
  // A set counts a number once even when it spans several rows.
  std::set<std::uint8_t> numbers;
  const auto common = common_bindings();
  for (std::size_t i = 0; i < common.size(); ++i) {
    const auto& bd = common[i];
    EXPECT_GE(bd.number, last);
    last = bd.number;
    numbers.insert(bd.number);
    // Rows whose preset masks share no bit may sit in either order, since they never compete
    // within one preset.
    if (bd.rule == KeyRule::Ctrl) {
      for (std::size_t j = i + 1; j < common.size(); ++j) {
        EXPECT_FALSE(common[j].rule == KeyRule::CtrlShift && common[j].keys == bd.keys &&
                     (common[j].presets & bd.presets) != 0)
            << "binding " << int(common[j].number) << " is shadowed by " << int(bd.number);
      }
    }
  }
  // With 83 distinct values, a smallest of 1 and a largest of 83, every number from 1 to 83 is
  // present with no gap.
  EXPECT_EQ(numbers.size(), 83u);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 83);
  // Each preset's own rows are counted, so adding or dropping one fails here.
  EXPECT_EQ(preset_bindings(P::Vorlane).size(), 9u);
  EXPECT_EQ(preset_bindings(P::Premiere).size(), 11u);
  EXPECT_EQ(preset_bindings(P::Logic).size(), 6u);
  EXPECT_EQ(preset_bindings(P::Audacity).size(), 9u);
}

// A missing action means nothing matched; consumed is the number of press indices hidden from the
// widgets.
struct MatchCase {
  const char* name;
  P preset;
  std::vector<ShortcutPress> presses;
  std::optional<KeyAction> action;
  std::size_t consumed = 0;
};

// Expected actions carry 0.0 seconds and 0 ms, so only code and arg vary in these rows.
KeyAction a(C code, std::uint8_t arg = 0) {
  return {code, arg, 0.0, 0};
}

// In these rows Ctrl or Alt chords on letters, digits and + hide their press, while Space, Delete,
// Backspace, Home, Enter, arrows and plain or Shift letters stay visible even with Ctrl. The last
// two rows show table order beating press order: Undo wins over an earlier Space. They also show
// that three repeats of one chord act once and hide all three.
TEST(MatchShortcut, Bindings) {
  const MatchCase cases[] = {
      {"Ctrl+Z undoes", P::Vorlane, {press(ch('z'), "c")}, a(C::Undo), 1},
      {"Ctrl+Shift+Z redoes", P::Vorlane, {press(ch('z'), "cs")}, a(C::Redo), 1},
      {"Ctrl+Alt+Z still undoes", P::Vorlane, {press(ch('z'), "ca")}, a(C::Undo), 1},
      {"Alt+Ctrl+M does not mute", P::Vorlane, {press(ch('m'), "ca")}, std::nullopt, 0},
      {"Alt+M mutes", P::Vorlane, {press(ch('m'), "a")}, a(C::ToggleMute), 1},
      {"Alt+Shift+M mutes", P::Vorlane, {press(ch('m'), "as")}, a(C::ToggleMute), 1},
      {"Shift+Space plays from the selection",
       P::Vorlane,
       {press(key::kSpace, "s")},
       a(C::PlayFromSelectionStart),
       0},
      {"Space toggles", P::Vorlane, {press(key::kSpace)}, a(C::TogglePlayback), 0},
      {"Ctrl+Space is nothing", P::Vorlane, {press(key::kSpace, "c")}, std::nullopt, 0},
      {"Audacity Ctrl+I splits", P::Audacity, {press(ch('i'), "c")}, a(C::SplitAtPlayhead), 1},
      {"Audacity Ctrl+Shift+I imports", P::Audacity, {press(ch('i'), "cs")}, a(C::ImportAudio), 1},
      {"Audacity Ctrl+E zooms", P::Audacity, {press(ch('e'), "c")}, a(C::ZoomToSelectionOrFit), 1},
      {"Audacity Ctrl+L silences", P::Audacity, {press(ch('l'), "c")}, a(C::SilenceSelection), 1},
      {"default Ctrl+I imports", P::Vorlane, {press(ch('i'), "c")}, a(C::ImportAudio), 1},
      {"Logic Ctrl+L loops", P::Logic, {press(ch('l'), "c")}, a(C::LoopSelection), 1},
      {"default Ctrl+Shift+E exports M4A",
       P::Vorlane,
       {press(ch('e'), "cs")},
       a(C::ExportMixdownM4a),
       1},
      {"Premiere Alt+L toggles looping", P::Premiere, {press(ch('l'), "a")}, a(C::ToggleLoop), 1},
      {"default Alt+L silences", P::Vorlane, {press(ch('l'), "a")}, a(C::SilenceSelection), 1},
      {"Premiere Q ripples", P::Premiere, {press(ch('q'))}, a(C::TrimClipStart, 1), 0},
      {"Premiere Shift+Q does not", P::Premiere, {press(ch('q'), "s")}, a(C::TrimClipStart, 0), 0},
      {"default Q does not ripple", P::Vorlane, {press(ch('q'))}, a(C::TrimClipStart, 0), 0},
      {"default Shift+W ripples", P::Vorlane, {press(ch('w'), "s")}, a(C::TrimClipEnd, 1), 0},
      {"Shift+Delete ripples",
       P::Logic,
       {press(key::kDelete, "s")},
       a(C::DeleteSelectionOrClip, 1),
       0},
      {"Ctrl+Backspace deletes",
       P::Logic,
       {press(key::kBackspace, "c")},
       a(C::DeleteSelectionOrClip, 0),
       0},
      {"Ctrl+Shift+Home jumps to start",
       P::Vorlane,
       {press(key::kHome, "cs")},
       a(C::JumpToStart),
       0},
      {"Shift+Enter jumps to the end", P::Vorlane, {press(key::kEnter, "s")}, a(C::JumpToEnd), 0},
      {"Ctrl+Enter is nothing", P::Vorlane, {press(key::kEnter, "c")}, std::nullopt, 0},
      {"Shift+= zooms in", P::Vorlane, {press(key::kEquals, "s")}, a(C::ZoomIn), 0},
      {"Ctrl++ zooms in", P::Vorlane, {press(key::kPlus, "c")}, a(C::ZoomIn), 1},
      {"Ctrl+2 shows the master tab",
       P::Vorlane,
       {press(ch('2'), "c")},
       a(C::ShowFxPanelTab, 1),
       1},
      {"Audacity F5 picks Move", P::Audacity, {press(key::kF5)}, a(C::SelectEditTool, 1), 0},
      {"default F5 is nothing", P::Vorlane, {press(key::kF5)}, std::nullopt, 0},
      {"Up selects the track above",
       P::Vorlane,
       {press(key::kUp)},
       a(C::SelectAdjacentTrack, 0),
       0},
      {"Shift+Z fits", P::Vorlane, {press(ch('z'), "s")}, a(C::ZoomFitAll), 0},
      {"Shift+M mono", P::Vorlane, {press(ch('m'), "s")}, a(C::ToggleMonoMonitor), 0},
      {"default M marks", P::Vorlane, {press(ch('m'))}, a(C::AddMarker), 0},
      {"Logic M mutes", P::Logic, {press(ch('m'))}, a(C::ToggleMute), 0},
      {"Logic X master tab", P::Logic, {press(ch('x'))}, a(C::ShowFxPanelTab, 1), 0},
      {"Premiere L shuttles", P::Premiere, {press(ch('l'))}, a(C::ShuttleForward), 0},
      {"Premiere Shift+L loops the selection",
       P::Premiere,
       {press(ch('l'), "s")},
       a(C::LoopSelection),
       0},
      {"Audacity K jumps to the end", P::Audacity, {press(ch('k'))}, a(C::JumpToEnd), 0},
      {"Logic J is nothing", P::Logic, {press(ch('j'))}, std::nullopt, 0},
      {"the earlier binding wins over the earlier press",
       P::Vorlane,
       {press(key::kSpace), press(ch('z'), "c")},
       a(C::Undo),
       1},
      {"a held key's repeats act once and all hide",
       P::Vorlane,
       {press(ch('z'), "c"), press(ch('z'), "c"), press(ch('z'), "c")},
       a(C::Undo),
       3},
  };
  for (const auto& c : cases) {
    // The empty context means no text field, no tour and no modal, so only bindings decide.
    const auto m = match_shortcut(c.preset, c.presses, {});
    EXPECT_EQ(m.action, c.action) << c.name;
    EXPECT_EQ(m.consumed.size(), c.consumed) << c.name;
    // None of these presses is Escape or the cheat-sheet key, so every flag stays off.
    EXPECT_FALSE(m.toggle_cheat_sheet || m.close_modal || m.clear_selection) << c.name;
  }
}

// Arrows scrub the playhead: plain by 1 s, Shift by 5 s, Alt by 0.05 s, with the sign taken from
// the direction. Ctrl switches to a clip nudge in whole milliseconds, 100 plain and 500 with
// Shift.
TEST(MatchShortcut, ScrubAndNudgeAmounts) {
  struct Case {
    ShortcutPress p;
    C code;
    double seconds;
    std::int64_t ms;
  };
  const Case cases[] = {
      {press(key::kLeft), C::ScrubPlayhead, -1.0, 0},
      {press(key::kRight, "s"), C::ScrubPlayhead, 5.0, 0},
      {press(key::kLeft, "a"), C::ScrubPlayhead, -0.05, 0},
      {press(key::kRight, "c"), C::NudgeClip, 0.0, 100},
      {press(key::kLeft, "cs"), C::NudgeClip, 0.0, -500},
  };
  for (const auto& c : cases) {
    const auto m = match_shortcut(P::Vorlane, std::vector{c.p}, {});
    ASSERT_TRUE(m.action.has_value());
    EXPECT_EQ(m.action->code, c.code);
    // Exact double equality holds because the amounts come straight from the table.
    EXPECT_EQ(m.action->seconds, c.seconds);
    EXPECT_EQ(m.action->ms, c.ms);
  }
}

TEST(MatchShortcut, Gating) {
  const std::vector<ShortcutPress> space{press(key::kSpace)};
  const std::vector<ShortcutPress> esc{press(key::kEscape)};
  // A text field, the tour and the onboarding take every key, Escape too.
  for (ShortcutContext ctx : {ShortcutContext{true, false, ModalGate::None},
                              ShortcutContext{false, true, ModalGate::None},
                              ShortcutContext{false, false, ModalGate::LanguageOnboarding}}) {
    // Comparing with an empty ShortcutMatch checks that there is no action, no consumed press and
    // no flag.
    EXPECT_EQ(match_shortcut(P::Vorlane, space, ctx), ShortcutMatch{});
    EXPECT_EQ(match_shortcut(P::Vorlane, esc, ctx), ShortcutMatch{});
    EXPECT_EQ(match_shortcut(P::Vorlane, std::vector{press(key::kSlash, "c")}, ctx),
              ShortcutMatch{});
  }
  // A tool window: Space does nothing, Escape closes it, ? toggles the sheet.
  const ShortcutContext tool{false, false, ModalGate::Other};
  // A tool window blocks ordinary bindings. Escape only asks it to close, and the cheat-sheet
  // toggle hides no press.
  EXPECT_EQ(match_shortcut(P::Vorlane, space, tool), ShortcutMatch{});
  auto m = match_shortcut(P::Vorlane, esc, tool);
  EXPECT_TRUE(m.close_modal);
  EXPECT_FALSE(m.clear_selection);
  m = match_shortcut(P::Vorlane, std::vector{press(key::kQuestion, "ca")}, tool);
  EXPECT_TRUE(m.toggle_cheat_sheet);
  EXPECT_TRUE(m.consumed.empty());

  // A required update that lets the user save: Ctrl+S and Ctrl+Shift+S, and
  // nothing else (Escape still asks the window to close).
  const ShortcutContext held{false, false, ModalGate::SaveOnly};
  // Under SaveOnly the two save chords differ by arg, 0 for Ctrl+S and 1 with Shift, and every
  // other binding yields no action.
  EXPECT_EQ(match_shortcut(P::Vorlane, std::vector{press(key::ch('s'), "c")}, held).action,
            a(C::SaveProject, 0));
  EXPECT_EQ(match_shortcut(P::Vorlane, std::vector{press(key::ch('s'), "cs")}, held).action,
            a(C::SaveProject, 1));
  for (const auto& keys :
       {space, std::vector{press(key::ch('z'), "c")}, std::vector{press(key::ch('o'), "c")}}) {
    EXPECT_FALSE(match_shortcut(P::Vorlane, keys, held).action.has_value());
  }
  EXPECT_TRUE(match_shortcut(P::Vorlane, esc, held).close_modal);

  // No modal: Escape clears the selection and the same frame still acts.
  m = match_shortcut(P::Vorlane, std::vector{press(key::kEscape), press(key::kSpace)}, {});
  EXPECT_TRUE(m.clear_selection);
  EXPECT_EQ(m.action, a(C::TogglePlayback));

  // The cheat sheet ends the frame's handling; Ctrl+/ hides its press,
  // Shift+/ does not, Ctrl+Shift+/ is Ctrl+/.
  m = match_shortcut(P::Vorlane, std::vector{press(key::kSlash, "c"), press(key::kSpace)}, {});
  EXPECT_TRUE(m.toggle_cheat_sheet);
  EXPECT_FALSE(m.action.has_value());
  EXPECT_EQ(m.consumed, std::vector<std::size_t>{0});
  // Shift+/ toggles the sheet but leaves its press visible to widgets.
  m = match_shortcut(P::Vorlane, std::vector{press(key::kSlash, "s")}, {});
  EXPECT_TRUE(m.toggle_cheat_sheet);
  EXPECT_TRUE(m.consumed.empty());
  // Alt+Shift+/ does not toggle the sheet.
  m = match_shortcut(P::Vorlane, std::vector{press(key::kSlash, "as")}, {});
  EXPECT_FALSE(m.toggle_cheat_sheet);
}

TEST(MatchShortcut, KeypadKeysActAsMainRowKeys) {
  // Keypad keys map to their main-row twins, and other keys such as 'q' pass through unchanged.
  EXPECT_EQ(main_row_key(key::kKeypadEnter), key::kEnter);
  EXPECT_EQ(main_row_key(key::kKeypadPlus), key::kPlus);
  EXPECT_EQ(main_row_key(key::kKeypadMinus), key::kMinus);
  EXPECT_EQ(main_row_key(ch('q')), ch('q'));
}

}  // namespace
}  // namespace vorlane::ui::shell
