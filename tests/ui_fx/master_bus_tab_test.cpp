// The Master Bus tab: the phase-correlation bar, the master knob table, and
// the tab over real ImGui frames (card order, switches, the mono button,
// the meter reset and the change rule).

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "fx_harness.hpp"
#include "ui/fx/eq_response_graph.hpp"
#include "ui/fx/master_bus_tab.hpp"
#include "ui/fx/master_editors.hpp"
#include "ui/fx/master_meters.hpp"
#include "ui/fx/slot_headers.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/widgets/knob.hpp"

namespace vorlane::ui::fx::testing {
namespace {

using toolkit::Language;
using toolkit::PaintKind;

// Vietnamese first, matching index 0 of the translated text tables.
constexpr Language kAll[] = {Language::Vi, Language::En, Language::Ja, Language::Zh, Language::Ko};
// The limiter card's title, used to build its control names.
constexpr std::string_view kLimiter = "True-Peak Limiter (4×)";

// ---- phase bar ----------------------------------------------------------------------

TEST(PhaseCorrelationBar, FillTextAndColours) {
  // The row is 300 wide from x = 10. The track runs from 10 + 41 = 51 to 310 - 45 = 265, so its
  // half length h is 107 and its midpoint m is 158. A correlation of -0.03 fills from about 154.79
  // to 158.
  const toolkit::ThemePalette p = toolkit::theme_palette(true);
  const ImRect rect(ImVec2(10, 0), ImVec2(310, kPhaseBarHeight));
  const float h = (300.0f - 86.0f) / 2.0f;
  const float m = 10.0f + 41.0f + h;
  struct Case {
    float r;
    std::string text;
    bool filled;
    float from, to;  // the fill's x extent
    toolkit::Color32 fill, text_colour;
  };
  // Values are clamped to ±1, so 1.7 fills the whole right half and reads "+1.00". Small negatives
  // that round to zero read "+0.00". -0.03 is filled in the warning colour; -0.06 is filled in
  // danger and its text turns danger too.
  const Case cases[] = {
      {0.0f, "+0.00", false, 0, 0, {}, p.text},
      {0.005f, "+0.00", false, 0, 0, {}, p.text},
      {-0.004f, "+0.00", false, 0, 0, {}, p.text},  // never "-0.00"
      {-0.03f, "-0.03", true, m - 0.03f * h, m, p.warning, p.text},
      {-0.06f, "-0.06", true, m - 0.06f * h, m, p.danger, p.danger},
      {0.15f, "+0.15", true, m, m + 0.15f * h, p.success, p.text},
      {1.7f, "+1.00", true, m, m + h, p.success, p.text},
      {-3.0f, "-1.00", true, m - h, m, p.danger, p.danger},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    toolkit::RecordingPainter rec;
    paint_phase_correlation_bar(rec, p, rect, c.r);
    const auto fills = rec.of_kind(PaintKind::RectFilled);
    // The row, the track, and the fill only beyond ±0.01.
    ASSERT_EQ(fills.size(), c.filled ? 3u : 2u);
    // fills[0] is the row and fills[1] the track, which spans 51 to 265 whatever the value.
    EXPECT_FLOAT_EQ(fills[1]->points[0].x, 10.0f + 41.0f);
    EXPECT_FLOAT_EQ(fills[1]->points[1].x, 310.0f - 45.0f);
    if (c.filled) {
      EXPECT_NEAR(fills[2]->points[0].x, c.from, 1e-3f);
      EXPECT_NEAR(fills[2]->points[1].x, c.to, 1e-3f);
      EXPECT_EQ(fills[2]->color, c.fill);
    }
    const toolkit::PaintCall* text = rec.find_text(c.text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->color, c.text_colour);
    // The centre tick sits on the midpoint.
    ASSERT_EQ(rec.of_kind(PaintKind::Line).size(), 1u);
    EXPECT_FLOAT_EQ(rec.of_kind(PaintKind::Line)[0]->points[0].x, m);
  }
  // The track keeps a half length of 10 however narrow the row.
  toolkit::RecordingPainter narrow;
  // In a 60-wide row the half length stays 10, so a correlation of 1 ends its fill at 41 + 2 × 10
  // = 61.
  paint_phase_correlation_bar(narrow, p, ImRect(ImVec2(0, 0), ImVec2(60, 19)), 1.0f);
  EXPECT_FLOAT_EQ(narrow.of_kind(PaintKind::RectFilled)[2]->points[1].x, 41.0f + 20.0f);
  // The hover text is the same Vietnamese text in every language.
  for (const Language l : kAll) {
    // tr returns entry 0, the Vietnamese text, for every language.
    EXPECT_EQ(toolkit::tr(l, kPhaseCorrelationHover), kPhaseCorrelationHover[0]);
    EXPECT_EQ(toolkit::tr(l, kPhaseCorrelationHover2), kPhaseCorrelationHover2[0]);
  }
}

// ---- master knob table ----------------------------------------------------------------

const KnobRowSpec& master_knob(std::string_view caption) {
  // Finds a master knob spec by its caption.
  const auto it = std::ranges::find(kMasterKnobs, caption, &KnobRowSpec::caption);
  EXPECT_NE(it, kMasterKnobs.end()) << caption;
  return *it;
}

TEST(MasterKnobs, ValueTexts) {
  struct Text {
    std::string_view knob;
    float value;
    std::string text;
  };
  // HPF reads "OFF" at 21 Hz but prints 22; LPF reads "OFF" at 19900 Hz but prints "19.8k" at
  // 19800. -0.04 on LOW rounds to zero and prints "+0.0dB".
  for (const Text& t :
       {Text{"DRIVE", 0.0f, "+0.0dB"}, Text{"MAKEUP", -2.5f, "-2.5dB"},
        Text{"RATIO", 2.0f, "2.0:1"}, Text{"ATK", 25.0f, "25ms"}, Text{"CEIL", -1.0f, "-1.0dBTP"},
        Text{"HPF", 21.0f, "OFF"}, Text{"HPF", 22.0f, "22"}, Text{"LPF", 19900.0f, "OFF"},
        Text{"LPF", 19800.0f, "19.8k"}, Text{"LPF", 4000.0f, "4.0k"},
        Text{"THRESH", -14.0f, "-14.0dB"}, Text{"RELEASE", 80.0f, "80ms"},
        Text{"LOW", -0.04f, "+0.0dB"}}) {
    EXPECT_EQ(knob_value_text(master_knob(t.knob).text, t.value), t.text) << t.knob;
  }
}

// Each knob's default lies on its own scale and prints in its format; a
// bipolar arc (a gain that may cut or boost) starts at its default of no
// change; a double-click restores what the card's reset writes (but the glue
// compressor's THRESH, RATIO and ATK restore the glue settings: see below).
TEST(MasterKnobs, DefaultsOnTheirScaleAndTheResetValues) {
  // Every knob must keep min < max with its default inside the range and printable. It is bipolar
  // exactly when its range spans zero, and a bipolar knob's default is 0.
  for (const KnobRowSpec& k : kMasterKnobs) {
    SCOPED_TRACE(k.caption);
    EXPECT_LT(k.min, k.max);
    EXPECT_GE(k.default_value, k.min);
    EXPECT_LE(k.default_value, k.max);
    EXPECT_FALSE(knob_value_text(k.text, k.default_value).empty());
    EXPECT_EQ(k.bipolar, k.min < 0.0f && k.max > 0.0f);
    if (k.bipolar) {
      EXPECT_EQ(k.default_value, 0.0f);
    }
  }
  // Each config starts from non-default values so that the reset writer's effect is visible; each
  // knob default must equal the value the writer leaves.
  const auto def = [](std::string_view caption) { return master_knob(caption).default_value; };
  dsp::TruePeakLimiterConfig limiter{false, 5.0f, -3.0f, 300.0f, false};
  write_default_limiter(limiter);
  EXPECT_EQ(def("DRIVE"), limiter.input_drive_db);
  EXPECT_EQ(def("CEIL"), limiter.ceiling_dbtp);
  EXPECT_EQ(def("RELEASE"), limiter.release_ms);
  dsp::ParametricEqConfig eq{false, 90, 150, -2, 3200, 3.5f, 1.2f, 9000, 2, 9000};
  write_flat_eq(eq);
  EXPECT_EQ(def("HPF"), eq.high_pass_hz);
  EXPECT_EQ(def("LOW"), eq.low_gain_db);
  EXPECT_EQ(def("MID"), eq.mid_gain_db);
  EXPECT_EQ(def("HIGH"), eq.high_gain_db);
  EXPECT_EQ(def("LPF"), eq.low_pass_hz);
  dsp::CompressorConfig comp{.makeup_gain_db = 4.0f};
  write_default_compressor(comp);
  EXPECT_EQ(def("MAKEUP"), comp.makeup_gain_db);
}

TEST(MasterKnobs, CeilStopsBelowZero) {
  // Dragging CEIL as far up as it goes stops at -0.1 dBTP.
  const KnobRowSpec& ceil = master_knob("CEIL");
  float value = -1.0f;
  widgets::KnobSpec spec{.value = value, .min = ceil.min, .max = ceil.max};
  // A 5000-point upward drag pushes far past the range, and the value stops at the top of CEIL's
  // range, -0.1.
  widgets::knob_behaviour(spec, {.dragged = true, .delta_y = -5000.0f});
  EXPECT_FLOAT_EQ(value, -0.1f);
}

// ---- the tab over frames ----------------------------------------------------------------

class MasterTab : public ::testing::Test {
 protected:
  // Master tab shown, readings at the App's resting values, and a -96 spectrum so nothing is drawn
  // from it.
  MasterTab() {
    h.master_tab = true;
    h.readings.master_readings = {0, 0, 0, -70, -70, -70, -70, 0, 0};
    h.readings.spectrum_db.fill(-96.0f);
  }
  dsp::MasterBusConfig& master() { return h.project.master_fx; }
  FxPanelHarness h;
};

// Each named rect must start lower than the one before. Only the limiter is open at first, so
// DRIVE is drawn while the EQ's HPF and the glue's THRESH are not.
TEST_F(MasterTab, CardsInOrderWithTheLimiterOpenAtFirst) {
  h.frame();
  const char* order[] = {"Stereo Field & Loudness/title",
                         "Stereo Field & Loudness/phase",
                         "True-Peak Limiter (4×)/title",
                         "knob:DRIVE",
                         "Master EQ/title",
                         "Master Glue Comp/title",
                         "master/Add Audio Unit"};
  float y = -1.0f;
  for (const char* name : order) {
    const ImRect* r = h.ui.rect_of(name);
    ASSERT_NE(r, nullptr) << name;
    EXPECT_GT(r->Min.y, y) << name;
    y = r->Min.y;
  }
  EXPECT_EQ(h.ui.rect_of("knob:HPF"), nullptr);
  EXPECT_EQ(h.ui.rect_of("knob:THRESH"), nullptr);
  // The scope row is as high as the scope: the phase bar follows it 5
  // points below, not a whole view further down.
  const ImRect scope = *h.ui.rect_of("Stereo Field & Loudness/scope");
  const ImRect phase = *h.ui.rect_of("Stereo Field & Loudness/phase");
  EXPECT_GE(scope.GetWidth(), 96.0f);
  EXPECT_LE(scope.GetWidth(), 122.0f);
  // The phase bar sits 5 points below the scope plus ImGui's item spacing, within half a point.
  EXPECT_NEAR(phase.Min.y - scope.Max.y, 5.0f + ImGui::GetStyle().ItemSpacing.y, 0.5f);
  EXPECT_FLOAT_EQ(phase.GetHeight(), kPhaseBarHeight);
  // The meter boxes sit beside the scope, 6 points right of it.
  const ImRect box = *h.ui.rect_of("Stereo Field & Loudness/true peak box");
  // The true-peak box is level with the scope's top, and the loudness box ends no lower than the
  // scope's bottom.
  EXPECT_FLOAT_EQ(box.Min.x, scope.Max.x + 6.0f);
  EXPECT_FLOAT_EQ(box.Min.y, scope.Min.y);
  EXPECT_LE(h.ui.rect_of("Stereo Field & Loudness/loudness box")->Max.y, scope.Max.y);
}

// A drive of 6 dB gives the DRIVE knob an accent-coloured value arc before the switch.
TEST_F(MasterTab, SwitchingTheLimiterOffGreysItsKnobsInTheSameFrame) {
  master().limiter.enabled = true;
  master().limiter.input_drive_db = 6.0f;  // a value arc to colour
  h.frame();
  const ImRect drive = *h.ui.rect_of("knob:DRIVE");
  const ImU32 accent = toolkit::to_imu32(h.palette.accent);
  EXPECT_TRUE(colours_in(h.ui.draw_data(), drive).contains(accent));
  const std::uint64_t rev = h.project.revision;
  h.click(std::string(kLimiter) + "/switch");  // the release frame is the last
  EXPECT_FALSE(master().limiter.enabled);
  // Switching off leaves the card open and raises one revision. In that same last frame the knob
  // shows text_muted and no accent.
  EXPECT_TRUE(section_flag(h.sections, FxSection::Limiter));
  EXPECT_EQ(h.project.revision, rev + 1);
  const auto colours = colours_in(h.ui.draw_data(), drive);
  EXPECT_FALSE(colours.contains(accent));
  EXPECT_TRUE(colours.contains(toolkit::to_imu32(h.palette.text_muted)));
}

// "Default" on the glue card writes -18 dB, 4:1 and 10 ms. A double-click on THRESH, RATIO and ATK
// then restores -14, 2 and 25 instead, and CEIL restores -1 from -3.
TEST_F(MasterTab, DoubleClicksRestoreTheGlueValuesEvenAfterDefault) {
  section_flag(h.sections, FxSection::MasterComp) = true;
  h.click("Master Glue Comp/Default");
  EXPECT_FLOAT_EQ(master().compressor.threshold_db, -18.0f);
  EXPECT_FLOAT_EQ(master().compressor.ratio, 4.0f);
  EXPECT_FLOAT_EQ(master().compressor.attack_ms, 10.0f);
  section_flag(h.sections, FxSection::Limiter) = true;
  master().limiter.ceiling_dbtp = -3.0f;
  const std::pair<std::string, float> restores[] = {
      {"knob:THRESH", -14.0f}, {"knob:RATIO", 2.0f}, {"knob:ATK", 25.0f}, {"knob:CEIL", -1.0f}};
  for (const auto& [name, expected] : restores) {
    // h.rect draws a frame first when the control was not yet recorded.
    const ImVec2 at = h.rect(name)->GetCenter();
    auto run = [this](toolkit::FrameInput&) {
      h.actions.push_back(show_track_fx_panel(h.project, h.palette, h.language, h.selected,
                                              h.spectrogram, h.master_tab, h.sections, h.readings));
    };
    // Two clicks of three frames each at the same point, read by the knob as a double-click.
    h.ui.click(at, run);
    h.ui.click(at, run);
  }
  EXPECT_FLOAT_EQ(master().compressor.threshold_db, -14.0f);
  EXPECT_FLOAT_EQ(master().compressor.ratio, 2.0f);
  EXPECT_FLOAT_EQ(master().compressor.attack_ms, 25.0f);
  EXPECT_FLOAT_EQ(master().limiter.ceiling_dbtp, -1.0f);
}

TEST_F(MasterTab, MonoButtonOnlyWhileMonoAndItSwitchesMonoOff) {
  // While mono is off, the mono button is absent in every language, and the meter-reset chip is
  // found under its translated label.
  for (const Language l : kAll) {
    h.ui.toolkit().rect_log->rects.clear();
    h.language = l;
    h.frame();
    EXPECT_NE(h.ui.rect_of("Stereo Field & Loudness/title"), nullptr);
    EXPECT_NE(h.ui.rect_of("chip:" + std::string(toolkit::tr(l, kResetMetersLabel))), nullptr);
    EXPECT_EQ(h.ui.rect_of("Stereo Field & Loudness/mono"), nullptr);
  }
  h.language = Language::En;
  master().mono_monitor = true;
  h.frame();
  const ImRect* mono = h.ui.rect_of("Stereo Field & Loudness/mono");
  ASSERT_NE(mono, nullptr);
  // The mono button sits left of the reset chip. Clicking it switches mono off with one revision
  // and raises no request.
  EXPECT_LT(mono->Max.x, h.ui.rect_of("chip:Reset Meters")->Min.x);
  const std::uint64_t rev = h.project.revision;
  h.take_codes();
  h.click("Stereo Field & Loudness/mono");
  EXPECT_FALSE(master().mono_monitor);
  EXPECT_EQ(h.project.revision, rev + 1);
  EXPECT_TRUE(h.take_codes().empty());
}

TEST(MasterTabTitles, LongTitlesEndInAnEllipsisBeforeTheButtons) {
  // A narrow panel with the mono monitor on: both long titles meet buttons.
  FxPanelHarness h(ImVec2(300.0f, 1400.0f), true);
  h.master_tab = true;
  h.project.master_fx.mono_monitor = true;
  h.project.master_fx.limiter.enabled = true;
  h.frame();
  h.frame();
  struct Case {
    const char* title;
    std::string button;  ///< the leftmost item right of the title
    const char* drawn_start;
  };
  for (const Case& c : {Case{"Stereo Field & Loudness", "Stereo Field & Loudness/mono", "Stereo"},
                        Case{"True-Peak Limiter (4×)", "True-Peak Limiter (4×)/Auto", "▾ True"}}) {
    SCOPED_TRACE(c.title);
    const ImRect* title = h.rect(std::string(c.title) + "/title");
    const ImRect* button = h.rect(c.button);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_LE(title->Max.x, button->Min.x);
    const toolkit::DrawnText* drawn = nullptr;
    // Keeps the last drawn text starting with the prefix; the limiter title is drawn with a "▾ "
    // before it.
    for (const toolkit::DrawnText& t : h.ui.texts()) {
      if (t.text.starts_with(c.drawn_start)) {
        drawn = &t;
      }
    }
    ASSERT_NE(drawn, nullptr);
    // The title rect ends before the button, and the drawn text is cut with an ellipsis.
    EXPECT_TRUE(drawn->text.ends_with("…")) << drawn->text;

    h.ui.move_mouse(title->GetCenter());
    // Eight frames of 0.1 s with the mouse on the title let the tooltip open; its content must be
    // as wide as the full title.
    h.ui.set_delta_time(0.1f);
    for (int i = 0; i < 8; ++i) {
      h.frame();
    }
    ImGui::SetCurrentContext(h.ui.context());
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_TRUE(tip != nullptr && tip->Active);
    EXPECT_FLOAT_EQ(tip->ContentSize.x, ImGui::CalcTextSize(c.title).x);
    // Moving the mouse off-screen closes the tooltip before the next case looks for its own.
    h.ui.move_mouse(ImVec2(-1.0f, -1.0f));
    h.frame();
  }
}

TEST_F(MasterTab, ResetMetersIsARequestNotAnEdit) {
  const std::uint64_t rev = h.project.revision;
  h.click("chip:Reset Meters");
  // Resetting the meters is request 12 to the App and leaves the project's revision and modified
  // flag as they were.
  EXPECT_EQ(h.take_codes(), std::vector<std::uint8_t>{12});
  EXPECT_EQ(h.project.revision, rev);
  EXPECT_FALSE(h.project.modified);
}

TEST_F(MasterTab, TrueHoldOutlinesThePeakBoxInRed) {
  // -0.05 in this reading outlines only the true-peak box in the danger colour; -0.5 draws no
  // danger outline.
  h.readings.master_readings[6] = -0.05f;
  h.frame();
  const ImRect box = *h.ui.rect_of("Stereo Field & Loudness/true peak box");
  const ImRect loud = *h.ui.rect_of("Stereo Field & Loudness/loudness box");
  const ImU32 danger = toolkit::to_imu32(h.palette.danger);
  EXPECT_TRUE(colours_in(h.ui.draw_data(), box).contains(danger));
  EXPECT_FALSE(colours_in(h.ui.draw_data(), loud).contains(danger));
  h.readings.master_readings[6] = -0.5f;
  h.frame();
  EXPECT_FALSE(colours_in(h.ui.draw_data(), box).contains(danger));
}

TEST_F(MasterTab, AMasterPresetRaisesTheRevisionOnceAndOpensTheLimiter) {
  section_flag(h.sections, FxSection::Limiter) = false;
  const std::uint64_t rev = h.project.revision;
  // The preset click raises one revision, switches the limiter on and reopens its card, which had
  // been closed.
  h.click("Master Bus/Podcast");
  EXPECT_EQ(h.project.revision, rev + 1);
  EXPECT_TRUE(master().limiter.enabled);
  EXPECT_TRUE(section_flag(h.sections, FxSection::Limiter));
}

TEST_F(MasterTab, WithoutAStreamNothingReadsAsALevel) {
  // The fixture's readings are the App's resting values.
  master().limiter.enabled = true;
  master().compressor.enabled = true;
  section_flag(h.sections, FxSection::MasterComp) = true;
  h.frame();
  const auto count = [&](std::string_view text) {
    return std::ranges::count_if(h.ui.texts(),
                                 [&](const toolkit::DrawnText& t) { return t.text == text; });
  };
  // The 0 dB gain-reduction text appears twice, once for the limiter's meter and once for the
  // glue's. Peak and integrated read "--.-", and the phase bar reads "+0.00".
  EXPECT_EQ(count(gain_reduction_text(0.0f)), 2);  // the limiter's and the glue meter
  EXPECT_EQ(count("+0.00"), 1);                    // the phase bar
  EXPECT_EQ(count("--.-"), 2);                     // peak and integrated
  EXPECT_EQ(count("MAX --.-"), 1);
  EXPECT_EQ(count("ST --.-"), 1);
  EXPECT_EQ(count("PDC 0ms"), 1);
  // No meter fill, no phase fill, no scope trace.
  const std::set<ImU32> colours = colours_in(h.ui.draw_data(), ImRect(-1e6f, -1e6f, 1e6f, 1e6f));
  for (const toolkit::Color32 c :
       {h.palette.warning, h.palette.success, h.palette.danger,
        toolkit::with_alpha(h.palette.accent, h.palette.dark ? 175 : 155)}) {
    EXPECT_FALSE(colours.contains(toolkit::to_imu32(c)));
  }
}

TEST_F(MasterTab, AddAudioUnitOpensTheBrowserForTheMasterBus) {
  h.click("master/Add Audio Unit");
  ASSERT_FALSE(h.actions.empty());
  // The click spans three frames, so the browser request is searched for among all their actions;
  // on_track 0 marks the master bus.
  const auto it = std::ranges::find_if(h.actions, [](const FxPanelAction& a) {
    return a.code == static_cast<std::uint8_t>(FxPanelCode::OpenPluginBrowser);
  });
  ASSERT_NE(it, h.actions.end());
  EXPECT_EQ(it->on_track, 0u);
}

}  // namespace
}  // namespace vorlane::ui::fx::testing
