// The plug-in browser over an injected catalogue in headless frames: the one
// highlight moved by keys and filters, a pick inserted on its target, the
// loaded mark, the background instantiation, the scan line and the empty
// messages.

#include <gtest/gtest.h>

#include "plugins/au_instance_registry.hpp"
#include "tool_window_fixture.hpp"
#include "ui/shell/jobs/job_services.hpp"
#include "ui/shell/jobs/plugin_scan.hpp"
#include "ui/toolkit/keycodes.hpp"

namespace vorlane::ui::shell::testing {
namespace {

// Packs four characters into one 32-bit value with the first character in the top byte, so "ABCD"
// gives 0x41424344. Each char goes through unsigned char first, so bytes above 0x7F do not
// sign-extend.
constexpr std::uint32_t code(const char (&c)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c[3]));
}

class PluginBrowserTest : public ToolWindowTest {
 protected:
  void SetUp() override {
    ToolWindowTest::SetUp();
    // Started jobs come from ManualJobs, so they are only queued in jobs.queued and never run. The
    // tests count them to see whether a scan or an instantiation began.
    auto services = std::make_shared<JobServices>();
    services->start_job = jobs.starter();
    hooks.job_services = services;
    start();
    // Two third-party units and two of the platform maker's; sorted rows:
    // Pro-Q Space, Vintage Comp, AUDynamicsProcessor, AUMatrixReverb.
    app->audio.plugin_list = std::vector<plugins::AuComponent>{
        {"Pro-Q Space", "FabFilter", code("aufx"), code("FQ3p"), code("FabF")},
        {"AUMatrixReverb", "Apple", code("aufx"), code("mrev"), code("appl")},
        {"Vintage Comp", "##x%s%n", code("aufx"), code("VCmp"), code("DucA")},
        {"AUDynamicsProcessor", "Apple", code("aufx"), code("dcmp"), code("appl")},
    };
    // Away from every row: hovering moves the highlight too.
    ui.move_mouse(ImVec2(1.0f, 1.0f));
  }
  // Opens the browser for the master bus, or for track_id when on_track is set, and runs two
  // frames before state and rects are read.
  void open(bool on_track = false, std::uint64_t track_id = 0) {
    open_au_browser(*app, on_track, track_id);
    frames(2);
  }
  // std::get throws std::bad_variant_access if the open modal is not the browser.
  AudioUnitBrowserModal& window() { return std::get<AudioUnitBrowserModal>(app->overlay.modal); }
  /// Whether a vertex of `colour` lies inside the recorded rectangle `name`.
  bool colour_in(const std::string& name, toolkit::Color32 colour) {
    // Returns false when name was not recorded.
    const ImRect* r = ui.rect_of(name);
    if (r == nullptr) {
      return false;
    }
    const ImU32 c = toolkit::to_imu32(colour);
    const ImDrawData* dd = ui.draw_data();
    // Only vertex positions are tested, with an exact colour match, so a shape counts as soon as
    // any one of its vertices lies inside the rectangle.
    for (int l = 0; l < dd->CmdListsCount; ++l) {
      for (const ImDrawVert& v : dd->CmdLists[l]->VtxBuffer) {
        if (v.col == c && r->Contains(v.pos)) {
          return true;
        }
      }
    }
    return false;
  }
  void forget_rects() { ui.toolkit().rect_log->rects.clear(); }
  ManualJobs jobs;
};

TEST_F(PluginBrowserTest, KeysMoveTheHighlightAndEnterInsertsOnTheMasterBus) {
  // The highlight starts on row 0, and Up and Down stop at the ends instead of wrapping.
  open();
  EXPECT_EQ(window().selected_row, 0u);
  press(toolkit::keys::kUp);
  EXPECT_EQ(window().selected_row, 0u) << "Up on the first row stays";
  for (int i = 0; i < 5; ++i) {
    press(toolkit::keys::kDown);
  }
  EXPECT_EQ(window().selected_row, 3u) << "Down on the last row stays";
  press(toolkit::keys::kUp);
  EXPECT_EQ(window().selected_row, 2u);
  // Row 2 in sorted order is AUDynamicsProcessor. The browser was opened without a track target,
  // so Enter inserts it on the master bus.
  press(toolkit::keys::kReturn);
  EXPECT_FALSE(is_open());
  const model::Timeline& p = app->doc.project;
  ASSERT_EQ(p.master_fx.au_plugins.size(), 1u);
  const dsp::AuPluginSlot& slot = p.master_fx.au_plugins[0];
  EXPECT_EQ(slot.name, "AUDynamicsProcessor");
  // The slot keeps all three component codes and gets a non-zero id, and the insert is a single
  // undo step.
  EXPECT_EQ(slot.component_type, code("aufx"));
  EXPECT_EQ(slot.component_subtype, code("dcmp"));
  EXPECT_EQ(slot.component_manufacturer, code("appl"));
  EXPECT_NE(slot.id, 0u);
  EXPECT_EQ(p.undo_stack.size(), 1u);
  EXPECT_EQ(app->jobs.status_text,
            "Added Audio Unit 'AUDynamicsProcessor' (Apple) to 'Master Bus'.");
}

TEST_F(PluginBrowserTest, AnEmptyListIgnoresEnterAndEscapeAlwaysCloses) {
  open();
  ui.type_text("zzz");  // the search field has the focus on opening
  frame();
  // No row matches the search, so the empty message takes the list's place.
  EXPECT_EQ(window().search, "zzz");
  ASSERT_NE(ui.rect_of("empty_message"), nullptr);
  // With no rows, Enter neither inserts nor records undo, and the window stays open.
  press(toolkit::keys::kReturn);
  EXPECT_TRUE(is_open());
  EXPECT_TRUE(app->doc.project.master_fx.au_plugins.empty());
  EXPECT_TRUE(app->doc.project.undo_stack.empty());
  press(toolkit::keys::kEscape);
  EXPECT_FALSE(is_open());
}

TEST_F(PluginBrowserTest, TypingAndChipsPutTheHighlightOnTheFirstRow) {
  open();
  // A non-zero highlight is set first so that the reset to row 0 shows.
  window().selected_row = 2;
  ui.type_text("a");
  frame();
  EXPECT_EQ(window().search, "a");
  EXPECT_EQ(window().selected_row, 0u);
  window().selected_row = 1;
  // Clicking a source chip also puts the highlight back on row 0.
  click("source:2");
  EXPECT_EQ(window().source_filter, 2u);
  EXPECT_EQ(window().selected_row, 0u);
}

TEST_F(PluginBrowserTest, LoadedMarkComparesSubtypeAndMaker) {
  // Only subtype and manufacturer match AUMatrixReverb. The type differs, and the row still gets
  // the success colour.
  dsp::AuPluginSlot slot;
  slot.component_type = code("aumf");  // another type: still the same unit
  slot.component_subtype = code("mrev");
  slot.component_manufacturer = code("appl");
  app->doc.project.master_fx.au_plugins.push_back(slot);
  open();
  const toolkit::Color32 green = app->settings.palette.success;
  EXPECT_TRUE(colour_in("plugin_row:3", green));   // AUMatrixReverb
  EXPECT_FALSE(colour_in("plugin_row:2", green));  // AUDynamicsProcessor
}

TEST_F(PluginBrowserTest, WithoutOpenUiThePickIsInstantiatedInTheBackground) {
  app->audio.engine.registry = std::make_shared<plugins::AuInstanceRegistry>();
  open();
  // Clearing open_ui_on_add is what sends the pick to a background instantiation job.
  click("open_ui_checkbox");
  EXPECT_FALSE(window().open_ui_on_add);
  // Back to the corner away from every row, so hovering cannot move the highlight before Enter.
  ui.move_mouse(ImVec2(1.0f, 1.0f));
  const std::size_t queued = jobs.queued.size();
  // Enter inserts the highlighted row and queues exactly one more job.
  press(toolkit::keys::kReturn);
  ASSERT_EQ(app->doc.project.master_fx.au_plugins.size(), 1u);
  EXPECT_EQ(jobs.queued.size(), queued + 1);
}

TEST_F(PluginBrowserTest, AGoneTrackTargetInsertsNothing) {
  // Track 999 is not in the project. Enter closes the window but inserts nothing, not even on the
  // master bus, and records no undo.
  open(true, 999);
  EXPECT_TRUE(window().target.on_track);
  press(toolkit::keys::kReturn);
  EXPECT_FALSE(is_open());
  EXPECT_TRUE(app->doc.project.master_fx.au_plugins.empty());
  EXPECT_TRUE(app->doc.project.undo_stack.empty());
}

TEST_F(PluginBrowserTest, ScanLineOneScanAtATimeAndTheEmptyMessages) {
  // No catalogue at all, unlike the empty catalogue set further down.
  app->audio.plugin_list.reset();
  open();  // no catalogue: the opening starts a scan
  EXPECT_TRUE(app->audio.au_scan_in_flight);
  EXPECT_EQ(jobs.queued.size(), 1u);
  EXPECT_NE(ui.rect_of("scanning_line"), nullptr);
  EXPECT_EQ(ui.rect_of("plugin_list"), nullptr);
  // While scanning, Down leaves the highlight where it is.
  press(toolkit::keys::kDown);
  EXPECT_EQ(window().selected_row, 0u) << "only Escape works while scanning";
  // Rescan while a scan is in flight queues nothing.
  click("button:rescan");
  EXPECT_EQ(jobs.queued.size(), 1u) << "no second scan";

  // The scan reported an empty catalogue.
  app->audio.au_scan_in_flight = false;
  // The scan finished with no units, and the empty message shows even with no search text.
  app->audio.plugin_list = std::vector<plugins::AuComponent>{};
  frame();
  const ImRect* message = ui.rect_of("empty_message");
  ASSERT_NE(message, nullptr);
  // The message width is the only way these checks tell the two messages apart.
  const float no_match_width = message->GetWidth();
  click("source:1");
  message = ui.rect_of("empty_message");
  ASSERT_NE(message, nullptr);
  EXPECT_GT(message->GetWidth(), no_match_width) << "the third-party message is the longer one";
  // With no scan in flight, Rescan queues a second job.
  click("button:rescan");
  EXPECT_EQ(jobs.queued.size(), 2u);
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
