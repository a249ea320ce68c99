// The marker editor and the export by markers window in headless frames:
// renaming (trimmed of Unicode white space, Enter saves), the jump, the
// deletion as one undo step, and the export preview and its format choice.

#include <gtest/gtest.h>

#include "engine/engine_shared.hpp"
#include "model/tracks.hpp"
#include "tool_window_fixture.hpp"
#include "ui/shell/commands/menu_ids.hpp"
#include "ui/shell/operations/apply_command.hpp"
#include "ui/shell/operations/menu_commands.hpp"
#include "ui/toolkit/keycodes.hpp"

namespace vorlane::ui::shell::testing {
namespace {

/// SDL's scancodes of the keys ImGui's text field reacts to.
constexpr int kScancodeReturn = 40;
constexpr int kScancodeEscape = 41;

// Test fixture whose SetUp builds one project: a silent 7-second clip plus markers with ids 11 and
// 12. Its helpers open the marker editor for an id, type into the name field, and look a marker up
// by id.
class MarkerWindowTest : public ToolWindowTest {
 protected:
  void SetUp() override {
    ToolWindowTest::SetUp();
    add_default_output("Speakers", 48000);
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetCurrentContext(ui.context());
    // Maps ImGui's Enter and Escape to the scancodes that press() sends in the tests below, so
    // that the name field reacts to those presses.
    io.KeyMap[ImGuiKey_Enter] = kScancodeReturn;
    io.KeyMap[ImGuiKey_Escape] = kScancodeEscape;
    start();
    // A 7-second project (one silent clip) with markers at 2 s and 5 s.
    model::Timeline& p = app->doc.project;
    model::add_track(p, silent_clip_asset(7 * 48000), 0);
    // The ids 11 and 12 are what the tests pass to edit() and marker(). Frames 96000 and 240000
    // are 2 s and 5 s at 48000 Hz, which is why the jump test expects 240000.
    p.markers = {model::Marker{"Verse 1", 11, 96000, 0}, model::Marker{"Chorus", 12, 240000, 1}};
    // Clearing the stack drops whatever setup left on it, so tests that count undo steps (none
    // after Escape, one after a delete) see only their own.
    p.undo_stack.clear();
  }
  model::AssetHandle silent_clip_asset(std::size_t frames) {
    std::vector<float> zeros(frames, 0.0f);
    auto a = model::write_sample_cache("Silence", 48000, zeros, zeros);
    EXPECT_TRUE(a.has_value());
    // A failed cache write shows up as a test failure and returns a null handle instead of
    // stopping SetUp.
    return a ? *a : nullptr;
  }
  void edit(std::uint64_t id) {
    // The id must be present in the markers, since the result of find is dereferenced without a
    // check.
    const auto& m = *std::ranges::find(app->doc.project.markers, id, &model::Marker::id);
    // Opens the editor holding the marker's current name, id and frame, then runs two frames
    // before the test acts on it.
    app->overlay.modal = EditMarkerModal{m.name, m.id, m.frame};
    frames(2);
  }
  /// Clicks into the name field and types `text` after what it holds.
  void type_into_name(const std::string& text) {
    click("marker_name");
    ui.type_text(text);
    frame();
  }
  const model::Marker* marker(std::uint64_t id) const {
    const auto& ms = app->doc.project.markers;
    // Returns the first marker with the id, or null when none has it; the delete tests rely on the
    // null.
    auto it = std::ranges::find(ms, id, &model::Marker::id);
    return it == ms.end() ? nullptr : &*it;
  }
};

TEST_F(MarkerWindowTest, SaveTrimsUnicodeWhiteSpace) {
  edit(11);
  // Writes the name straight into the modal, wrapped in an ideographic space (U+3000) and a
  // no-break space (U+00A0), which the save must trim.
  std::get<EditMarkerModal>(app->overlay.modal).name = "\u3000 Bridge\u00a0 ";
  click("button:save");
  EXPECT_FALSE(is_open());
  EXPECT_EQ(marker(11)->name, "Bridge");
  EXPECT_EQ(app->jobs.status_text, "Renamed marker → 'Bridge'.");
  // A name of spaces is not saved.
  edit(11);
  std::get<EditMarkerModal>(app->overlay.modal).name = "  \u3000";
  // Clearing the status first lets the check below show that saving an all-space name reported
  // nothing.
  app->jobs.status_text.clear();
  click("button:save");
  EXPECT_FALSE(is_open());
  EXPECT_EQ(marker(11)->name, "Bridge");
  EXPECT_EQ(app->jobs.status_text, "");
}

TEST_F(MarkerWindowTest, EnterInTheFieldSaves) {
  edit(11);
  // Typing appends to "Verse 1", so the field holds "Verse 1 2 ", and the trailing space is
  // trimmed on save.
  type_into_name(" 2 ");
  EXPECT_TRUE(is_open());
  press(toolkit::keys::kReturn, kScancodeReturn);
  EXPECT_FALSE(is_open());
  EXPECT_EQ(marker(11)->name, "Verse 1 2");
}

TEST_F(MarkerWindowTest, EscapeInTheFieldClosesWithoutRenaming) {
  edit(11);
  type_into_name("xyz");
  press(toolkit::keys::kEscape, kScancodeEscape);
  EXPECT_FALSE(is_open());
  EXPECT_EQ(marker(11)->name, "Verse 1");
  EXPECT_TRUE(app->doc.project.undo_stack.empty());
}

TEST_F(MarkerWindowTest, PositionTextAndJump) {
  edit(12);
  engine::EngineShared* shared = app->audio.engine.shared();
  ASSERT_NE(shared, nullptr);
  click("button:jump");
  // 240000 is the frame of marker 12, that is 5 s × 48000.
  EXPECT_EQ(shared->playhead.load(), 240000u);
  EXPECT_TRUE(is_open()) << "the editor stays open after a jump";
}

TEST_F(MarkerWindowTest, DeleteTakesOneUndoStepAndRemovesEveryMarkerOfTheId) {
  // Adds a second marker with id 11 at frame 300000. Deleting id 11 must remove both copies,
  // leaving only "Chorus", with one undo step and one revision bump.
  app->doc.project.markers.push_back(model::Marker{"Twin", 11, 300000, 2});
  edit(11);
  const std::uint64_t revision = app->doc.project.revision;
  click("button:delete");
  EXPECT_FALSE(is_open());
  EXPECT_EQ(app->doc.project.markers.size(), 1u);
  EXPECT_EQ(marker(11), nullptr);
  EXPECT_EQ(app->doc.project.undo_stack.size(), 1u);
  EXPECT_EQ(app->doc.project.revision, revision + 1);
  EXPECT_TRUE(app->doc.project.modified);
  EXPECT_EQ(app->jobs.status_text, "Deleted marker.");
}

TEST_F(MarkerWindowTest, DeleteOfAVanishedMarkerStillReportsAndCloses) {
  edit(11);
  // Removes "Verse 1" (id 11) while the editor is open, so the delete finds nothing: no undo step
  // and no revision change, yet the same status text and the window still closes.
  app->doc.project.markers.erase(app->doc.project.markers.begin());
  const std::uint64_t revision = app->doc.project.revision;
  click("button:delete");
  EXPECT_FALSE(is_open());
  EXPECT_EQ(app->doc.project.markers.size(), 1u);
  EXPECT_TRUE(app->doc.project.undo_stack.empty());
  EXPECT_EQ(app->doc.project.revision, revision);
  EXPECT_EQ(app->jobs.status_text, "Deleted marker.");
}

// ---- export by markers ---------------------------------------------------------------

TEST_F(MarkerWindowTest, ExportOpensOnWav24AndSwitchesToFlac) {
  run_menu_command(*app, menu_command(MenuCode::ExportMarkerSegments));
  frames(2);
  ASSERT_TRUE(std::holds_alternative<ExportByMarkersModal>(app->overlay.modal));
  const auto& w = std::get<ExportByMarkersModal>(app->overlay.modal);
  EXPECT_TRUE(std::holds_alternative<media::ExportWav>(w.format));
  EXPECT_EQ(std::get<media::ExportWav>(w.format).sample_type, media::WavSampleType::Int24);
  EXPECT_TRUE(w.include_before_first_marker);
  // Clicking the "format:2" button switches the modal's format to FLAC.
  click("format:2");
  EXPECT_TRUE(std::holds_alternative<media::ExportFlac>(
      std::get<ExportByMarkersModal>(app->overlay.modal).format));
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
