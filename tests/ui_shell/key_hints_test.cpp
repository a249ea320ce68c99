// Every key the quick tour's cards and the keyboard shortcuts window name,
// pressed under each keymap preset, does what its label says. The shown
// texts are read as the user sees them ("Ctrl+Shift+E", "Ctrl+1/2",
// "Q  /  W") and each key in them goes through the matcher: the first key
// must do the first thing the label names, the second the second.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/shell/commands/menu_model.hpp"
#include "ui/shell/commands/shortcuts.hpp"
#include "ui/shell/modals/quick_tour.hpp"
#include "ui/timeline/timeline_text.hpp"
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

/// One thing a key may do: an action, and where the keys of a text differ
/// only by it, its argument (-1: any).
struct Act {
  C code;
  int arg = -1;
};

/// What the keys a text names do, by position: the i-th key does one of
/// `at[i % at.size()]`. "Q / W: Trim Start / End" pairs Q with the start and W
/// with the end; a label of one action ("Zoom Fit All") takes any number of
/// keys for it.
struct Does {
  std::vector<std::vector<Act>> at;
  bool cheat_sheet = false;
  bool pointer = false;  ///< not a key: a pointer gesture ("2×Click", "EQ")
};

/// Keys that do these actions in this order.
Does acts(std::initializer_list<C> codes) {
  Does d;
  for (const C c : codes) {
    d.at.push_back({Act{c}});
  }
  return d;
}

/// Keys that do `code` with the arguments 0, 1, ... in this order.
Does by_arg(C code, int count) {
  Does d;
  for (int i = 0; i < count; ++i) {
    d.at.push_back({Act{code, i}});
  }
  return d;
}

/// Keys that each do one of these actions (which one the preset decides).
Does either(std::initializer_list<C> codes) {
  Does d;
  d.at.emplace_back();
  for (const C c : codes) {
    d.at.front().push_back(Act{c});
  }
  return d;
}

const Does kCheatSheet{{}, true, false};
const Does kPointer{{}, false, true};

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
  ASSERT_TRUE(it != by_label.end()) << "no expectation for " << where;
  const Does& does = it->second;
  std::vector<std::string> not_keys;
  const std::vector<ShortcutPress> presses = presses_of(keys, not_keys);
  if (does.pointer) {
    EXPECT_TRUE(presses.empty()) << where;
    return;
  }
  EXPECT_TRUE(not_keys.empty()) << where << ": no key named " << not_keys.front();
  EXPECT_FALSE(presses.empty()) << where;
  if (!does.cheat_sheet) {
    ASSERT_FALSE(does.at.empty()) << where;
    EXPECT_EQ(presses.size() % does.at.size(), 0u)
        << where << ": " << presses.size() << " keys for " << does.at.size() << " actions";
  }
  for (std::size_t i = 0; i < presses.size(); ++i) {
    const ShortcutPress& p = presses[i];
    const ShortcutMatch m = match_shortcut(preset, std::span(&p, 1), {});
    if (does.cheat_sheet) {
      EXPECT_TRUE(m.toggle_cheat_sheet) << where << ": " << shown(p);
      continue;
    }
    ASSERT_TRUE(m.action.has_value()) << where << ": " << shown(p) << " does nothing";
    const std::vector<Act>& wanted = does.at[i % does.at.size()];
    const bool right = std::any_of(wanted.begin(), wanted.end(), [&](const Act& a) {
      return a.code == m.action->code && (a.arg < 0 || a.arg == m.action->arg);
    });
    EXPECT_TRUE(right) << where << ": key " << i + 1 << " (" << shown(p) << ") does action "
                       << static_cast<int>(m.action->code) << " with argument "
                       << static_cast<int>(m.action->arg);
  }
}

TEST(KeyHints, EveryKeyTheTourNamesDoesWhatItsHintSays) {
  // "D / G: Fade In / Out" named a key that does nothing and the wrong fade.
  const std::map<std::string, Does> by_label{
      {"Switch tool", by_arg(C::SelectEditTool, 3)},
      {"Split clip", acts({C::SplitAtPlayhead})},
      {"Snap", acts({C::ToggleSmartSnap})},
      {"Play / Pause", acts({C::TogglePlayback})},
      {"Record Mic", acts({C::ToggleRecording})},
      {"Loop", acts({C::LoopSelection})},
      {"Mute / Solo", acts({C::ToggleMute, C::ToggleSolo})},
      {"Reset 0 dB", kPointer},
      {"Trim Start / End", acts({C::TrimClipStart, C::TrimClipEnd})},
      {"Fade In / Out", acts({C::FadeInToPlayhead, C::FadeOutToPlayhead})},
      {"Zoom", acts({C::ZoomIn, C::ZoomOut})},
      {"Toggle FX", acts({C::ToggleFxPanel})},
      {"Track / Master", by_arg(C::ShowFxPanelTab, 2)},
      {"Drag points", kPointer},
      {"Export M4A (AAC)", acts({C::ExportMixdownM4a})},
      {"Export WAV 24-bit", acts({C::ExportMixdownWav24})},
      {"Save .vorlane", {{{Act{C::SaveProject, 0}}}}},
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
  // seeks. The key each text names lies between the words around it, in
  // each language where that language puts it ("MP3" holds an M too).
  struct Around {
    std::string_view before;
    std::string_view after;
  };
  struct Named {
    std::size_t step;
    std::array<Around, 5> around;  ///< vi, en, ja, zh, ko
    Does does;
  };
  const Named named[] = {
      {0,
       {{{"Dao cắt (", ")"},
         {"Razor (", ")"},
         {"分割ツール（", "）"},
         {"剪刀（", "）"},
         {"도구(", ")"}}},
       {{{Act{C::SelectEditTool, 2}}}}},
      {1,
       {{{"Nhấn ", " để phát"},
         {"Press ", " for"},
         {"", "で超低"},
         {"按", "以超低"},
         {"", "로 초저지연"}}},
       acts({C::TogglePlayback})},
      {1,
       {{{", ", " để ghi âm"},
         {"playback, ", " to record"},
         {"、", "でマイク"},
         {"按", "直接"},
         {", ", "로 마이크"}}},
       acts({C::ToggleRecording})},
      {1,
       {{{"và ", " để phát lặp"},
         {"and ", " to loop"},
         {"、", "で選択範囲"},
         {"按", "循环"},
         {", ", "로 선택"}}},
       acts({C::LoopSelection})},
      // The header's M, S and R buttons are named by the keys that press
      // them: plain M, S and R place a marker, split and record.
      {2,
       {{{"Mute (", ")"}, {"Mute (", ")"}, {"ミュート（", "）"}, {"静音（", "）"}, {"뮤트(", ")"}}},
       acts({C::ToggleMute})},
      {2,
       {{{"Solo (", ")"}, {"Solo (", ")"}, {"ソロ（", "）"}, {"独奏（", "）"}, {"솔로(", ")"}}},
       acts({C::ToggleSolo})},
      {2,
       {{{"Arm (", ")"},
         {"Arm (", ")"},
         {"録音待機（", "）"},
         {"录音预备（", "）"},
         {"녹음 대기(", ")"}}},
       acts({C::ToggleArm})},
      {3,
       {{{"nhấn ", " để đặt Marker"},
         {"press ", " to place Markers"},
         {"、", "でマーカー"},
         {"按", "放置标记"},
         {", ", " 키로 마커"}}},
       acts({C::AddMarker})},
      {5,
       {{{"Nhấn ", " để xuất"},
         {"Press ", " to export"},
         {"。", "ですぐに"},
         {"按", "立即导出"},
         {". ", "로 바로"}}},
       either({C::ExportMixdownM4a, C::ExportMixdownWav24})},
  };
  constexpr auto kEn = static_cast<std::size_t>(Language::En);
  for (const KeymapPreset preset : kPresets) {
    for (const Named& n : named) {
      const Around& en = n.around[kEn];
      const std::string body = tour_step_texts(n.step, preset, Language::En).body;
      const std::size_t before = body.find(en.before);
      ASSERT_NE(before, std::string::npos) << n.step << ": " << body;
      const std::size_t from = before + en.before.size();
      const std::size_t after = body.find(en.after, from);
      ASSERT_NE(after, std::string::npos) << n.step << ": " << body;
      const std::string keys = body.substr(from, after - from);
      const std::string label = "step " + std::to_string(n.step) + " \"" + std::string(en.before) +
                                "…" + std::string(en.after) + "\"";
      expect_keys_do(preset, keys, label, {{label, n.does}});
      // Every language names the same key at its place in that language.
      for (const Language language : kLanguages) {
        const Around& at = n.around[static_cast<std::size_t>(language)];
        const std::string placed = std::string(at.before) + keys + std::string(at.after);
        EXPECT_NE(tour_step_texts(n.step, preset, language).body.find(placed), std::string::npos)
            << label << " in language " << static_cast<int>(language) << ": no \"" << placed
            << "\"";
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
      {"Prev / Next Clip Edge", by_arg(C::JumpToClipEdge, 2)},
      {"Prev / Next Marker", by_arg(C::JumpToMarker, 2)},
      {"Toggle Cycle / Loop Selection", acts({C::ToggleLoop, C::LoopSelection})},
      {"Toggle Loop / Loop Selection", acts({C::ToggleLoop, C::LoopSelection})},
      {"Toggle Snap / Follow Playhead", acts({C::ToggleSmartSnap, C::ToggleFollowPlayhead})},
      {"Select Previous / Next Track", by_arg(C::SelectAdjacentTrack, 2)},
      {"Mute Active Track", acts({C::ToggleMute})},
      {"Solo Active Track", acts({C::ToggleSolo})},
      {"Arm Track for Recording", acts({C::ToggleArm})},
      {"Cycle Wave / Spec / Split", acts({C::CycleViewMode})},
      {"Toggle Volume Automation", acts({C::ToggleVolumeAutomation})},
      {"Toggle Master MONO Check", acts({C::ToggleMonoMonitor})},
      {"Focus Master Bus Tab", {{{Act{C::ShowFxPanelTab, 1}}}}},
      {"Select (V) / Move / Razor (C)", by_arg(C::SelectEditTool, 3)},
      {"Select / Move / Razor Tools", by_arg(C::SelectEditTool, 3)},
      {"Split Clip at Playhead", acts({C::SplitAtPlayhead})},
      {"Ripple Trim Start / End", acts({C::TrimClipStart, C::TrimClipEnd})},
      {"Non-Ripple Trim Start / End", acts({C::TrimClipStart, C::TrimClipEnd})},
      {"Trim Start / End (Shift+: Ripple)", acts({C::TrimClipStart, C::TrimClipEnd})},
      {"Mark Selection In / Out", acts({C::SetMarkIn, C::SetMarkOut})},
      {"Select Clip at Playhead", acts({C::SelectClipAtPlayhead})},
      {"Fade In / Out to Playhead", acts({C::FadeInToPlayhead, C::FadeOutToPlayhead})},
      {"Silence Selection", acts({C::SilenceSelection})},
      {"Nudge Clip ±100ms (Shift+: ±500ms)", acts({C::NudgeClip})},
      {"Delete / Ripple Delete", by_arg(C::DeleteSelectionOrClip, 2)},
      {"Add Marker at Playhead", acts({C::AddMarker})},
      {"Duplicate Selected Clip", acts({C::DuplicateClip})},
      {"Undo / Redo", acts({C::Undo, C::Redo})},
      {"Copy / Cut / Paste", acts({C::Copy, C::Cut, C::Paste})},
      {"Copy / Cut / Paste · Ctrl+D Dup", acts({C::Copy, C::Cut, C::Paste})},
      {"Select All / Deselect All", acts({C::SelectAll, C::SelectNone})},
      {"Switch Track FX / Master Bus", by_arg(C::ShowFxPanelTab, 2)},
      {"Toggle Inspector Panel", acts({C::ToggleFxPanel})},
      // One action: the selection, or all when there is none.
      {"Zoom to Selection / Fit All", acts({C::ZoomToSelectionOrFit})},
      {"Zoom In / Zoom Out", acts({C::ZoomIn, C::ZoomOut})},
      {"Zoom Fit All", acts({C::ZoomFitAll})},
      {"Import Audio / New Track", acts({C::ImportAudio, C::NewAudioTrack})},
      {"Export WAV 24-bit / M4A (AAC)", acts({C::ExportMixdownWav24, C::ExportMixdownM4a})},
      {"Export WAV 24-bit Mixdown…", acts({C::ExportMixdownWav24})},
      {"Save / Save As · Ctrl+, Audio Devices", by_arg(C::SaveProject, 2)},
      {"Toggle Shortcuts Cheat Sheet", kCheatSheet},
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

TEST(KeyHints, EveryKeyTheEmptyTimelineNamesDoesWhatItSays) {
  // "⌘P: Plugins" named a key that does nothing, and "S: Split" a key that
  // solos under the Logic keys. No key opens the plug-in browser.
  const std::map<std::string, Does> by_label{
      {"Play/Pause", acts({C::TogglePlayback})},
      {"Split", acts({C::SplitAtPlayhead})},
      {"Trim", acts({C::TrimClipStart, C::TrimClipEnd})},
      {"Range", acts({C::SetMarkIn, C::SetMarkOut})},
      {"Shortcuts", kCheatSheet},
  };
  constexpr std::string_view kApart = "  ·  ";
  for (const KeymapPreset preset : kPresets) {
    const std::string line = timeline::empty_timeline_key_line(preset);
    std::size_t entries = 0;
    for (std::size_t at = 0; at <= line.size();) {
      const std::size_t end = std::min(line.find(kApart, at), line.size());
      const std::string_view entry = std::string_view(line).substr(at, end - at);
      at = end + kApart.size();
      const std::size_t colon = entry.find(": ");
      ASSERT_NE(colon, std::string_view::npos) << line;
      expect_keys_do(preset, entry.substr(0, colon), entry.substr(colon + 2), by_label);
      ++entries;
    }
    EXPECT_GE(entries, 4u) << line;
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
