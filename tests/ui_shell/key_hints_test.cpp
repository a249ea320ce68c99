// Every key the quick tour's cards and the keyboard shortcuts window name,
// pressed under each keymap preset, does what its label says. The shown
// texts are read as the user sees them ("Ctrl+Shift+E", "Ctrl+1/2",
// "Q  /  W") and each key in them goes through the matcher.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ui/shell/commands/menu_model.hpp"
#include "ui/shell/commands/shortcuts.hpp"
#include "ui/shell/modals/quick_tour.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/tools/shortcuts_window.hpp"

namespace vorlane::ui::shell {
namespace {

using C = KeyActionCode;
using toolkit::Language;

constexpr KeymapPreset kPresets[] = {KeymapPreset::Vorlane, KeymapPreset::Premiere,
                                     KeymapPreset::Logic, KeymapPreset::Audacity};
constexpr Language kLanguages[] = {Language::Vi, Language::En, Language::Ja, Language::Zh,
                                   Language::Ko};

/// What a key may do: one of the actions, or the cheat sheet.
struct Does {
  std::set<C> actions;
  bool cheat_sheet = false;
  bool pointer = false;  ///< not a key: a pointer gesture ("2×Click", "EQ")
};

Does acts(std::initializer_list<C> codes) {
  return {codes, false, false};
}

/// A key code from its shown name; none when the name is no key.
std::optional<std::int32_t> key_named(std::string_view name) {
  static const std::map<std::string_view, std::int32_t> kNamed{
      {"Space", key::kSpace},
      {"Enter", key::kEnter},
      {"Home", key::kHome},
      {"End", key::kEnd},
      {"Backspace", key::kBackspace},
      {"F1", key::kF1},
      {"F5", key::kF5},
      {"←", key::kLeft},
      {"→", key::kRight},
      {"↑", key::kUp},
      {"↓", key::kDown},
      {"−", key::kMinus},  // the minus sign a card may show
  };
  if (const auto it = kNamed.find(name); it != kNamed.end()) {
    return it->second;
  }
  if (name.size() != 1) {
    return std::nullopt;
  }
  const char c = name[0];
  if (c >= 'A' && c <= 'Z') {
    return key::ch(static_cast<char>(c - 'A' + 'a'));
  }
  if ((c >= '0' && c <= '9') ||
      std::string_view("=-+\\,.[]'/?").find(c) != std::string_view::npos) {
    return static_cast<std::int32_t>(c);
  }
  return std::nullopt;
}

/// The presses a shown key text names. Keys are apart by a "/" between
/// spaces; "Ctrl+1/2" and "1/2/3" name keys with the same modifiers. Words
/// that name no key are returned in `not_keys`.
std::vector<ShortcutPress> presses_of(std::string_view text, std::vector<std::string>& not_keys) {
  std::string spaced(text);
  std::replace(spaced.begin(), spaced.end(), '(', ' ');
  std::replace(spaced.begin(), spaced.end(), ')', ' ');
  std::vector<ShortcutPress> out;
  std::size_t at = 0;
  while (at < spaced.size()) {
    const std::size_t begin = spaced.find_first_not_of(' ', at);
    if (begin == std::string::npos) {
      break;
    }
    const std::size_t end = std::min(spaced.find(' ', begin), spaced.size());
    std::string_view word = std::string_view(spaced).substr(begin, end - begin);
    at = end;
    if (word == "/") {
      continue;
    }
    ShortcutPress mods;
    for (;;) {
      if (word.starts_with("Ctrl+") && word.size() > 5) {
        mods.ctrl = true;
        word.remove_prefix(5);
      } else if (word.starts_with("Shift+") && word.size() > 6) {
        mods.shift = true;
        word.remove_prefix(6);
      } else if (word.starts_with("Alt+") && word.size() > 4) {
        mods.alt = true;
        word.remove_prefix(4);
      } else {
        break;
      }
    }
    std::vector<std::string_view> names{word};
    if (word.size() > 1 && word.find('/') != std::string_view::npos) {
      names.clear();
      std::size_t from = 0;
      for (std::size_t slash; (slash = word.find('/', from)) != std::string_view::npos;
           from = slash + 1) {
        names.push_back(word.substr(from, slash - from));
      }
      names.push_back(word.substr(from));
    }
    for (const std::string_view name : names) {
      if (const auto k = key_named(name)) {
        ShortcutPress p = mods;
        p.key = *k;
        out.push_back(p);
      } else {
        not_keys.emplace_back(name);
      }
    }
  }
  return out;
}

std::string shown(const ShortcutPress& p) {
  return std::string(p.ctrl ? "Ctrl+" : "") + (p.shift ? "Shift+" : "") + (p.alt ? "Alt+" : "") +
         std::to_string(p.key);
}

/// Checks that each key of `keys` does what `label` says under `preset`.
void expect_keys_do(KeymapPreset preset, std::string_view keys, std::string_view label,
                    const std::map<std::string, Does>& by_label) {
  const std::string where = "preset " + std::to_string(static_cast<int>(preset)) + ", \"" +
                            std::string(keys) + "\": " + std::string(label);
  const auto it = by_label.find(std::string(label));
  ASSERT_NE(it, by_label.end()) << "no expectation for " << where;
  const Does& does = it->second;
  std::vector<std::string> not_keys;
  const std::vector<ShortcutPress> presses = presses_of(keys, not_keys);
  if (does.pointer) {
    EXPECT_TRUE(presses.empty()) << where;
    return;
  }
  EXPECT_TRUE(not_keys.empty()) << where << ": no key named " << not_keys.front();
  EXPECT_FALSE(presses.empty()) << where;
  for (const ShortcutPress& p : presses) {
    const ShortcutMatch m = match_shortcut(preset, std::span(&p, 1), {});
    if (does.cheat_sheet) {
      EXPECT_TRUE(m.toggle_cheat_sheet) << where << ": " << shown(p);
      continue;
    }
    ASSERT_TRUE(m.action.has_value()) << where << ": " << shown(p) << " does nothing";
    EXPECT_TRUE(does.actions.contains(m.action->code))
        << where << ": " << shown(p) << " does action " << static_cast<int>(m.action->code);
  }
}

TEST(KeyHints, EveryKeyTheTourNamesDoesWhatItsHintSays) {
  // "D / G: Fade In / Out" named a key that does nothing and the wrong fade.
  const std::map<std::string, Does> by_label{
      {"Switch tool", acts({C::SelectEditTool})},
      {"Split clip", acts({C::SplitAtPlayhead})},
      {"Snap", acts({C::ToggleSmartSnap})},
      {"Play / Pause", acts({C::TogglePlayback})},
      {"Record Mic", acts({C::ToggleRecording})},
      {"Loop", acts({C::ToggleLoop, C::LoopSelection})},
      {"Mute / Solo", acts({C::ToggleMute, C::ToggleSolo})},
      {"Reset 0 dB", {{}, false, true}},
      {"Trim Start / End", acts({C::TrimClipStart, C::TrimClipEnd})},
      {"Fade In / Out", acts({C::FadeInToPlayhead, C::FadeOutToPlayhead})},
      {"Zoom", acts({C::ZoomIn, C::ZoomOut})},
      {"Toggle FX", acts({C::ToggleFxPanel})},
      {"Track / Master", acts({C::ShowFxPanelTab})},
      {"Drag points", {{}, false, true}},
      {"Export M4A (AAC)", acts({C::ExportMixdownM4a})},
      {"Export WAV 24-bit", acts({C::ExportMixdownWav24})},
      {"Save .vorlane", acts({C::SaveProject})},
      {"WASAPI", acts({C::OpenAudioDevices})},
  };
  for (const KeymapPreset preset : kPresets) {
    for (std::size_t step = 0; step < kTourSteps; ++step) {
      const TourStepTexts english = tour_step_texts(step, preset, Language::En);
      for (const TourHint& hint : english.hints) {
        expect_keys_do(preset, hint.key, hint.label, by_label);
      }
      // The keys are the same in every language.
      for (const Language language : kLanguages) {
        const TourStepTexts t = tour_step_texts(step, preset, language);
        ASSERT_EQ(t.hints.size(), english.hints.size());
        for (std::size_t i = 0; i < t.hints.size(); ++i) {
          if (english.hints[i].label != "Reset 0 dB") {
            EXPECT_EQ(t.hints[i].key, english.hints[i].key) << step << " " << i;
          }
        }
      }
    }
  }
}

TEST(KeyHints, EveryKeyATourCardsTextNamesDoesWhatTheTextSays) {
  // "double-click the ruler to place Markers": a double-click on the ruler
  // seeks. The key each text names lies between the words around it.
  struct Named {
    std::size_t step;
    std::string_view before;
    std::string_view after;
    Does does;
  };
  const Named named[] = {
      {0, "Razor (", ")", acts({C::SelectEditTool})},
      {1, "Press ", " for", acts({C::TogglePlayback})},
      {1, "playback, ", " to record", acts({C::ToggleRecording})},
      {1, "and ", " to loop", acts({C::LoopSelection})},
      {3, "press ", " to place Markers", acts({C::AddMarker})},
      {5, "Press ", " to export", acts({C::ExportMixdownM4a, C::ExportMixdownWav24})},
  };
  for (const KeymapPreset preset : kPresets) {
    for (const Named& n : named) {
      const std::string body = tour_step_texts(n.step, preset, Language::En).body;
      const std::size_t after = body.find(n.after);
      ASSERT_NE(after, std::string::npos) << n.step << ": " << body;
      const std::size_t before = body.rfind(n.before, after);
      ASSERT_NE(before, std::string::npos) << n.step << ": " << body;
      const std::string keys =
          body.substr(before + n.before.size(), after - before - n.before.size());
      const std::string label = "step " + std::to_string(n.step) + std::string(n.after);
      expect_keys_do(preset, keys, label, {{label, n.does}});
      // Every language names the same key.
      for (const Language language : kLanguages) {
        EXPECT_NE(tour_step_texts(n.step, preset, language).body.find(keys), std::string::npos)
            << label << " in language " << static_cast<int>(language);
      }
    }
  }
}

TEST(KeyHints, EveryKeyTheShortcutsWindowNamesDoesWhatItsRowSays) {
  const std::map<std::string, Does> by_label{
      {"Play / Pause", acts({C::TogglePlayback})},
      {"Shuttle Rewind / Stop / Forward",
       acts({C::ShuttleRewind, C::ShuttleStop, C::ShuttleForward})},
      {"Play from selection or clip start", acts({C::PlayFromSelectionStart})},
      {"Record Mic", acts({C::ToggleRecording})},
      {"Jump to Start / End", acts({C::JumpToStart, C::JumpToEnd})},
      {"Jump to Start (00:00.000)", acts({C::JumpToStart})},
      {"Jump to Project End", acts({C::JumpToEnd})},
      {"Scrub ±1s (Shift+ ±5s · Alt+ ±50ms)", acts({C::ScrubPlayhead})},
      {"Prev / Next Clip Edge", acts({C::JumpToClipEdge})},
      {"Prev / Next Marker", acts({C::JumpToMarker})},
      {"Toggle Cycle / Loop Selection", acts({C::ToggleLoop, C::LoopSelection})},
      {"Toggle Loop / Loop Selection", acts({C::ToggleLoop, C::LoopSelection})},
      {"Toggle Snap / Follow Playhead", acts({C::ToggleSmartSnap, C::ToggleFollowPlayhead})},
      {"Select Previous / Next Track", acts({C::SelectAdjacentTrack})},
      {"Mute Active Track", acts({C::ToggleMute})},
      {"Solo Active Track", acts({C::ToggleSolo})},
      {"Arm Track for Recording", acts({C::ToggleArm})},
      {"Cycle Wave / Spec / Split", acts({C::CycleViewMode})},
      {"Toggle Volume Automation", acts({C::ToggleVolumeAutomation})},
      {"Toggle Master MONO Check", acts({C::ToggleMonoMonitor})},
      {"Focus Master Bus Tab", acts({C::ShowFxPanelTab})},
      {"Select (V) / Move / Razor (C)", acts({C::SelectEditTool})},
      {"Select / Move / Razor Tools", acts({C::SelectEditTool})},
      {"Split Clip at Playhead", acts({C::SplitAtPlayhead})},
      {"Ripple Trim Start / End", acts({C::TrimClipStart, C::TrimClipEnd})},
      {"Non-Ripple Trim Start / End", acts({C::TrimClipStart, C::TrimClipEnd})},
      {"Trim Start / End (Shift+: Ripple)", acts({C::TrimClipStart, C::TrimClipEnd})},
      {"Mark Selection In / Out", acts({C::SetMarkIn, C::SetMarkOut})},
      {"Select Clip at Playhead", acts({C::SelectClipAtPlayhead})},
      {"Fade In / Out to Playhead", acts({C::FadeInToPlayhead, C::FadeOutToPlayhead})},
      {"Silence Selection", acts({C::SilenceSelection})},
      {"Nudge Clip ±100ms (Shift+: ±500ms)", acts({C::NudgeClip})},
      {"Delete / Ripple Delete", acts({C::DeleteSelectionOrClip})},
      {"Add Marker at Playhead", acts({C::AddMarker})},
      {"Duplicate Selected Clip", acts({C::DuplicateClip})},
      {"Undo / Redo", acts({C::Undo, C::Redo})},
      {"Copy / Cut / Paste", acts({C::Copy, C::Cut, C::Paste})},
      {"Copy / Cut / Paste · Ctrl+D Dup", acts({C::Copy, C::Cut, C::Paste})},
      {"Select All / Deselect All", acts({C::SelectAll, C::SelectNone})},
      {"Switch Track FX / Master Bus", acts({C::ShowFxPanelTab})},
      {"Toggle Inspector Panel", acts({C::ToggleFxPanel})},
      {"Zoom to Selection / Fit All", acts({C::ZoomToSelectionOrFit, C::ZoomFitAll})},
      {"Zoom In / Zoom Out", acts({C::ZoomIn, C::ZoomOut})},
      {"Zoom Fit All", acts({C::ZoomFitAll})},
      {"Import Audio / New Track", acts({C::ImportAudio, C::NewAudioTrack})},
      {"Export WAV 24-bit / M4A (AAC)", acts({C::ExportMixdownWav24, C::ExportMixdownM4a})},
      {"Export WAV 24-bit Mixdown…", acts({C::ExportMixdownWav24})},
      {"Save / Save As · Ctrl+, Audio Devices", acts({C::SaveProject})},
      {"Toggle Shortcuts Cheat Sheet", {{}, true, false}},
  };
  for (const KeymapPreset preset : kPresets) {
    for (const tools::ShortcutSection& section :
         tools::build_shortcut_sections(preset, Language::En)) {
      for (const tools::ShortcutRow& row : section.rows) {
        expect_keys_do(preset, row.keys, row.action, by_label);
      }
    }
  }
}

TEST(KeyHints, EveryKeyAMenuShowsByPresetDoesItsItemsAction) {
  // Under the Premiere keys ⌥L loops, yet Silence Selection showed it.
  using P = PresetAccelerator;
  const std::pair<P, Does> items[] = {
      {P::ImportAudio, acts({C::ImportAudio})},
      {P::ExportMixdown, acts({C::ExportMixdownWav24})},
      {P::SplitAtPlayhead, acts({C::SplitAtPlayhead})},
      {P::AddMarker, acts({C::AddMarker})},
      {P::SilenceSelection, acts({C::SilenceSelection})},
      {P::ZoomToSelection, acts({C::ZoomToSelectionOrFit})},
      {P::ZoomFitAll, acts({C::ZoomFitAll})},
  };
  for (const KeymapPreset preset : kPresets) {
    for (const auto& [which, does] : items) {
      const std::string keys = preset_accelerator_text(which, preset);
      if (!keys.empty()) {  // an item may show no key
        const std::string label = "menu item " + std::to_string(static_cast<int>(which));
        expect_keys_do(preset, keys, label, {{label, does}});
      }
    }
  }
}

}  // namespace
}  // namespace vorlane::ui::shell
