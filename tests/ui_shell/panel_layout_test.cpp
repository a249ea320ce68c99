/*
 * Checks the shell's frame layout at two levels. The geometry helpers are called directly: the
 * bar, side panel and centre rectangles, side-width clamping and splitter drags, the tour target
 * boxes and the idle analyser snapshot. HeadlessFrames then runs app_update in a real ImGui
 * context. Its panel hooks are lambdas that record what each panel saw and post one request each.
 * Rectangles here are x, y, width, height. The frame tests depend on requests posted during a
 * frame being applied only after every panel has drawn.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>

#include "shell_fixture.hpp"
#include "ui/bars/transport_bar.hpp"
#include "ui/shell/frame/app_update.hpp"
#include "ui/shell/frame/panel_layout.hpp"

namespace vorlane::ui::shell::testing {
namespace {

TEST(PanelLayout, BarsSidePanelAndCentre) {
  // Top 40 high, bottom 30 high at 860 − 30 = 830, side panel at 1400 − 310 = 1090, and the side
  // panel and centre are both 860 − 40 − 30 = 790 high.
  const PanelRects r = layout_panels(1400, 860, 40, 30, true, 310);
  EXPECT_EQ(r.top, (ScreenRect{0, 0, 1400, 40}));
  EXPECT_EQ(r.bottom, (ScreenRect{0, 830, 1400, 30}));
  ASSERT_TRUE(r.side);
  EXPECT_EQ(*r.side, (ScreenRect{1090, 40, 310, 790}));
  EXPECT_EQ(r.central, (ScreenRect{0, 40, 1090, 790}));
  // Bars at least 20 high (also before their first frame); hidden side panel.
  const PanelRects hidden = layout_panels(1400, 860, 0, 5, false, 310);
  // A top of 0 and a bottom of 5 both become 20, so the centre is 860 − 20 − 20 = 820 high and,
  // with the side panel hidden, takes the full 1400 width.
  EXPECT_EQ(hidden.top.h, 20);
  EXPECT_EQ(hidden.bottom, (ScreenRect{0, 840, 1400, 20}));
  EXPECT_FALSE(hidden.side);
  EXPECT_EQ(hidden.central, (ScreenRect{0, 20, 1400, 820}));
}

TEST(PanelLayout, SideWidthRange) {
  // Widths are held to 272..430, and a NaN width falls back to 310 rather than to either bound.
  EXPECT_EQ(clamp_side_width(310), 310);
  EXPECT_EQ(clamp_side_width(100), 272);
  EXPECT_EQ(clamp_side_width(271.9f), 272);
  EXPECT_EQ(clamp_side_width(430), 430);
  EXPECT_EQ(clamp_side_width(900), 430);
  EXPECT_EQ(clamp_side_width(NAN), 310);
  // The splitter is the left edge: dragging left widens.
  EXPECT_EQ(side_width_after_drag(310, 1090, 1050), 350);
  EXPECT_EQ(side_width_after_drag(310, 1090, 1150), 272);
  // Each call starts again from the drag's start width and start x, not from the last clamped
  // width, so only the current pointer position matters.
  EXPECT_EQ(side_width_after_drag(310, 1090, 500), 430);
  // Dragging back from beyond the clamp ends where the pointer is.
  EXPECT_EQ(side_width_after_drag(310, 1090, 1080), 320);
}

TEST(PanelLayout, TourTargets) {
  const ScreenRect central{0, 40, 1090, 900};
  // Headers start 34 below the centre's top and are 242 wide and 380 high. The lanes begin at x
  // 242 and fill the remaining 1090 − 242 = 848, with a height of 370.
  EXPECT_EQ(tour_target_track_headers(central), (ScreenRect{0, 74, 242, 380}));
  EXPECT_EQ(tour_target_lanes(central), (ScreenRect{242, 40, 848, 370}));
  // In a 200 × 60 centre the headers narrow to its 200 width but are still 80 high, past the
  // area's bottom at 100. The lanes still start at 242, with a width of 120 and the area's 60
  // height.
  const ScreenRect low{0, 40, 200, 60};
  EXPECT_EQ(tour_target_track_headers(low), (ScreenRect{0, 74, 200, 80}));  // below the panel
  EXPECT_EQ(tour_target_lanes(low), (ScreenRect{242, 40, 120, 60}));
  // The FX target is the top of the side panel, at most 560 high, so a panel only 300 high is
  // taken whole.
  EXPECT_EQ(tour_target_fx_panel({1090, 40, 310, 790}), (ScreenRect{1090, 40, 310, 560}));
  EXPECT_EQ(tour_target_fx_panel({1090, 40, 310, 300}), (ScreenRect{1090, 40, 310, 300}));
}

TEST(PanelLayout, AnalyserRestsWithoutAStream) {
  // A fresh engine has no stream, so the snapshot holds resting values: every spectrum band at −96
  // dB and every scope point at the origin.
  engine::AudioEngine engine;
  const fx::AnalyserSnapshot s = analyser_snapshot(engine);
  for (float b : s.spectrum_db) {
    EXPECT_EQ(b, -96.0f);
  }
  for (auto p : s.scope_points) {
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[1], 0.0f);
  }
  EXPECT_EQ(s.master_readings, (std::array<float, 9>{0, 0, 0, -70, -70, -70, -70, 0, 0}));
}

/// A real ImGui context without a renderer.
class HeadlessFrames : public ShellTest {
 protected:
  // Stores the first-run choices, so make_app opens no onboarding card over the panels.
  void SetUp() override {
    ShellTest::SetUp();
    skip_first_run();
    ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // With no ini file, window positions are neither read from nor written to disk between tests.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1400, 860);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // ImGui::NewFrame needs a built font atlas. The pixels are thrown away because nothing is
    // rendered.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  void TearDown() override {
    // The App goes before the ImGui context it drew into.
    app.reset();
    ImGui::DestroyContext(ctx);
  }
  // The default mouse position (−1, −1) lies off the display, so nothing is hovered. down sets
  // only the left button.
  void frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    FrameContext fc;
    // app_update returns the repaint delay it asks for before the next frame.
    last_delay = app_update(*app, fc);
    ImGui::Render();
  }
  ImGuiContext* ctx = nullptr;
  std::unique_ptr<App> app;
  std::chrono::milliseconds last_delay{};
};

TEST_F(HeadlessFrames, FourPanelsAndTheirRequests) {
  std::vector<ScreenRect> central;
  int fx_calls = 0;
  hooks.show_track_fx_panel = [&](fx::FxPanelAction& a, App&, const PanelFrame&,
                                  const fx::AnalyserSnapshot& snap) {
    ++fx_calls;
    EXPECT_EQ(snap.spectrum_db[0], -96.0f);
    // Each FX panel call posts ResetMeters, and its status message shows that the request was
    // applied.
    a.code = static_cast<std::uint8_t>(fx::FxPanelCode::ResetMeters);
  };
  hooks.show_timeline_panel = [&](timeline::TimelineAction& a, App&, const PanelFrame&) {
    const ImVec2 p = ImGui::GetWindowPos();
    const ImVec2 s = ImGui::GetWindowSize();
    central.push_back({p.x, p.y, s.x, s.y});
    // Every frame adds one track, so the track count shows how many frames applied the request.
    a.code = timeline::TimelineActionCode::AddTrack;
  };
  hooks.show_transport_bar = [](bars::TransportBarRequest&, App&, const PanelFrame&) {
    // A 30-high item gives the transport bar content to auto-fit its height to.
    ImGui::Dummy(ImVec2(10, 30));
  };
  app = make_app();
  frame();
  frame();
  frame();
  ASSERT_EQ(central.size(), 3u);
  // The first frame lays out with the bars' minimum; a bar's auto-fit height
  // shows one frame after its content. Top: 5 + 30 + 6; bottom: 20.
  EXPECT_EQ(central[0], (ScreenRect{0, 20, 1090, 820}));
  EXPECT_EQ(app->ui.layout.top_height, 41.0f);
  EXPECT_EQ(app->ui.layout.bottom_height, 20.0f);
  // From the second frame on, the centre starts at 41 and is 860 − 41 − 20 = 799 high.
  EXPECT_EQ(central[2], (ScreenRect{0, 41, 1090, 799}));
  EXPECT_EQ(fx_calls, 3);
  EXPECT_EQ(app->doc.project.tracks.size(), 3u);  // one AddTrack per frame
  EXPECT_EQ(app->jobs.status_text, "Reset LUFS & True Peak Hold meters.");
  ASSERT_TRUE(app->overlay.tour_targets[4]);
  // Tour target 4 is the FX panel cut to 560 high and target 3 is the lanes from x 242. Both
  // follow the 41 top.
  EXPECT_EQ(*app->overlay.tour_targets[4], (ScreenRect{1090, 41, 310, 560}));
  EXPECT_EQ(*app->overlay.tour_targets[3], (ScreenRect{242, 41, 848, 370}));
  EXPECT_EQ(last_delay, kRepaintIdle);
  EXPECT_TRUE(app->ui.menu_cache);

  // Hidden side panel: the timeline takes the full width, no FX request runs.
  app->ui.fx_panel_open = false;
  // Target 4 is cleared by hand to show whether the hidden panel records it again. The status is
  // blanked to show that no ResetMeters runs.
  app->overlay.tour_targets[4].reset();
  set_status(*app, "", kStatusInfo);
  frame();
  EXPECT_EQ(central.back().w, 1400.0f);
  EXPECT_EQ(fx_calls, 3);
  EXPECT_EQ(app->jobs.status_text, "");
  EXPECT_FALSE(app->overlay.tour_targets[4]);
}

TEST_F(HeadlessFrames, RequestsApplyOnceEveryPanelHasDrawn) {
  // What each later panel and window of the frame saw of the earlier
  // panels' requests: the track count and the status line.
  std::vector<std::pair<std::size_t, std::string>> seen;
  // Records the track count and status line as each hook saw them.
  const auto note = [&](const App& a) {
    seen.emplace_back(a.doc.project.tracks.size(), a.jobs.status_text);
  };
  hooks.show_transport_bar = [&](bars::TransportBarRequest& r, App& a, const PanelFrame&) {
    ImGui::Dummy(ImVec2(10, 30));
    note(a);
    // The transport bar's command toggles the FX panel. Its effect is checked only after the
    // frame.
    r.pending_command = toolkit::Command{toolkit::CommandCode::ToggleFxPanel};
  };
  hooks.show_bottom_toolbar = [&](bars::ToolbarRequests&, App& a, const PanelFrame&) { note(a); };
  hooks.show_track_fx_panel = [&](fx::FxPanelAction& r, App& a, const PanelFrame&,
                                  const fx::AnalyserSnapshot&) {
    note(a);
    r.code = static_cast<std::uint8_t>(fx::FxPanelCode::ResetMeters);
  };
  hooks.show_timeline_panel = [&](timeline::TimelineAction& r, App& a, const PanelFrame&) {
    note(a);
    r.code = timeline::TimelineActionCode::AddTrack;
  };
  hooks.show_modals = [&](App& a, toolkit::FrameInput&) { note(a); };
  app = make_app();
  const bool fx_open = app->ui.fx_panel_open;
  frame();
  // The status line may already hold the start-up's device message: what
  // matters is that no panel sees it change within the frame.
  using Seen = std::pair<std::size_t, std::string>;
  // The five hooks all saw the same state as the first one, so no request took effect mid-frame.
  // After the frame, the one AddTrack, the ResetMeters status and a single toggle are all in
  // place.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].first, 0u);
  EXPECT_NE(seen[0].second, "Reset LUFS & True Peak Hold meters.");
  EXPECT_EQ(seen, (std::vector<Seen>(5, seen[0])))
      << "no request of the frame runs before the last window has drawn";
  EXPECT_EQ(app->doc.project.tracks.size(), 1u);
  EXPECT_EQ(app->jobs.status_text, "Reset LUFS & True Peak Hold meters.");
  EXPECT_NE(app->ui.fx_panel_open, fx_open) << "the transport bar's command ran once";
}

TEST_F(HeadlessFrames, SplitterDragStopsAtTheRange) {
  app = make_app();
  frame();
  frame();
  // The side panel's left edge is 1400 − 310 = 1090. Its height is not used.
  const ScreenRect side{1400 - 310, app->ui.layout.top_height, 310, 0};
  const float y = side.y + 100;
  // Two points inside the left edge, over the splitter.
  const float grab_x = side.x + 2;
  // A hover frame, then a press, then drags while the button stays down.
  frame(ImVec2(grab_x, y), false);
  frame(ImVec2(grab_x, y), true);
  frame(ImVec2(grab_x - 40, y), true);
  EXPECT_EQ(app->ui.layout.side_width, 350.0f);
  // 310 + 600 = 910, cut to 430.
  frame(ImVec2(grab_x - 600, y), true);
  EXPECT_EQ(app->ui.layout.side_width, 430.0f);
  // 310 − 600 is negative, raised to 272.
  frame(ImVec2(grab_x + 600, y), true);
  EXPECT_EQ(app->ui.layout.side_width, 272.0f);
  // Two released frames end the drag, and the width keeps its last clamped value.
  frame(ImVec2(grab_x + 600, y), false);
  frame(ImVec2(grab_x + 600, y), false);
  EXPECT_EQ(app->ui.layout.side_width, 272.0f);
  EXPECT_FALSE(app->ui.layout.side_drag);
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
