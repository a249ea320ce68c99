// The cheat sheet's tables: rows per section and preset, the actions in every
// language, and the key texts as this platform shows them.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ui/tools/keymap_texts.hpp"
#include "ui/tools/shortcuts_window.hpp"

namespace vorlane::ui::tools {
namespace {

using toolkit::KeymapPreset;
using toolkit::Language;

// Each preset's row counts for its four sections must hold in every language, so no translation
// adds or drops a row.
TEST(ShortcutSections, RowsPerSectionAndPreset) {
  struct Case {
    KeymapPreset preset;
    std::array<std::size_t, 4> rows;
  };
  // Against the Vorlane keys, Premiere has one more row in the first section and one fewer in the
  // third. Logic has eight rows in the second section.
  const Case cases[] = {
      {KeymapPreset::Vorlane, {10, 7, 13, 8}},
      // No Silence Selection row: ⌥L loops under the Premiere keys.
      {KeymapPreset::Premiere, {11, 7, 12, 8}},
      {KeymapPreset::Logic, {10, 8, 12, 8}},
      {KeymapPreset::Audacity, {10, 7, 12, 8}},
  };
  for (const Case& c : cases) {
    // Every index below kLanguageCount is cast to a Language, so all languages are covered.
    for (std::uint8_t l = 0; l < toolkit::kLanguageCount; ++l) {
      const auto sections = build_shortcut_sections(c.preset, static_cast<Language>(l));
      for (std::size_t s = 0; s < sections.size(); ++s) {
        EXPECT_EQ(sections[s].rows.size(), c.rows[s])
            << "preset " << static_cast<int>(c.preset) << " section " << s + 1;
      }
    }
  }
}

TEST(ShortcutSections, FortyNineDistinctActionsInEveryLanguage) {
  const auto actions = shortcut_action_texts();
  // Each entry is an array of texts indexed by language.
  ASSERT_EQ(actions.size(), 49u);
  for (std::size_t l = 0; l < toolkit::kLanguageCount; ++l) {
    std::set<std::string_view> seen;
    for (const auto& a : actions) {
      EXPECT_FALSE(a[l].empty()) << a[1];
      // The set insertion fails on a repeat, so no two actions share a text within one language.
      EXPECT_TRUE(seen.insert(a[l]).second) << "language " << l << ": " << a[l];
    }
  }
}

// Ctrl+Shift+E exports an M4A (AAC) mixdown except with the Audacity keys,
// where it exports the 24-bit WAV one: the rows that list it say so.
TEST(ShortcutSections, ExportRowsSayWhatCtrlShiftEDoes) {
  // Runs the check for all four presets in every language.
  for (const KeymapPreset preset : {KeymapPreset::Vorlane, KeymapPreset::Premiere,
                                    KeymapPreset::Logic, KeymapPreset::Audacity}) {
    for (std::uint8_t l = 0; l < toolkit::kLanguageCount; ++l) {
      int rows = 0;
      for (const ShortcutSection& section :
           build_shortcut_sections(preset, static_cast<Language>(l))) {
        for (const ShortcutRow& row : section.rows) {
          // Rows whose key text does not name Ctrl+Shift+E are skipped.
          if (row.keys.find("Ctrl+Shift+E") == std::string::npos) {
            continue;
          }
          ++rows;
          const bool audacity = preset == KeymapPreset::Audacity;
          // Audacity's row must say WAV 24-bit, the others' rows M4A (AAC), and none may mention
          // FLAC.
          EXPECT_NE(row.action.find(audacity ? "WAV 24-bit" : "M4A (AAC)"), std::string::npos)
              << static_cast<int>(preset) << " " << int{l} << ": " << row.action;
          EXPECT_EQ(row.action.find("FLAC"), std::string::npos) << row.action;
        }
      }
      // Exactly one row per preset and language lists the combination.
      EXPECT_EQ(rows, 1) << static_cast<int>(preset) << " " << int{l};
    }
  }
}

TEST(ShortcutSections, OrderAndKeysAsShown) {
  const auto audacity = build_shortcut_sections(KeymapPreset::Audacity, Language::En);
  const auto& editing = audacity[2].rows;
  // The search projects each row onto its action text.
  const auto del =
      std::ranges::find(editing, std::string("Delete / Ripple Delete"), &ShortcutRow::action);
  ASSERT_NE(del, editing.end());
  // The spacing around the slash is part of the expected text. Audacity's rows use two spaces on
  // each side, and Premiere's use one.
  EXPECT_EQ(del->keys, "Backspace  /  Shift+Backspace");
  // The cheat sheet toggle closes the last section and offers two keys.
  EXPECT_EQ(audacity[3].rows.back(), (ShortcutRow{"Ctrl+/  /  ?", "Toggle Shortcuts Cheat Sheet"}));
  EXPECT_EQ(audacity[3].rows.front().action, "Toggle Inspector Panel");
  EXPECT_EQ(audacity[0].rows[3], (ShortcutRow{"J  /  K", "Jump to Start / End"}));

  const auto premiere = build_shortcut_sections(KeymapPreset::Premiere, Language::En);
  EXPECT_EQ(premiere[0].rows[1], (ShortcutRow{"J / K / L", "Shuttle Rewind / Stop / Forward"}));
  // Premiere's editing section has no Select All row at all.
  EXPECT_EQ(std::ranges::count(premiere[2].rows, std::string("Select All / Deselect All"),
                               &ShortcutRow::action),
            0);
  const auto undo =
      std::ranges::find(premiere[2].rows, std::string("Undo / Redo"), &ShortcutRow::action);
  ASSERT_NE(undo, premiere[2].rows.end());
  EXPECT_EQ(undo->keys, "Ctrl+Z / Ctrl+Shift+Z");

  const auto logic = build_shortcut_sections(KeymapPreset::Logic, Language::En);
  // The doubled backslash in the source is one backslash in the key text.
  EXPECT_EQ(logic[3].rows[0], (ShortcutRow{"I  /  Ctrl+\\", "Toggle Inspector Panel"}));
  EXPECT_EQ(logic[1].rows.back(), (ShortcutRow{"X", "Focus Master Bus Tab"}));
  // Action texts pass the conversion too.
  const auto vorlane = build_shortcut_sections(KeymapPreset::Vorlane, Language::En);
  EXPECT_EQ(vorlane[0].rows[5].action, "Scrub ±1s (Shift+ ±5s · Alt+ ±50ms)");
  // English section titles are upper case, and the Korean title of the fourth section is checked
  // as well.
  EXPECT_EQ(vorlane[0].title, "TRANSPORT & NAVIGATION");
  EXPECT_EQ(build_shortcut_sections(KeymapPreset::Vorlane, Language::Ko)[3].title,
            "플러그인 · 줌 · 파일");
}

TEST(KeymapTexts, DescriptionsKeepTheirSymbols) {
  // Descriptions keep the ⌘ and ⇧ symbols as written.
  EXPECT_EQ(keymap_preset_description(KeymapPreset::Premiere, Language::En),
            "Premiere / Audition / Resolve layout (V/C tools · ⌘K split · Q/W ripple · J/K/L "
            "shuttle)");
  EXPECT_EQ(keymap_preset_description(KeymapPreset::Audacity, Language::Zh),
            "Audacity 风格（⌘I 分割 · ⇧⌘I 导入 · ⌘B 标签 · ⌘L 静音 · ⌘E 缩放选区 · ⌘F 全局）");
  // The label is indexed by language, and the fifth slot reads "Logic Pro".
  EXPECT_EQ(keymap_preset_label(KeymapPreset::Logic)[4], "Logic Pro");
  // No text of any keymap entry is empty in any language.
  for (const auto& t : keymap_texts()) {
    for (std::string_view v : t) {
      EXPECT_FALSE(v.empty());
    }
  }
}

}  // namespace
}  // namespace vorlane::ui::tools
