/*
 * Drives the app menu bar through a headless UI toolkit: each test builds a small menu tree, draws
 * it every frame through body(), clicks items found by their recorded rectangles, and then checks
 * the queue of menu ids, the window-action slot and whether a popup is open. Rows are looked up by
 * names of the form "menu_row:" plus the drawn text, so the check mark or four-space pad that
 * menu_item_text puts before a label is part of every row name. The menu id queue is shared across
 * tests, so SetUp drains it before each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "ui/shell/commands/menu_bar.hpp"
#include "ui/shell/commands/menu_ids.hpp"
#include "ui/shell/commands/menu_texts.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::shell {
namespace {

// Builds a clickable row; by default it is enabled, unchecked and has no accelerator.
MenuEntry item(std::string label, MenuCommand command, bool enabled = true, bool checked = false,
               std::string accelerator = {}) {
  MenuEntry e;
  e.kind = MenuEntry::Kind::Item;
  e.label = std::move(label);
  e.accelerator = std::move(accelerator);
  e.command = command;
  e.enabled = enabled;
  e.checked = checked;
  return e;
}

MenuEntry submenu(std::string label, std::vector<MenuEntry> children) {
  MenuEntry e;
  e.kind = MenuEntry::Kind::Submenu;
  e.label = std::move(label);
  e.children = std::move(children);
  return e;
}

class MenuBar : public ::testing::Test {
 protected:
  // Drains the shared menu id queue first, so ids left by an earlier test do not show up here. It
  // then builds a "Test" menu with a checked row, a disabled row with an accelerator, three
  // default-constructed entries, a window entry and a device row whose label holds "##" and "%d",
  // plus a one-row "Other" menu.
  void SetUp() override {
    (void)take_menu_ids();
    // A window entry carries an action instead of a command; clicking it fills the slot in body()
    // rather than queueing an id.
    MenuEntry full_screen;
    full_screen.kind = MenuEntry::Kind::WindowItem;
    full_screen.label = "Enter Full Screen";
    full_screen.accelerator = "F11";
    full_screen.action = WindowAction::EnterFullScreen;
    menu = {
        submenu("Test", {item("Dark Mode", menu_command(MenuCode::ToggleDarkMode), true, true),
                         item("Zoom In", menu_command(MenuCode::ZoomIn), false, false, "Ctrl+="),
                         MenuEntry{}, MenuEntry{}, MenuEntry{}, full_screen,
                         item("Out##put 50%d", menu_command(MenuCode::SelectOutputDevice, 0, 5))}),
        submenu("Other", {item("Zoom Out", menu_command(MenuCode::ZoomOut))})};
  }
  // Draws the menu button for one frame. The slot starts at kNoWindowAction and is only recorded
  // when the draw wrote a window action into it, so actions gets one value per clicked window
  // entry.
  void body() {
    std::uint8_t slot = kNoWindowAction;
    show_app_menu_button(menu, toolkit::Color32{20, 20, 20, 255}, slot);
    if (slot != kNoWindowAction) {
      actions.push_back(slot);
    }
  }
  // Centre of a named item's last recorded rectangle. When the name is missing, the failure is
  // reported and (-1, -1) is returned, so the click that follows lands on nothing.
  ImVec2 centre(const std::string& name) {
    const ImRect* r = ui.rect_of(name);
    EXPECT_NE(r, nullptr) << name;
    return r != nullptr ? r->GetCenter() : ImVec2(-1.0f, -1.0f);
  }
  // Clicks at the item's centre while drawing the menu in the same frames, so the click is seen by
  // the same code that laid the item out.
  void click(const std::string& name) {
    ui.click(centre(name), [this](toolkit::FrameInput&) { body(); });
  }
  // Reads the toolkit's open popup stack directly, so any open popup counts, not only this menu.
  bool popup_open() const { return !ui.context()->OpenPopupStack.empty(); }

  // Declared before ui, which is built from it: members initialise in declaration order, so moving
  // this below ui would hand the toolkit a vector that is not yet constructed.
  std::vector<toolkit::LocalText> texts = menu_texts();
  toolkit::HeadlessUi ui{ImVec2(1000.0f, 700.0f), toolkit::Language::En, texts};
  std::vector<MenuEntry> menu;
  std::vector<std::uint8_t> actions;
};

TEST_F(MenuBar, ClicksQueueIdsAndCloseTheMenu) {
  ui.frame([this](toolkit::FrameInput&) { body(); });
  EXPECT_FALSE(popup_open());
  click("menu_button:Test");
  ASSERT_TRUE(popup_open());
  // The popup is at least 230 points wide; checked rows carry the mark.
  EXPECT_GE(ui.context()->OpenPopupStack[0].Window->Size.x, kMenuPopupMinWidth);
  EXPECT_NE(ui.rect_of("menu_row:✓  Dark Mode"), nullptr);
  EXPECT_NE(ui.rect_of("menu_row:    Zoom In"), nullptr);
  EXPECT_EQ(menu_item_text("Dark Mode", false), "    Dark Mode");

  // A disabled row reports nothing and the menu stays.
  click("menu_row:    Zoom In");
  EXPECT_TRUE(take_menu_ids().empty());
  EXPECT_TRUE(popup_open());

  // A device name with "##" and "%d" is one row of its own text.
  click("menu_row:    Out##put 50%d");
  // 705 is the id that menu_id_for_command gives SelectOutputDevice with index 5, as the id tests
  // check.
  EXPECT_EQ(take_menu_ids(), (std::vector<std::int32_t>{705}));
  EXPECT_FALSE(popup_open());

  // A window entry leaves its action in the slot and queues nothing.
  click("menu_button:Test");
  click("menu_row:    Enter Full Screen");
  // 3 is the slot value this test expects for WindowAction::EnterFullScreen.
  EXPECT_EQ(actions, (std::vector<std::uint8_t>{3}));
  EXPECT_TRUE(take_menu_ids().empty());
  EXPECT_FALSE(popup_open());
}

TEST_F(MenuBar, HoverSwitchesBetweenOpenMenus) {
  ui.frame([this](toolkit::FrameInput&) { body(); });
  click("menu_button:Test");
  ASSERT_TRUE(popup_open());
  // Moving over another title while a popup is open switches menus; two frames are drawn after the
  // move before the new popup's rows are looked up.
  ui.move_mouse(centre("menu_button:Other"));
  ui.frame([this](toolkit::FrameInput&) { body(); });
  ui.frame([this](toolkit::FrameInput&) { body(); });
  ASSERT_NE(ui.rect_of("menu_row:    Zoom Out"), nullptr);
  click("menu_row:    Zoom Out");
  EXPECT_EQ(take_menu_ids(), (std::vector<std::int32_t>{501}));
}

TEST_F(MenuBar, OpenedFromOutsideTheBar) {
  ui.frame([this](toolkit::FrameInput&) {
    // Opens the menu at index 1, "Other", without a click on the bar; its rows appear once the
    // next frame has drawn the popup.
    open_app_menu(1);
    body();
  });
  ui.frame([this](toolkit::FrameInput&) { body(); });
  EXPECT_NE(ui.rect_of("menu_row:    Zoom Out"), nullptr);
}

TEST_F(MenuBar, AnEmptyMenuDrawsNothing) {
  menu.clear();
  ui.frame([this](toolkit::FrameInput&) {
    // Index 0 is requested while there are no menus at all; neither a button nor a row may be
    // drawn.
    open_app_menu(0);
    body();
  });
  ui.frame([this](toolkit::FrameInput&) { body(); });
  EXPECT_EQ(ui.rect_of("menu_button:Test"), nullptr);
  EXPECT_EQ(ui.rect_of("menu_row:✓  Dark Mode"), nullptr);
}

// The left edge of the first glyph drawn within a row's height in the open
// popup: where its label's text starts.
float label_left(const ImGuiContext& g, const ImRect& row) {
  // The popup drawn last sits at the back of the stack. Vertices whose UV is the font atlas's
  // white pixel are solid fills such as row highlights; any other UV samples a glyph.
  const ImDrawList* dl = g.OpenPopupStack.back().Window->DrawList;
  const ImVec2 white = g.IO.Fonts->TexUvWhitePixel;
  float left = FLT_MAX;
  for (int i = 0; i < dl->VtxBuffer.Size; ++i) {
    const ImDrawVert& v = dl->VtxBuffer[i];
    const bool glyph = v.uv.x != white.x || v.uv.y != white.y;
    // Strict bounds keep out glyphs of neighbouring rows and anything on the row's left edge. With
    // no glyph the result stays FLT_MAX, which callers assert against.
    if (glyph && v.pos.y > row.Min.y && v.pos.y < row.Max.y && v.pos.x > row.Min.x) {
      left = std::min(left, v.pos.x);
    }
  }
  return left;
}

TEST_F(MenuBar, SubmenuLabelsLineUpWithItemLabels) {
  // Item rows are padded for the check column, so a submenu's label must start at the same x for
  // the two kinds of row to line up.
  menu = {submenu("Test", {item("Zoom In", menu_command(MenuCode::ZoomIn)),
                           submenu("Language", {item("English", menu_command(MenuCode::ZoomOut))}),
                           item("Zoom Out", menu_command(MenuCode::ZoomOut))})};
  ui.frame([this](toolkit::FrameInput&) { body(); });
  click("menu_button:Test");
  // A second frame lets the popup opened by the click draw its rows before their vertices are
  // read.
  ui.frame([this](toolkit::FrameInput&) { body(); });
  const ImRect* item_row = ui.rect_of("menu_row:    Zoom In");
  const ImRect* sub_row = ui.rect_of("menu_submenu:Language");
  ASSERT_NE(item_row, nullptr);
  ASSERT_NE(sub_row, nullptr);
  const float item_x = label_left(*ui.context(), *item_row);
  const float sub_x = label_left(*ui.context(), *sub_row);
  ASSERT_LT(item_x, FLT_MAX);
  ASSERT_LT(sub_x, FLT_MAX);
  // "Z" and "L" start at their advance's left edge; a point of slack covers
  // the glyphs' own side bearings.
  EXPECT_NEAR(sub_x, item_x, 1.0f);
}

}  // namespace
}  // namespace vorlane::ui::shell
