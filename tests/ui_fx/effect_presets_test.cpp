// The one-click settings: every table written as whole records, the Bypass
// buttons that keep the plug-in slots, "Vocal Chain" opening its three cards,
// the master row, the texts that follow the language, and the rack header's
// name area and colour bar.

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "fx_harness.hpp"
#include "ui/fx/effect_presets.hpp"
#include "ui/fx/slot_headers.hpp"
#include "ui/fx/track_editors.hpp"

namespace vorlane::ui::fx::testing {
namespace {

using toolkit::Language;

// Sets the state revision to the id, so slots built here with the same arguments compare equal;
// tests rebuild the expected slots with only `enabled` changed and compare whole configs.
dsp::AuPluginSlot slot(std::uint64_t id, bool enabled, std::string state) {
  dsp::AuPluginSlot s;
  s.id = id;
  s.name = "Plug";
  s.enabled = enabled;
  s.state_plist_b64 = std::move(state);
  s.state_revision = id;
  return s;
}

/// A track whose every effect is on and away from its defaults.
dsp::TrackFxConfig busy_fx() {
  // Each effect is on and off its defaults, so a preset or Bypass that leaves any field untouched
  // shows up in a whole-record comparison.
  dsp::TrackFxConfig fx;
  fx.noise_reduction = {true, 30.0f, 4.0f, 5};
  fx.gate = {true, -20.0f, -10.0f, 1.0f, 10.0f, 50.0f};
  fx.eq = {true, 100.0f, 200.0f, 5.0f, 900.0f, -5.0f, 2.0f, 9000.0f, 5.0f, 9000.0f};
  fx.deesser = {true, 5000.0f, -30.0f, 4.0f};
  fx.compressor = {true, -30.0f, 8.0f, 2.0f, 300.0f, 1.0f, 5.0f};
  fx.delay = {true, 100.0f, 0.5f, 0.5f, false, 2000.0f};
  fx.reverb = {true, 0.2f, 0.2f, 5.0f, 0.2f, 0.5f};
  // One slot on and one off: Bypass must switch the first off while keeping both slots and their
  // state text.
  fx.au_plugins = {slot(1, true, "AAA="), slot(2, false, "BBB=")};
  return fx;
}

/// The rack of one busy track, every card closed.
struct RackFixture {
  RackFixture() : h(std::make_unique<FxPanelHarness>()) {
    h->project.tracks = {make_track(1, "Voice")};
    h->project.tracks[0].fx = busy_fx();
    // Closing every card before the first frame means only the cards a test opens draw rows that
    // can be clicked.
    h->sections.fill(false);
    h->frame();
  }
  dsp::TrackFxConfig& fx() { return h->project.tracks[0].fx; }
  std::unique_ptr<FxPanelHarness> h;
};

TEST(CardPresets, EachWritesItsRowAndSwitchesOnlyItsEffectOn) {
  struct Case {
    FxSection section;
    std::string card;
    std::string name;
    std::function<void(dsp::TrackFxConfig&)> expect;
  };
  // One case per preset row across the three tables; each case's expectation is the busy track
  // with just that effect's record replaced by the preset's.
  std::vector<Case> cases;
  for (const EqPreset& p : kEqPresets) {
    cases.push_back({FxSection::Eq, "Parametric EQ", std::string(p.name),
                     [p](dsp::TrackFxConfig& fx) { fx.eq = p.eq; }});
  }
  for (const CompressorPreset& p : kCompressorPresets) {
    cases.push_back({FxSection::Compressor, "Compressor", std::string(p.name),
                     [p](dsp::TrackFxConfig& fx) { fx.compressor = p.compressor; }});
  }
  for (const ReverbPreset& p : kReverbPresets) {
    cases.push_back({FxSection::Reverb, "Stereo Reverb", std::string(p.name),
                     [p](dsp::TrackFxConfig& fx) { fx.reverb = p.reverb; }});
  }
  // Three tables give eight rows in all; a row added or removed fails here before any click.
  ASSERT_EQ(cases.size(), 8u);
  EXPECT_EQ(kEqPresets[0].eq, (dsp::ParametricEqConfig{true, 85.0f, 150.0f, -2.0f, 3200.0f, 3.5f,
                                                       1.2f, 9000.0f, 2.0f, 18500.0f}));
  EXPECT_EQ(kCompressorPresets[1].compressor,
            (dsp::CompressorConfig{true, -10.0f, 12.0f, 1.5f, 60.0f, 2.0f, 3.0f}));
  EXPECT_EQ(kReverbPresets[2].reverb, (dsp::ReverbConfig{true, 0.84f, 0.52f, 32.0f, 1.0f, 0.30f}));
  for (const Case& c : cases) {
    RackFixture f;
    // These three effects start off, so the comparison shows whether the clicked preset's record
    // switches its effect on, while every other effect must keep its busy values.
    f.fx().eq.enabled = false;
    f.fx().compressor.enabled = false;
    f.fx().reverb.enabled = false;
    // Opens only the card whose row is clicked, since closed cards draw no rows.
    section_flag(f.h->sections, c.section) = true;
    dsp::TrackFxConfig want = f.fx();
    c.expect(want);
    // A click must bump the project revision exactly once.
    const std::uint64_t rev = f.h->project.revision;
    f.h->click(c.card + "/" + c.name);
    EXPECT_EQ(f.fx(), want) << c.name;
    EXPECT_EQ(f.h->project.revision, rev + 1) << c.name;
  }
}

TEST(RackHeader, BypassKeepsTheSlotsSwitchedOff) {
  RackFixture f;
  const std::uint64_t rev = f.h->project.revision;
  f.h->click("rack/Bypass");
  // The busy track had ping-pong off and 5 smoothing bins; after Bypass they read true and 2, so
  // Bypass restores a new track's defaults rather than zeroing fields.
  dsp::TrackFxConfig want;  // a new track's settings: every effect off
  want.au_plugins = {slot(1, false, "AAA="), slot(2, false, "BBB=")};
  EXPECT_EQ(f.fx(), want);
  EXPECT_TRUE(f.fx().delay.ping_pong);
  EXPECT_EQ(f.fx().noise_reduction.freq_smoothing_bins, 2u);
  // Bypass also closes every card.
  EXPECT_EQ(f.h->sections, FxPanelSections{});
  // A second Bypass leaves the same config but still counts as a change, so the revision rises by
  // two in all.
  f.h->click("rack/Bypass");
  EXPECT_EQ(f.fx(), want);
  EXPECT_EQ(f.h->project.revision, rev + 2);
}

TEST(RackHeader, VocalChainOpensItsThreeCards) {
  RackFixture f;
  // The spectrogram card starts open and must still be open afterwards: Vocal Chain opens its
  // cards without closing others.
  section_flag(f.h->sections, FxSection::Spectrogram) = true;
  // Noise reduction stays off in `want`: Vocal Chain replaces only the gate, EQ, de-esser and
  // compressor records and leaves the rest, plug-ins included, as found.
  f.fx().noise_reduction.enabled = false;
  dsp::TrackFxConfig want = f.fx();
  want.gate = {true, -42.0f, -36.0f, 4.0f, 95.0f, 160.0f};
  want.eq = {true, 85.0f, 150.0f, -1.5f, 3200.0f, 3.0f, 1.2f, 9500.0f, 1.5f, 18500.0f};
  want.deesser = {true, 6500.0f, -24.0f, 8.0f};
  want.compressor = {true, -21.0f, 3.5f, 8.0f, 110.0f, 6.0f, 3.5f};
  f.h->click("rack/Vocal Chain");
  EXPECT_EQ(f.fx(), want);
  FxPanelSections open{};
  for (FxSection s :
       {FxSection::Eq, FxSection::Compressor, FxSection::GateDeEsser, FxSection::Spectrogram}) {
    section_flag(open, s) = true;
  }
  EXPECT_EQ(f.h->sections, open);
}

TEST(MasterPresets, BypassKeepsMonoAndPresetsSwitchTheChainOn) {
  dsp::MasterBusConfig m;
  m.mono_monitor = true;
  m.eq.enabled = true;
  m.eq.mid_gain_db = 4.0f;
  m.limiter = {true, 5.0f, -3.0f, 200.0f, false};
  m.au_plugins = {slot(3, true, "CCC=")};
  // Master Bypass resets everything to defaults except mono monitoring, and keeps the plug-in
  // slots, switched off.
  apply_master_bypass(m);
  dsp::MasterBusConfig want;
  want.mono_monitor = true;
  want.au_plugins = {slot(3, false, "CCC=")};
  EXPECT_EQ(m, want);

  for (const MasterPreset& p : kMasterPresets) {
    // Each preset starts from the bypassed bus, so it must switch EQ, compressor and limiter on by
    // itself.
    dsp::MasterBusConfig before = want;
    apply_master_preset(before, p);
    EXPECT_TRUE(before.eq.enabled && before.compressor.enabled && before.limiter.enabled);
    EXPECT_EQ(before.au_plugins, want.au_plugins);
    EXPECT_TRUE(before.mono_monitor);
  }
  EXPECT_EQ(kMasterPresets[1].limiter,
            (dsp::TruePeakLimiterConfig{true, 2.0f, -1.0f, 80.0f, true}));
}

TEST(MasterPresets, PodcastAndStreamOpenTheLimiterCard) {
  for (const char* name : {"Podcast", "Stream"}) {
    // A bare UI that draws only the master preset row; `body` clears `changed` each frame and the
    // click replays it.
    toolkit::HeadlessUi ui(ImVec2(330.0f, 200.0f));
    const toolkit::ThemePalette palette = toolkit::theme_palette(true);
    dsp::MasterBusConfig m;
    bool changed = false;
    bool limiter_open = false;
    const auto body = [&](toolkit::FrameInput&) {
      changed = false;
      show_master_bus_presets(palette, Language::En, m, changed, limiter_open);
    };
    ui.frame(body);
    const ImRect* r = ui.rect_of(std::string("Master Bus/") + name);
    ASSERT_NE(r, nullptr) << name;
    ui.click(r->GetCenter(), body);
    EXPECT_TRUE(limiter_open) << name;
    EXPECT_TRUE(m.limiter.enabled) << name;
  }
}

TEST(PresetTexts, OnlyBypassAndVocalChainFollowTheLanguage) {
  const Language all[] = {Language::Vi, Language::En, Language::Ja, Language::Zh, Language::Ko};
  for (const toolkit::LocalText* t : {&kTrackBypassLabel, &kMasterBypassLabel, &kVocalChainLabel}) {
    std::set<std::string_view> seen;
    for (const Language l : all) {
      seen.insert(toolkit::tr(l, *t));
    }
    // Five distinct texts for five languages means no language falls back to another's.
    EXPECT_EQ(seen.size(), 5u) << toolkit::tr(Language::En, *t);
  }
  EXPECT_EQ(toolkit::tr(Language::Vi, kTrackBypassLabel), "Tắt FX");
  EXPECT_EQ(toolkit::tr(Language::Vi, kMasterBypassLabel), "Tắt hết");
  EXPECT_EQ(toolkit::tr(Language::Ko, kVocalChainLabel), "보컬 프리셋");
  // The preset rows draw the same names in Japanese.
  RackFixture f;
  f.h->language = Language::Ja;
  section_flag(f.h->sections, FxSection::Eq) = true;
  f.h->frame();
  // The EQ rows keep their English names while the two rack buttons draw their Japanese labels.
  for (const char* name : {"Parametric EQ/Voice", "Parametric EQ/Warm", "Parametric EQ/Air",
                           "rack/全オフ", "rack/ボーカル"}) {
    EXPECT_NE(f.h->rect(name), nullptr) << name;
  }
}

TEST(RackHeader, NameAreaAndColourBar) {
  // A 310 width leaves 168 for the name; narrower widths, down to 0, floor at 50.
  EXPECT_EQ(rack_name_width(310.0f), 168.0f);
  EXPECT_EQ(rack_name_width(150.0f), 50.0f);
  EXPECT_EQ(rack_name_width(0.0f), 50.0f);
  // The light theme darkens the bar like the lanes.
  RackFixture f;
  f.h->project.tracks[0].color = {200, 100, 50};
  f.h->frame();
  const ImRect* bar = f.h->rect("rack/colour");
  ASSERT_NE(bar, nullptr);
  EXPECT_NEAR(bar->GetWidth(), 3.5f, 0.01f);
  EXPECT_NEAR(bar->GetHeight(), 18.0f, 0.01f);
  // The light theme scales each channel by 0.72: 200, 100 and 50 become 144, 72 and 36.
  EXPECT_TRUE(colours_in(f.h->ui.draw_data(), *bar).contains(IM_COL32(144, 72, 36, 255)));
}

}  // namespace
}  // namespace vorlane::ui::fx::testing
