// The track rack's editors: the knob table, the value texts, SMOOTH's whole
// count, the gate and de-esser sub-headers, the noise-reduction action row,
// and knobs that sense only inside their own column.

#include <gtest/gtest.h>

#include <memory>

#include "fx_harness.hpp"
#include "ui/fx/slot_headers.hpp"
#include "ui/fx/track_editors.hpp"
#include "ui/fx/track_rack.hpp"

namespace vorlane::ui::fx::testing {
namespace {

using toolkit::Language;

// Each config starts from values that differ from the defaults (1.0 everywhere, a 90 Hz high-pass,
// +3 dB low, a 9000 Hz low-pass), so a write_default_* or write_flat_eq that skipped a field would
// leave a value that no longer matches the knob table's default_value.
TEST(KnobTable, DefaultsAreTheResetValues) {
  const auto def = [](TrackKnob k) { return track_knob(k).default_value; };
  dsp::NoiseGateConfig gate{.threshold_db = 1.0f, .range_db = 1.0f, .hold_ms = 1.0f};
  write_default_gate(gate);
  EXPECT_EQ(def(TrackKnob::GateThreshold), gate.threshold_db);
  EXPECT_EQ(def(TrackKnob::GateRange), gate.range_db);
  EXPECT_EQ(def(TrackKnob::GateHold), gate.hold_ms);
  dsp::DeEsserConfig deesser{.freq_hz = 1.0f, .threshold_db = 1.0f, .max_reduction_db = 1.0f};
  write_default_deesser(deesser);
  EXPECT_EQ(def(TrackKnob::DeEssFreq), deesser.freq_hz);
  EXPECT_EQ(def(TrackKnob::DeEssThreshold), deesser.threshold_db);
  EXPECT_EQ(def(TrackKnob::DeEssMaxReduction), deesser.max_reduction_db);
  dsp::CompressorConfig comp{.threshold_db = 1.0f, .ratio = 1.0f};
  write_default_compressor(comp);
  EXPECT_EQ(def(TrackKnob::CompThreshold), comp.threshold_db);
  EXPECT_EQ(def(TrackKnob::CompRatio), comp.ratio);
  EXPECT_EQ(def(TrackKnob::CompMakeup), comp.makeup_gain_db);
  EXPECT_EQ(def(TrackKnob::CompAttack), comp.attack_ms);
  EXPECT_EQ(def(TrackKnob::CompRelease), comp.release_ms);
  EXPECT_EQ(def(TrackKnob::CompKnee), comp.knee_db);
  dsp::ParametricEqConfig eq{.high_pass_hz = 90.0f, .low_gain_db = 3.0f, .low_pass_hz = 9000.0f};
  write_flat_eq(eq);
  EXPECT_EQ(def(TrackKnob::EqHighPass), eq.high_pass_hz);
  EXPECT_EQ(def(TrackKnob::EqLow), eq.low_gain_db);
  EXPECT_EQ(def(TrackKnob::EqMid), eq.mid_gain_db);
  EXPECT_EQ(def(TrackKnob::EqHigh), eq.high_gain_db);
  EXPECT_EQ(def(TrackKnob::EqLowPass), eq.low_pass_hz);
  // Each knob's default lies on its own scale.
  for (const KnobRowSpec& k : kTrackKnobs) {
    EXPECT_LE(k.min, k.default_value) << k.caption;
    EXPECT_GE(k.max, k.default_value) << k.caption;
  }
}

TEST(KnobTable, ValueTexts) {
  struct Case {
    TrackKnob knob;
    float value;
    const char* text;
  };
  const Case cases[] = {
      {TrackKnob::EqHighPass, 21.0f, "OFF"},         {TrackKnob::EqHighPass, 22.0f, "22"},
      {TrackKnob::EqHighPass, 21.8f, "22"},          {TrackKnob::EqLowPass, 19900.0f, "OFF"},
      {TrackKnob::EqLowPass, 19800.0f, "19.8k"},     {TrackKnob::EqLowPass, 2000.0f, "2.0k"},
      {TrackKnob::DelayTone, 800.0f, "800"},         {TrackKnob::DelayTone, 6500.0f, "6.5k"},
      {TrackKnob::DeEssFreq, 3500.0f, "3.5k"},       {TrackKnob::EqLow, 0.0f, "+0.0dB"},
      {TrackKnob::CompMakeup, -6.0f, "-6.0dB"},      {TrackKnob::DelayFeedback, 0.35f, "35%"},
      {TrackKnob::DelayMix, 1.0f, "100%"},           {TrackKnob::DeEssMaxReduction, 9.0f, "-9dB"},
      {TrackKnob::NrReduce, 12.0f, "-12dB"},         {TrackKnob::NrSensitivity, 2.0f, "2.00x"},
      {TrackKnob::CompRatio, 4.0f, "4.0:1"},         {TrackKnob::NrSmooth, 2.0f, "2 bin"},
      {TrackKnob::CompAttack, 10.0f, "10.0ms"},      {TrackKnob::GateThreshold, -42.0f, "-42dB"},
      {TrackKnob::CompThreshold, -18.0f, "-18.0dB"},
  };
  // The value is streamed on failure so the failing row of the table can be told apart.
  for (const Case& c : cases) {
    EXPECT_EQ(knob_value_text(track_knob(c.knob).text, c.value), c.text) << c.value;
  }
}

/// The rack of one track with only the card of `section` open.
struct RackFixture {
  // Every card is closed before the one asked for is opened, and one frame is drawn so the named
  // rects exist before a test looks them up.
  explicit RackFixture(FxSection section, float width = 330.0f)
      : h(std::make_unique<FxPanelHarness>(ImVec2(width, 1400.0f))) {
    h->project.tracks = {make_track(1, "Voice")};
    h->sections.fill(false);
    section_flag(h->sections, section) = true;
    h->frame();
  }
  dsp::TrackFxConfig& fx() { return h->project.tracks[0].fx; }
  // A missing name records a failure and yields (0, 0) instead of dereferencing null, so the test
  // goes on to its own checks.
  ImVec2 centre(const std::string& name) {
    const ImRect* r = h->rect(name);
    EXPECT_NE(r, nullptr) << name;
    return r != nullptr ? r->GetCenter() : ImVec2();
  }
  // The whole drag happens in one frame, the last argument to drag.
  void drag_up(const std::string& name, float points) {
    const ImVec2 c = centre(name);
    h->drag(c, ImVec2(c.x, c.y - points), 1);
  }
  std::unique_ptr<FxPanelHarness> h;
};

// A fresh fixture per case keeps one drag from adding to the next: 10 points up stores 2 bins, 20
// points stores 3; then a double click on the centre brings a count of 5 back to 2.
TEST(KnobRows, SmoothStoresTheRoundedCount) {
  struct Case {
    float up;  ///< points dragged up in one frame
    std::uint64_t want;
  };
  for (const Case c : {Case{10.0f, 2}, Case{20.0f, 3}}) {
    RackFixture f(FxSection::NoiseReduction);
    f.drag_up("knob:SMOOTH", c.up);
    EXPECT_EQ(f.fx().noise_reduction.freq_smoothing_bins, c.want) << c.up;
  }
  RackFixture f(FxSection::NoiseReduction);
  f.fx().noise_reduction.freq_smoothing_bins = 5;
  const ImVec2 c = f.centre("knob:SMOOTH");
  f.h->click_at(c);
  f.h->click_at(c);
  EXPECT_EQ(f.fx().noise_reduction.freq_smoothing_bins, 2u);
}

// Five frames of dragging must raise the revision by exactly five, one per frame rather than one
// per gesture or per pointer event.
TEST(KnobRows, AKnobDragRaisesTheRevisionOncePerFrame) {
  RackFixture f(FxSection::Compressor);
  const std::uint64_t rev = f.h->project.revision;
  const ImVec2 c = f.centre("knob:MAKEUP");
  f.h->drag(c, ImVec2(c.x, c.y - 50.0f), 5);
  EXPECT_EQ(f.h->project.revision, rev + 5);
  EXPECT_GT(f.fx().compressor.makeup_gain_db, 0.0f);
}

// The rects must not overlap, and a drag that starts 2 points inside DAMP's left edge must move
// damping while room_size keeps its value.
TEST(KnobRows, AKnobSensesOnlyInsideItsColumn) {
  // At the default panel width five columns are narrower than a knob.
  RackFixture f(FxSection::Reverb, 310.0f);
  const ImRect* size = f.h->rect("knob:SIZE");
  const ImRect* damp = f.h->rect("knob:DAMP");
  ASSERT_NE(size, nullptr);
  ASSERT_NE(damp, nullptr);
  EXPECT_LE(size->Max.x, damp->Min.x);
  const dsp::ReverbConfig before = f.fx().reverb;
  // 2 points inside DAMP's left edge.
  const ImVec2 at(damp->Min.x + 2.0f, damp->GetCenter().y);
  f.h->drag(at, ImVec2(at.x, at.y - 30.0f), 1);
  EXPECT_EQ(f.fx().reverb.room_size, before.room_size);
  EXPECT_NE(f.fx().reverb.damping, before.damping);
}

// The delay starts disabled; 30 points up must still raise delay_ms above 320 without switching
// the effect on.
TEST(KnobRows, KnobsOfAnEffectThatIsOffStillEdit) {
  RackFixture f(FxSection::Delay);
  ASSERT_FALSE(f.fx().delay.enabled);
  f.drag_up("knob:TIME", 30.0f);
  EXPECT_GT(f.fx().delay.delay_ms, 320.0f);
  EXPECT_FALSE(f.fx().delay.enabled);
}

// The gate starts on and the de-esser off, so the two Default clicks show that resetting values
// keeps whichever enabled state each had; only the switch click changes it.
TEST(SubHeaders, DefaultResetsKeepTheSwitch) {
  RackFixture f(FxSection::GateDeEsser);
  f.fx().gate = {true, -60.0f, -10.0f, 1.0f, 10.0f, 500.0f};
  f.fx().deesser = {false, 4000.0f, -40.0f, 20.0f};
  f.h->click("Noise Gate/Default");
  EXPECT_EQ(f.fx().gate, (dsp::NoiseGateConfig{true, -42.0f, -36.0f, 4.0f, 90.0f, 160.0f}));
  f.h->click("De-Esser (LR4)/Default");
  EXPECT_EQ(f.fx().deesser, (dsp::DeEsserConfig{false, 6500.0f, -24.0f, 9.0f}));
  f.h->click("De-Esser (LR4)/switch");
  EXPECT_TRUE(f.fx().deesser.enabled);
  EXPECT_TRUE(f.fx().gate.enabled);
}

// Without a noise profile Apply emits no request code, while Capture emits code 0.
TEST(NoiseActions, ApplyNeedsAProfile) {
  RackFixture f(FxSection::NoiseReduction);
  f.h->take_codes();
  f.h->click("Noise Reduction/Apply");
  EXPECT_TRUE(f.h->take_codes().empty());
  // Drawn faded: its label is not at full opacity.
  const ImRect* apply = f.h->rect("Noise Reduction/Apply");
  ASSERT_NE(apply, nullptr);
  // Shifting by IM_COL32_A_SHIFT leaves the alpha byte, and each colour drawn in Apply's rect must
  // be below full opacity.
  for (const ImU32 c : colours_in(f.h->ui.draw_data(), *apply)) {
    EXPECT_LT(c >> IM_COL32_A_SHIFT, 255u);
  }
  f.h->click("Noise Reduction/Capture");
  EXPECT_EQ(f.h->take_codes(), std::vector<std::uint8_t>{0});

  // 1025 bins is 2048 / 2 + 1, the count of bins a real FFT of size 2048 gives.
  auto profile = std::make_shared<dsp::NoiseProfile>();
  profile->fft_size = 2048;
  profile->bin_floor.assign(1025, 0.1f);
  f.h->project.noise_profile = profile;
  f.h->frame();  // the plot above the row moves it down
  f.h->click("Noise Reduction/Apply");
  // With a profile present, the same click now emits code 1.
  EXPECT_EQ(f.h->take_codes(), std::vector<std::uint8_t>{1});
}

// Five languages inserted into sets that end with five entries each means no two languages share a
// capture text or an apply text.
TEST(NoiseActions, TextsFollowTheLanguage) {
  const Language all[] = {Language::Vi, Language::En, Language::Ja, Language::Zh, Language::Ko};
  std::set<std::string_view> capture;
  std::set<std::string_view> apply;
  for (const Language l : all) {
    capture.insert(toolkit::tr(l, kCaptureProfileLabel));
    apply.insert(toolkit::tr(l, kApplyNoiseReductionLabel));
  }
  EXPECT_EQ(capture.size(), 5u);
  EXPECT_EQ(apply.size(), 5u);
  EXPECT_EQ(toolkit::tr(Language::En, kCaptureProfileLabel), "1. Capture Noise Profile");
  EXPECT_EQ(toolkit::tr(Language::Ja, kApplyNoiseReductionLabel), "適用");
}

}  // namespace
}  // namespace vorlane::ui::fx::testing
