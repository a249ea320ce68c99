/*
 * Tests the pure menu model: accelerator text for keys, modifiers and keymap presets, the tree
 * build_menu_tree makes from a MenuInputs value, the published tree that frames read, and the
 * mapping between menu commands and the numeric ids used by the menu queue. The same inputs give
 * the same tree, so each test sets the few inputs it needs on an English base and searches the
 * result by label with top() and find(). Labels are matched exactly, including ellipses and
 * counts, so any change to a menu text shows up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/shell/commands/menu_ids.hpp"
#include "ui/shell/commands/menu_model.hpp"
#include "ui/shell/commands/menu_texts.hpp"

namespace vorlane::ui::shell {
namespace {

using K = MenuEntry::Kind;

MenuInputs english_inputs() {
  // Language 1 gives English entries, so labels below can be matched in English; every other input
  // keeps its default.
  MenuInputs in;
  in.language = 1;
  return in;
}

// Top-level menu by title. On a miss the failure is recorded and the first menu is returned so the
// caller can carry on, which needs a non-empty tree.
const MenuEntry& top(const std::vector<MenuEntry>& tree, std::string_view title) {
  for (const MenuEntry& e : tree) {
    if (e.label == title) {
      return e;
    }
  }
  ADD_FAILURE() << "no menu " << title;
  return tree.front();
}

// The first entry labelled `label` anywhere below `entries`; null when none.
const MenuEntry* find(const std::vector<MenuEntry>& entries, std::string_view label) {
  // Depth-first in entry order: an entry is checked before its children, and its children before
  // later siblings.
  for (const MenuEntry& e : entries) {
    if (e.label == label) {
      return &e;
    }
    if (const MenuEntry* inner = find(e.children, label)) {
      return inner;
    }
  }
  return nullptr;
}

TEST(MenuAcceleratorText, TableOfKeysAndModifiers) {
  struct Case {
    std::optional<char> key;
    std::uint8_t mods;
    const char* text;
  };
  // Letters are upper-cased, control characters and space get key names, and modifiers come first
  // in Ctrl, Alt, Shift order. When Alt and Shift are both set only Alt appears, and without a key
  // the text is empty whatever the modifiers.
  const Case cases[] = {
      {'n', kAccelCtrl | kAccelShift, "Ctrl+Shift+N"},
      {'\\', kAccelCtrl, "Ctrl+\\"},
      {'\x08', 0, "Del"},
      {'\x7f', kAccelCtrl, "Ctrl+Del"},
      {'\x1b', 0, "Esc"},
      {' ', kAccelShift, "Shift+Space"},
      {'l', kAccelAlt, "Alt+L"},
      {'k', kAccelCtrl | kAccelAlt | kAccelShift, "Ctrl+Alt+K"},  // Alt wins over Shift
      {'=', kAccelCtrl, "Ctrl+="},
      {std::nullopt, kAccelCtrl, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(accelerator_text(c.key, c.mods), c.text) << c.text;
  }
}

TEST(MenuAcceleratorText, PresetTable) {
  using P = PresetAccelerator;
  // Each row gives one shortcut under the four presets in order; an empty string means that preset
  // gives the command no shortcut.
  const struct {
    P which;
    std::array<const char*, 4> texts;  // default, Premiere, Logic, Audacity
  } rows[] = {
      {P::ImportAudio, {"Ctrl+I", "Ctrl+I", "Ctrl+I", "Ctrl+Shift+I"}},
      {P::ExportMixdown, {"Ctrl+E", "Ctrl+E", "Ctrl+E", "Ctrl+Shift+E"}},
      {P::SplitAtPlayhead, {"Ctrl+K", "Ctrl+K", "Ctrl+T", "Ctrl+I"}},
      {P::AddMarker, {"", "", "Ctrl+B", "Ctrl+B"}},
      {P::SilenceSelection, {"Alt+L", "", "Alt+L", "Ctrl+L"}},
      {P::ZoomToSelection, {"", "", "", "Ctrl+E"}},
      {P::ZoomFitAll, {"Ctrl+0", "", "Ctrl+0", "Ctrl+F"}},
  };
  for (const auto& row : rows) {
    for (std::uint8_t p = 0; p < 4; ++p) {
      EXPECT_EQ(preset_accelerator_text(row.which, static_cast<KeymapPreset>(p)), row.texts[p])
          << static_cast<int>(row.which) << " preset " << int{p};
    }
  }
  // With preset 3, Audacity, the built tree takes Zoom Fit All's shortcut from the preset table:
  // Ctrl+F.
  MenuInputs in = english_inputs();
  in.keymap_preset = 3;
  const auto tree = build_menu_tree(in);
  EXPECT_EQ(find(top(tree, "View").children, "Zoom Fit All")->accelerator, "Ctrl+F");
  // The preset is checked in both keymap submenus.
  int checked = 0;
  // Every entry except Audacity must be unchecked, and the counter confirms Audacity is checked
  // once in each of the two submenus.
  for (const MenuEntry* menu : {&top(tree, "Vorlane"), &top(tree, "View")}) {
    const MenuEntry* sub = find(menu->children, "Keymap Preset");
    ASSERT_NE(sub, nullptr);
    for (const MenuEntry& e : sub->children) {
      EXPECT_EQ(e.checked, e.label == "Audacity") << e.label;
      checked += e.checked ? 1 : 0;
    }
  }
  EXPECT_EQ(checked, 2);
}

TEST(MenuTree, TopLevelTitlesAndLanguage) {
  MenuInputs in;
  in.language = 0;  // Vietnamese: English titles, Vietnamese entries
  auto tree = build_menu_tree(in);
  std::vector<std::string> titles;
  for (const MenuEntry& e : tree) {
    EXPECT_EQ(e.kind, K::Submenu);
    titles.push_back(e.label);
  }
  // Eight menus, each a submenu, in this fixed order.
  EXPECT_EQ(titles, (std::vector<std::string>{"Vorlane", "File", "Edit", "Effect", "Generate",
                                              "Audio", "View", "Window"}));
  EXPECT_NE(find(top(tree, "File").children, "Dự án mới"), nullptr);

  // Under language 2 the titles are translated too, so View is found by its translated title and
  // the product menu by its position.
  in.language = 2;
  tree = build_menu_tree(in);
  EXPECT_NE(find(tree[0].children, "ショートカット設定"), nullptr);
  EXPECT_NE(find(tree[0].children, "キーボードショートカット…"), nullptr);
  EXPECT_NE(find(top(tree, "表示").children, "ショートカット"), nullptr);
  EXPECT_NE(find(top(tree, "表示").children, "キーボードショートカット一覧…"), nullptr);
}

TEST(MenuTree, TextFocusBlanksTheEditingKeysOnly) {
  MenuInputs in = english_inputs();
  // can_undo is set so that Undo is enabled; this way its blank accelerator cannot be put down to
  // a disabled row.
  in.text_input_focused = true;
  in.can_undo = true;
  const auto tree = build_menu_tree(in);
  const auto& edit = top(tree, "Edit").children;
  for (const char* label :
       {"Undo", "Redo", "Cut", "Copy", "Paste at Playhead", "Duplicate Clip", "Select All"}) {
    // Each of these editing entries shows no accelerator while a text field has focus but stays
    // enabled. Split keeps Ctrl+K and New Project keeps Ctrl+N, while Silence Selection's Alt+L is
    // blanked too.
    EXPECT_EQ(find(edit, label)->accelerator, "") << label;
  }
  EXPECT_TRUE(find(edit, "Undo")->enabled);
  EXPECT_EQ(find(edit, "Split Clip at Playhead")->accelerator, "Ctrl+K");
  EXPECT_EQ(find(top(tree, "Effect").children, "Silence Selection")->accelerator, "");
  EXPECT_EQ(find(top(tree, "File").children, "New Project")->accelerator, "Ctrl+N");

  in.text_input_focused = false;
  const auto plain = build_menu_tree(in);
  EXPECT_EQ(find(top(plain, "Edit").children, "Undo")->accelerator, "Ctrl+Z");
  EXPECT_EQ(find(top(plain, "Effect").children, "Silence Selection")->accelerator, "Alt+L");
}

TEST(MenuTree, DeviceEntries) {
  MenuInputs in = english_inputs();
  // Seventy devices of each kind are added: both lists stop at 64 entries, numbered 0 to 63 by
  // index.
  for (int i = 0; i < 70; ++i) {
    in.output_device_names.push_back("Speakers " + std::to_string(i));
    in.input_device_names.push_back("Mic " + std::to_string(i));
  }
  // Two outputs share the current device's name and both come out checked, so checking goes by
  // name rather than by index.
  in.output_device_names[5] = "Same";
  in.output_device_names[6] = "Same";
  in.current_output_device = "Same";
  in.current_input_device = "Mic 3";
  auto tree = build_menu_tree(in);
  const auto& audio = top(tree, "Audio").children;
  std::vector<const MenuEntry*> outputs;
  // Output devices are listed inline in the Audio menu and are found by their command code; inputs
  // sit in their own submenu.
  for (const MenuEntry& e : audio) {
    if (e.kind == K::Item &&
        e.command.code == static_cast<std::uint8_t>(MenuCode::SelectOutputDevice)) {
      outputs.push_back(&e);
    }
  }
  ASSERT_EQ(outputs.size(), 64u);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    EXPECT_EQ(outputs[i]->command.index, i);
    EXPECT_EQ(outputs[i]->checked, i == 5 || i == 6) << i;
  }
  EXPECT_EQ(outputs[0]->label, "Output: Speakers 0");
  const MenuEntry* inputs = find(audio, "Input (Microphone / Interface)");
  ASSERT_NE(inputs, nullptr);
  ASSERT_EQ(inputs->children.size(), 64u);
  EXPECT_EQ(inputs->children[63].command.index, 63u);
  EXPECT_TRUE(inputs->children[3].checked);
  EXPECT_EQ(inputs->children[3].label, "Mic 3");

  // Following the default checks that entry and no device.
  in.follow_default_output = true;
  tree = build_menu_tree(in);
  for (const MenuEntry& e : top(tree, "Audio").children) {
    if (e.command.code == static_cast<std::uint8_t>(MenuCode::SelectOutputDevice)) {
      EXPECT_FALSE(e.checked) << e.label;
    }
  }
  EXPECT_TRUE(find(top(tree, "Audio").children, "Output: Follow System Default (Auto)")->checked);

  // No inputs: one disabled entry.
  in.input_device_names.clear();
  tree = build_menu_tree(in);
  const MenuEntry* none = find(top(tree, "Audio").children, "Input (Microphone / Interface)");
  ASSERT_EQ(none->children.size(), 1u);
  EXPECT_EQ(none->children[0].label, "No Microphone Connected");
  EXPECT_FALSE(none->children[0].enabled);
  EXPECT_FALSE(none->children[0].checked);
  EXPECT_EQ(none->children[0].command, menu_command(MenuCode::RefreshAudioDevices));
}

TEST(MenuTree, SeparatorsAndWindowEntries) {
  const auto tree = build_menu_tree(english_inputs());
  const auto& product = top(tree, "Vorlane").children;
  // The product menu ends in three separators followed by the Quit window entry, which shows
  // Alt+F4.
  ASSERT_GE(product.size(), 4u);
  const std::size_t n = product.size();
  EXPECT_EQ(product[n - 1].kind, K::WindowItem);
  EXPECT_EQ(product[n - 1].label, "Quit Vorlane");
  EXPECT_EQ(product[n - 1].accelerator, "Alt+F4");
  for (std::size_t i = n - 4; i < n - 1; ++i) {
    EXPECT_EQ(product[i].kind, K::Separator);
  }
  EXPECT_NE(product[n - 5].kind, K::Separator);
  const auto& window = top(tree, "Window").children;
  // The Window menu holds five entries: the last is a separator, and Enter Full Screen is fourth,
  // at index 3.
  ASSERT_EQ(window.size(), 5u);
  EXPECT_EQ(window.back().kind, K::Separator);
  EXPECT_EQ(window[3].label, "Enter Full Screen");
  EXPECT_EQ(window[3].accelerator, "F11");
  EXPECT_EQ(window[3].action, WindowAction::EnterFullScreen);
}

TEST(MenuTree, EnabledFlagsAndMarkerCount) {
  MenuInputs in = english_inputs();
  auto tree = build_menu_tree(in);
  // With default inputs there are no tracks, so exporting, splitting and effects start disabled,
  // while paste, markers and every generator stay available.
  EXPECT_FALSE(find(top(tree, "File").children, "Export Mixdown WAV 24-bit…")->enabled);
  EXPECT_FALSE(find(top(tree, "Edit").children, "Split Clip at Playhead")->enabled);
  EXPECT_FALSE(find(top(tree, "Effect").children, "Reverse")->enabled);
  EXPECT_TRUE(find(top(tree, "Edit").children, "Paste at Playhead")->enabled);
  EXPECT_TRUE(find(top(tree, "Edit").children, "Add Marker at Playhead")->enabled);
  for (const MenuEntry& e : top(tree, "Generate").children) {
    EXPECT_TRUE(e.enabled) << e.label;
  }
  const MenuEntry* markers = find(top(tree, "File").children, "Export Multiple by Markers…");
  ASSERT_NE(markers, nullptr);
  EXPECT_FALSE(markers->enabled);

  // Seven markers plus tracks enable marker export, and the count appears in the label itself, so
  // the entry is looked up under its new text.
  in.marker_count = 7;
  in.has_tracks = true;
  tree = build_menu_tree(in);
  markers = find(top(tree, "File").children, "Export Multiple by Markers (7)…");
  ASSERT_NE(markers, nullptr);
  EXPECT_TRUE(markers->enabled);
  EXPECT_TRUE(find(top(tree, "Effect").children, "Reverse")->enabled);
  EXPECT_EQ(build_menu_tree(in), tree);  // the same inputs, the same tree
}

TEST(MenuTree, ARequiredUpdateLeavesOnlySavingAndTheWindowEntries) {
  MenuInputs in = english_inputs();
  in.has_tracks = true;
  in.only_save_and_quit = true;
  std::vector<std::string> enabled;
  int window_entries = 0;
  // Walks the whole tree, collecting enabled command rows and counting window entries at every
  // depth.
  std::function<void(const std::vector<MenuEntry>&)> walk = [&](const auto& entries) {
    for (const MenuEntry& e : entries) {
      if (e.kind == K::Item && e.enabled) {
        enabled.push_back(e.label);
      }
      window_entries += e.kind == K::WindowItem ? 1 : 0;
      walk(e.children);
    }
  };
  walk(build_menu_tree(in));
  // With an update required, the two save entries are the only enabled command rows, while window
  // entries such as Quit remain.
  EXPECT_EQ(enabled, (std::vector<std::string>{"Save Project", "Save Project As (.vorlane)…"}));
  EXPECT_NE(find(top(build_menu_tree(in), "Vorlane").children, "Quit Vorlane"), nullptr);
  EXPECT_GT(window_entries, 0);
}

TEST(MenuTree, FilteredCommandsNeverShow) {
  const auto tree = build_menu_tree(english_inputs());
  // Every command row in the tree must pass menu_offers, which rejects the four codes checked
  // after the walk.
  std::function<void(const std::vector<MenuEntry>&)> walk = [&](const auto& entries) {
    for (const MenuEntry& e : entries) {
      if (e.kind == K::Item) {
        EXPECT_TRUE(menu_offers(e.command)) << e.label;
      }
      walk(e.children);
    }
  };
  walk(tree);
  for (MenuCode c : {MenuCode::ExportMixdownM4a, MenuCode::ExportSelectionM4a,
                     MenuCode::ExportStemsM4a, MenuCode::OpenAudioUnitBrowser}) {
    EXPECT_FALSE(menu_offers(menu_command(c)));
  }
}

TEST(MenuPublished, EachBuildPublishesANewTreeAndReadersKeepTheirs) {
  // Publishing an empty tree clears the shared state other tests may have left; it is done again
  // at the end.
  publish_app_menu({});
  EXPECT_TRUE(published_app_menu()->empty());
  build_app_menu(english_inputs());
  // published_app_menu hands out a shared handle, and readers get the same tree until the next
  // build replaces it.
  const PublishedMenuTree english = published_app_menu();
  ASSERT_EQ(english->size(), 8u);
  EXPECT_EQ(published_app_menu().get(), english.get()) << "readers share one tree";
  MenuInputs vi;
  vi.language = 0;
  // Building under language 0 swaps in a new tree, but the english handle still owns the old one,
  // so a frame drawing that tree is unaffected.
  build_app_menu(vi);
  EXPECT_NE(find(*published_app_menu(), "Dự án mới"), nullptr);
  // A frame that took the old tree still draws it whole.
  EXPECT_NE(find(*english, "New Project"), nullptr);
  publish_app_menu({});
}

TEST(MenuIds, RoundTripEveryCode) {
  for (std::uint8_t code = 0; code < kMenuCodeCount; ++code) {
    if (code == 4 || code == 5) {
      continue;
    }
    std::vector<MenuCommand> commands{MenuCommand{code, 0, 0}};
    // Language arguments 1 to 4, preset arguments 1 to 3 and device indices 5 and 63 are added, so
    // the round trip covers the argument and index and not just the code.
    if (code == static_cast<std::uint8_t>(MenuCode::SetLanguage)) {
      for (std::uint8_t a = 1; a <= 4; ++a)
        commands.push_back({code, a, 0});
    } else if (code == static_cast<std::uint8_t>(MenuCode::SetKeymapPreset)) {
      for (std::uint8_t a = 1; a <= 3; ++a)
        commands.push_back({code, a, 0});
    } else if (code == static_cast<std::uint8_t>(MenuCode::SelectOutputDevice) ||
               code == static_cast<std::uint8_t>(MenuCode::SelectInputDevice)) {
      commands.push_back({code, 0, 5});
      commands.push_back({code, 0, 63});
    }
    for (const MenuCommand& c : commands) {
      const auto back = menu_command_for_id(menu_id_for_command(c));
      ASSERT_TRUE(back.has_value()) << int{code};
      EXPECT_EQ(*back, c) << int{code};
    }
  }
  // Fixed ids: 500 for Zoom In, 705 for output device 5, 13 for language 3 and 22 for preset 2.
  // The menu bar and queue tests rely on these same numbers.
  EXPECT_EQ(menu_id_for_command(menu_command(MenuCode::ZoomIn)), 500);
  EXPECT_EQ(menu_id_for_command(menu_command(MenuCode::SelectOutputDevice, 0, 5)), 705);
  EXPECT_EQ(menu_command_for_id(13), menu_command(MenuCode::SetLanguage, 3));
  EXPECT_EQ(menu_command_for_id(22), menu_command(MenuCode::SetKeymapPreset, 2));
  // Zero, negative ids and the other listed numbers, 764 among them, all decode to nothing.
  for (std::int32_t bad :
       {0, -1, -700, 4, 5, 8, 9, 15, 24, 119, 218, 317, 404, 508, 604, 764, 799, 864, 1000}) {
    EXPECT_FALSE(menu_command_for_id(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace vorlane::ui::shell
