// The side panel as the App draws it: which track it shows, the tab bar, the
// empty state, and the change rule over real ImGui frames.

#include <gtest/gtest.h>

#include <algorithm>

#include "fx_harness.hpp"
#include "ui/fx/shown_track.hpp"
#include "ui/fx/slot_headers.hpp"
#include "ui/fx/track_rack.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/painter.hpp"

namespace vorlane::ui::fx::testing {
namespace {

using toolkit::Language;

// Ordered to match the per-language text tables indexed beside it.
constexpr Language kAll[] = {Language::Vi, Language::En, Language::Ja, Language::Zh, Language::Ko};

// An AU plugin slot with the given id and switch state.
dsp::AuPluginSlot slot(std::uint64_t id, bool enabled) {
  dsp::AuPluginSlot s;
  s.id = id;
  s.name = "Plug";
  s.enabled = enabled;
  return s;
}

// An empty project shows nothing, even with an id selected. An id that exists is shown; 42 or no
// selection falls back to the first track, id 5.
TEST(ShownTrack, SelectedWhenItExistsElseTheFirst) {
  model::Timeline p;
  EXPECT_EQ(shown_track(p, std::nullopt), nullptr);
  EXPECT_EQ(shown_track(p, 7), nullptr);
  p.tracks = {make_track(5, "A"), make_track(7, "B"), make_track(9, "C")};
  struct Case {
    std::optional<std::uint64_t> selected;
    std::uint64_t want;
  };
  for (const Case c : {Case{7, 7}, Case{9, 9}, Case{42, 5}, Case{std::nullopt, 5}}) {
    const model::Track* t = shown_track(p, c.selected);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, c.want);
  }
}

// The track tab's label counts AU slots even when all are off, and its dot lights only when
// something is switched on.
TEST(FxPanelTabs, CountsAndActiveDots) {
  model::Track t = make_track(1, "A");
  t.fx.au_plugins = {slot(10, false), slot(11, false)};
  dsp::MasterBusConfig master;
  FxPanelTabs tabs = fx_panel_tabs(&t, master);
  EXPECT_EQ(tabs.track_label, "Track FX (2 AU)");
  EXPECT_FALSE(tabs.track_active);
  EXPECT_EQ(tabs.master_label, "Master Bus");
  EXPECT_FALSE(tabs.master_active);

  // Any effect or slot on lights the track's dot.
  for (auto on : std::vector<std::function<void(dsp::TrackFxConfig&)>>{
           [](auto& f) { f.noise_reduction.enabled = true; },
           [](auto& f) { f.gate.enabled = true; }, [](auto& f) { f.eq.enabled = true; },
           [](auto& f) { f.deesser.enabled = true; }, [](auto& f) { f.compressor.enabled = true; },
           [](auto& f) { f.delay.enabled = true; }, [](auto& f) { f.reverb.enabled = true; },
           [](auto& f) { f.au_plugins[1].enabled = true; }}) {
    // A fresh copy for each lambda, so each one turns on exactly one effect.
    model::Track u = t;
    on(u.fx);
    EXPECT_TRUE(fx_panel_tabs(&u, master).track_active);
  }

  // The mono monitor alone is no master effect.
  master.mono_monitor = true;
  // The mono monitor leaves the dot dark. A switched-off AU slot adds "(1 AU)" to the label but no
  // dot, while an enabled slot or the limiter lights it.
  EXPECT_FALSE(fx_panel_tabs(&t, master).master_active);
  master.au_plugins = {slot(12, false)};
  tabs = fx_panel_tabs(&t, master);
  EXPECT_EQ(tabs.master_label, "Master Bus (1 AU)");
  EXPECT_FALSE(tabs.master_active);
  master.au_plugins[0].enabled = true;
  EXPECT_TRUE(fx_panel_tabs(&t, master).master_active);
  master.au_plugins[0].enabled = false;
  master.limiter.enabled = true;
  EXPECT_TRUE(fx_panel_tabs(&t, master).master_active);

  // Without a track: no count, no dot.
  tabs = fx_panel_tabs(nullptr, master);
  // With no track the label has no count and the dot stays off.
  EXPECT_EQ(tabs.track_label, "Track FX");
  EXPECT_FALSE(tabs.track_active);
}

TEST(FxPanelTabs, SizeSelectionAndDot) {
  // 298 points of bar give a 147 tab, and 100 give 80, more than half the bar.
  EXPECT_EQ(fx_tab_width(298.0f), 147.0f);
  EXPECT_EQ(fx_tab_width(100.0f), 80.0f);

  const toolkit::ThemePalette pal = toolkit::theme_palette(true);
  // A 147 by 23 tab, the size the panel lays out; its dot is drawn 9 points in from the right edge
  // at the vertical centre, (4 + 27) / 2 = 15.5.
  const ImRect r(ImVec2(10.0f, 4.0f), ImVec2(157.0f, 27.0f));
  toolkit::RecordingPainter p;
  // The flags after the label are selected, hovered and active: a selected tab gets the surface
  // fill, a strong border, full text colour and the accent dot.
  paint_fx_panel_tab(p, pal, r, "Track FX", true, false, true);
  ASSERT_EQ(p.of_kind(toolkit::PaintKind::RectFilled).size(), 1u);
  EXPECT_EQ(p.of_kind(toolkit::PaintKind::RectFilled)[0]->color, pal.surface);
  EXPECT_EQ(p.of_kind(toolkit::PaintKind::Rect)[0]->color, pal.border_strong);
  EXPECT_EQ(p.find_text("Track FX")->color, pal.text);
  EXPECT_EQ(p.find_text("Track FX")->size, 11.2f);
  const auto dots = p.of_kind(toolkit::PaintKind::CircleFilled);
  ASSERT_EQ(dots.size(), 1u);
  EXPECT_EQ(dots[0]->color, pal.accent);
  EXPECT_EQ(dots[0]->radius, 2.8f);
  EXPECT_EQ(dots[0]->points[0].x, 148.0f);
  EXPECT_EQ(dots[0]->points[0].y, 15.5f);

  // Not selected: a hover fill only while hovered, the label dimmer, no dot
  // while inactive.
  p.clear();
  // Unselected, unhovered and inactive: no fill, no dot, dimmed label.
  paint_fx_panel_tab(p, pal, r, "Master Bus", false, false, false);
  EXPECT_TRUE(p.of_kind(toolkit::PaintKind::RectFilled).empty());
  EXPECT_TRUE(p.of_kind(toolkit::PaintKind::CircleFilled).empty());
  EXPECT_EQ(p.find_text("Master Bus")->color, pal.text_dim);
  p.clear();
  // Hovered only: the hover background fill appears.
  paint_fx_panel_tab(p, pal, r, "Master Bus", false, true, false);
  EXPECT_EQ(p.of_kind(toolkit::PaintKind::RectFilled)[0]->color, pal.hover_bg);
}

// Both tabs are 147 by 23 with a 2-point gap between them.
TEST(FxPanel, TabsAreHalfTheBarAnd23High) {
  FxPanelHarness h;  // 330 wide: 302 inside the window, 298 inside the bar
  h.frame();
  for (const char* name : {"fx_tab:Track FX", "fx_tab:Master Bus"}) {
    const ImRect* r = h.ui.rect_of(name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetWidth(), 147.0f);
    EXPECT_EQ(r->GetHeight(), 23.0f);
  }
  EXPECT_EQ(h.ui.rect_of("fx_tab:Master Bus")->Min.x - h.ui.rect_of("fx_tab:Track FX")->Max.x,
            2.0f);
}

// The empty state in each language, matched against the translated titles.
TEST(FxPanel, NoTrackShowsTheEmptyStateAndTheMasterTabStillWorks) {
  const std::string_view titles[] = {"Chưa chọn track", "No track selected", "トラック未選択",
                                     "未选择轨道", "선택된 트랙 없음"};
  FxPanelHarness h;
  for (std::size_t i = 0; i < std::size(kAll); ++i) {
    // Clearing the rect log keeps rects recorded under the previous language from satisfying the
    // lookups.
    h.ui.toolkit().rect_log->rects.clear();
    h.language = kAll[i];
    h.frame();
    EXPECT_EQ(toolkit::tr(kAll[i], kNoTrackTitle), titles[i]);
    const ImRect* title = h.ui.rect_of("rack/no track");
    ASSERT_NE(title, nullptr);
    // The title rect is exactly the label's width at size 12.5, and the hint starts at least 4
    // points to its right.
    EXPECT_FLOAT_EQ(title->GetWidth(), toolkit::label_size({12.5f}, titles[i]).x);
    const ImRect* hint = h.ui.rect_of("rack/no track hint");
    ASSERT_NE(hint, nullptr);
    EXPECT_GE(hint->Min.x, title->Max.x + 4.0f);
    // Nothing to edit, no card drawn, no request.
    EXPECT_EQ(h.ui.rect_of("Parametric EQ/title"), nullptr);
    EXPECT_TRUE(h.take_codes().empty());
  }
  // Without a track, clicking the tabs still flips master_tab both ways.
  h.click("fx_tab:Master Bus");
  EXPECT_TRUE(h.master_tab);
  h.click("fx_tab:Track FX");
  EXPECT_FALSE(h.master_tab);
}

// The dot region is the 6 by 6 square 6 to 12 points in from the tab's right edge, centred
// vertically. It is checked in the draw data of the click's last frame with no extra frame drawn.
TEST(FxPanel, SwitchingAnEffectOnLightsTheDotInTheSameFrame) {
  FxPanelHarness h;
  h.project.tracks = {make_track(1, "A")};
  h.project.tracks[0].fx.au_plugins = {slot(10, false), slot(11, false)};
  h.frame();
  const ImRect tab = *h.ui.rect_of("fx_tab:Track FX");
  const ImRect dot(ImVec2(tab.Max.x - 12.0f, tab.GetCenter().y - 3.0f),
                   ImVec2(tab.Max.x - 6.0f, tab.GetCenter().y + 3.0f));
  const ImU32 accent = toolkit::to_imu32(h.palette.accent);
  EXPECT_FALSE(colours_in(h.ui.draw_data(), dot).contains(accent));
  h.click("Stereo Reverb/switch");  // the release frame is the last
  EXPECT_TRUE(h.project.tracks[0].fx.reverb.enabled);
  EXPECT_TRUE(colours_in(h.ui.draw_data(), dot).contains(accent));
}

TEST(FxPanel, NoiseReductionBodyShowsTheHintOrThePlot) {
  FxPanelHarness h;
  for (const bool with_profile : {false, true}) {
    h.ui.toolkit().rect_log->rects.clear();
    h.project.tracks = {make_track(1, "A")};
    // Opens the Noise Reduction card so its body is drawn.
    section_flag(h.sections, FxSection::NoiseReduction) = true;
    if (with_profile) {
      h.project.noise_profile = std::make_shared<const dsp::NoiseProfile>(
          dsp::NoiseProfile{1024, 48000, std::vector<float>(513, 0.01f)});
    }
    h.frame();
    // Without a profile the card shows its hint; with one it shows the plot, 40 points high.
    EXPECT_EQ(h.ui.rect_of("Noise Reduction/hint") != nullptr, !with_profile);
    const ImRect* plot = h.ui.rect_of("noise_profile_plot:");
    EXPECT_EQ(plot != nullptr, with_profile);
    if (plot != nullptr) {
      EXPECT_EQ(plot->GetHeight(), 40.0f);
    }
  }
}

// ---- the change rule ---------------------------------------------------------

TEST(FxPanelChangeRule, OneRevisionPerFrameWhateverWasEdited) {
  // Counts revisions per frame of edits.
  FxPanelHarness h;
  h.project.tracks = {make_track(1, "A")};
  const std::uint64_t rev = h.project.revision;
  // One switch, two records, one revision.
  h.click("Gate & De-Esser/switch");
  EXPECT_TRUE(h.project.tracks[0].fx.gate.enabled);
  EXPECT_TRUE(h.project.tracks[0].fx.deesser.enabled);
  EXPECT_EQ(h.project.revision, rev + 1);
  EXPECT_TRUE(h.project.modified);
  // A click in each of three frames: three revisions.
  h.click("Gate & De-Esser/switch");
  h.click("Gate & De-Esser/switch");
  h.click("Gate & De-Esser/switch");
  // Three more clicks, each in its own frames, raise three more revisions, and the fourth toggle
  // overall leaves the gate off.
  EXPECT_EQ(h.project.revision, rev + 4);
  EXPECT_FALSE(h.project.tracks[0].fx.gate.enabled);
  // Nothing was undoable.
  EXPECT_TRUE(h.project.undo_stack.empty());
}

// Opening and closing a card and switching tabs change only view state: no revision, no modified
// flag, no request.
TEST(FxPanelChangeRule, ViewChangesRaiseNothing) {
  FxPanelHarness h;
  h.project.tracks = {make_track(1, "A")};
  const std::uint64_t rev = h.project.revision;
  h.click("Compressor/title");  // opens
  EXPECT_TRUE(section_flag(h.sections, FxSection::Compressor));
  h.click("Compressor/title");  // closes
  EXPECT_FALSE(section_flag(h.sections, FxSection::Compressor));
  h.click("fx_tab:Master Bus");
  h.click("fx_tab:Track FX");
  EXPECT_EQ(h.project.revision, rev);
  EXPECT_FALSE(h.project.modified);
  EXPECT_TRUE(h.take_codes().empty());

  // A spectrogram setting is the App's: request 13, no revision.
  h.click("Spectrogram/title");
  h.take_codes();
  h.click("Spectrogram/Log Hz");
  // The click leaves log_frequency off and asks for request 13, yet the project stays at the same
  // revision and unmodified.
  EXPECT_FALSE(h.spectrogram.log_frequency);
  EXPECT_EQ(h.take_codes(), (std::vector<std::uint8_t>{13}));
  h.click("Spectrogram/2048");
  EXPECT_EQ(h.spectrogram.fft_size, 2048u);
  EXPECT_EQ(h.take_codes(), (std::vector<std::uint8_t>{13}));
  EXPECT_EQ(h.project.revision, rev);
  EXPECT_FALSE(h.project.modified);
}

// A 260-high window makes the cards overflow, so the mouse over the area can scroll them.
TEST(FxPanel, OneScrollAreaForEveryTrackAndBothTabs) {
  FxPanelHarness h(ImVec2(330.0f, 260.0f));
  h.project.tracks = {make_track(1, "A"), make_track(2, "B")};
  h.ui.move_mouse(ImVec2(160.0f, 200.0f));  // over the scroll area
  h.frame();
  const float top = h.rect("Stereo Reverb/title")->Min.y;
  // One wheel notch down; two frames are drawn before reading, and the title must then sit exactly
  // kWheelPointsPerNotch higher.
  h.ui.scroll(-1.0f);  // one notch down
  h.frame();
  h.frame();
  const float scrolled = h.ui.rect_of("Stereo Reverb/title")->Min.y;
  EXPECT_FLOAT_EQ(top - scrolled, toolkit::kWheelPointsPerNotch);
  // Another track keeps the position.
  h.selected = 2;
  // Selecting the other track keeps the scroll position.
  h.frame();
  h.frame();
  EXPECT_FLOAT_EQ(h.ui.rect_of("Stereo Reverb/title")->Min.y, scrolled);
  // Both tabs draw into the one scroll child.
  h.click("fx_tab:Master Bus");
  h.click("fx_tab:Track FX");
  // After showing both tabs only one window's name contains "fx_panel_scroll".
  int children = 0;
  for (ImGuiWindow* w : h.ui.context()->Windows) {
    children += std::string_view(w->Name).find("fx_panel_scroll") != std::string_view::npos;
  }
  EXPECT_EQ(children, 1);
}

// The browser request targets the shown track: the first track, id 4, with nothing selected, then
// id 6 once it is selected. on_track is 1 here.
TEST(FxPanel, AddAudioUnitOpensTheBrowserForTheShownTrack) {
  FxPanelHarness h;
  h.project.tracks = {make_track(4, "A"), make_track(6, "B")};
  h.click("rack/Add Audio Unit");
  ASSERT_FALSE(h.actions.empty());
  const FxPanelAction& a = h.actions.back();
  EXPECT_EQ(a.code, static_cast<std::uint8_t>(FxPanelCode::OpenPluginBrowser));
  EXPECT_EQ(a.on_track, 1u);
  EXPECT_EQ(a.target_id, 4u);
  h.selected = 6;
  h.click("rack/Add Audio Unit");
  EXPECT_EQ(h.actions.back().target_id, 6u);
}

}  // namespace
}  // namespace vorlane::ui::fx::testing
