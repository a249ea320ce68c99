// The ten card headers driven through real ImGui frames: their buttons and
// order, the reset values, the switch and expand rules and the title's
// colour; and how the rack applies a header's switch in the same frame.

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fx_harness.hpp"
#include "ui/fx/eq_response_graph.hpp"
#include "ui/fx/fx_summaries.hpp"
#include "ui/fx/slot_headers.hpp"
#include "ui/fx/track_rack.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/redraw.hpp"

namespace vorlane::ui::fx::testing {
namespace {

using toolkit::Language;

// These are the five interface languages. The button test indexes them in the same order as its
// translated "Default" labels.
constexpr Language kAll[] = {Language::Vi, Language::En, Language::Ja, Language::Zh, Language::Ko};

/// What one header is handed, kept across frames.
struct HeaderState {
  // The track effect settings edited by the track-card headers.
  dsp::TrackFxConfig fx;
  // The master-bus settings edited by the limiter, master EQ and master compressor headers.
  dsp::MasterBusConfig master;
  dsp::SpectrogramSettings spectrogram;
  Language language = Language::En;
  // Applied from the header's return value by HeaderRig::run, as a caller would do.
  bool on = false;
  // Starts expanded, so a test that needs the summary or a collapsed title clears it first.
  bool expanded = true;
  // Set by the header when it edits a setting during the frame. run clears it before each frame.
  bool changed = false;
  // run counts a code other than 255 as a request that the frame raised.
  FxPanelAction pending;
  // The header's return value for the frame: a new switch state, or nothing if the switch was not
  // touched.
  std::optional<bool> flipped;
};

using HeaderCall = std::function<std::optional<bool>(const toolkit::ThemePalette&, HeaderState&)>;

// The table of headers under test, one entry per card. Each entry has the English labels of the
// buttons the test expects, and a call that passes the right part of HeaderState to that card's
// header function.
struct HeaderCase {
  FxSection section;
  std::vector<std::string> buttons;  ///< English labels, from the right edge leftwards
  HeaderCall call;
};

const std::vector<HeaderCase>& header_cases() {
  // The entries follow the FxSection order. The render test indexes this table with
  // static_cast<std::size_t>(section), so a reordering would pair the wrong header with a section.
  static const std::vector<HeaderCase> cases = {
      {FxSection::Eq,
       {"Flat", "Render"},
       [](const auto& p, HeaderState& s) {
         return show_eq_slot_header(p, s.language, s.on, s.expanded, "sum", s.fx.eq, s.changed,
                                    s.pending);
       }},
      {FxSection::Compressor,
       {"Default", "Render"},
       [](const auto& p, HeaderState& s) {
         return show_compressor_slot_header(p, s.language, s.on, s.expanded, "sum", s.fx.compressor,
                                            s.changed, s.pending);
       }},
      {FxSection::GateDeEsser,
       {},
       [](const auto& p, HeaderState& s) {
         return show_gate_deesser_slot_header(p, s.language, s.on, s.expanded, "sum", s.changed,
                                              s.pending);
       }},
      {FxSection::NoiseReduction,
       {},
       [](const auto& p, HeaderState& s) {
         return show_noise_reduction_slot_header(p, s.language, s.on, s.expanded, "sum", s.changed,
                                                 s.pending);
       }},
      {FxSection::Delay,
       {"Render", "Ping-Pong"},
       [](const auto& p, HeaderState& s) {
         return show_delay_slot_header(p, s.language, s.on, s.expanded, "sum", s.fx.delay,
                                       s.changed, s.pending);
       }},
      {FxSection::Reverb,
       {"Render"},
       [](const auto& p, HeaderState& s) {
         return show_reverb_slot_header(p, s.language, s.on, s.expanded, "sum", s.changed,
                                        s.pending);
       }},
      {FxSection::Spectrogram,
       {"Log Hz"},
       [](const auto& p, HeaderState& s) {
         // The spectrogram header takes no switch and no pending request, and edits only the
         // spectrogram settings.
         return show_spectrogram_slot_header(p, s.language, s.expanded, "sum", s.spectrogram,
                                             s.changed);
       }},
      {FxSection::Limiter,
       {"Default", "Auto"},
       [](const auto& p, HeaderState& s) {
         return show_limiter_slot_header(p, s.language, s.on, s.expanded, "sum", s.master.limiter,
                                         s.changed, s.pending);
       }},
      {FxSection::MasterEq,
       {"Flat"},
       [](const auto& p, HeaderState& s) {
         return show_master_eq_slot_header(p, s.language, s.on, s.expanded, "sum", s.master.eq,
                                           s.changed, s.pending);
       }},
      {FxSection::MasterComp,
       {"Default"},
       [](const auto& p, HeaderState& s) {
         return show_master_comp_slot_header(p, s.language, s.on, s.expanded, "sum",
                                             s.master.compressor, s.changed, s.pending);
       }},
  };
  return cases;
}

/// Headers in a headless window (one font build per test): `use` picks the
/// header and starts from fresh state and an empty rectangle log.
struct HeaderRig {
  // A 200-pixel-tall headless window. Its width can be narrowed to test how the title is cut.
  explicit HeaderRig(float width = 300.0f)
      : ui(ImVec2(width, 200.0f), Language::En, fx_panel_texts()) {}

  // Besides resetting the state, this clears the rectangle log so that rect_of finds only this
  // header's controls. It also bumps the generation, so the next frames use a new ImGui ID scope.
  HeaderRig& use(std::size_t index) {
    header = &header_cases()[index];
    s = HeaderState{};
    results.clear();
    ui.toolkit().rect_log->rects.clear();
    ++generation;
    return *this;
  }
  // Controls are logged as title/control, for example "Stereo Delay/Ping-Pong" or
  // "Compressor/switch".
  std::string name(std::string_view control) const {
    return std::string(slot_header(header->section).title) + "/" + std::string(control);
  }
  void frame() {
    ui.frame([this](toolkit::FrameInput&) { run(); });
  }
  // The first frame logs where the control sits. ui.click then presses at that rectangle's centre
  // while drawing the same header again.
  void click(std::string_view control) {
    frame();
    const ImRect* r = ui.rect_of(name(control));
    ASSERT_NE(r, nullptr) << name(control);
    ui.click(r->GetCenter(), [this](toolkit::FrameInput&) { run(); });
  }
  // Runs one header for one frame, as a caller would. It clears the per-frame outputs, calls the
  // header, applies any switch change to on, and records the frame if anything happened.
  void run() {
    // Without a fresh ID per case, ImGui could carry hover or active state from the previous
    // header into this one.
    ImGui::PushID(generation);  // no widget memory carried between cases
    s.changed = false;
    s.pending = {};
    s.flipped = header->call(palette, s);
    if (s.flipped) {
      s.on = *s.flipped;
    }
    if (s.flipped || s.changed || s.pending.code != 255) {
      results.push_back(s);
    }
    ImGui::PopID();
  }

  const HeaderCase* header = nullptr;
  toolkit::HeadlessUi ui;
  toolkit::ThemePalette palette = toolkit::theme_palette(false);
  HeaderState s;
  // Only frames that flipped the switch, changed a setting or raised a request are kept. Opening
  // and closing a card leave no entry.
  std::vector<HeaderState> results;  ///< the frames that did something
  int generation = 0;
};

// Each card finds its own header, and a header offers a button only for
// what it can do: Render with a render request, Reset with reset values.
TEST(SlotHeaders, EachCardFindsAHeaderThatCanDoWhatItOffers) {
  // Collects the titles so that a duplicate is reported. Controls are found by title, so two equal
  // titles would make their names collide.
  std::set<std::string_view> titles;
  for (std::size_t i = 0; i < kFxSectionCount; ++i) {
    const auto section = static_cast<FxSection>(i);
    const SlotHeaderDescriptor& h = slot_header(section);
    SCOPED_TRACE(h.title);
    EXPECT_EQ(h.section, section);
    EXPECT_FALSE(h.title.empty());
    EXPECT_TRUE(titles.insert(h.title).second) << "two cards share a title";
    // Only the first button_count entries of the fixed array are real buttons.
    ASSERT_LE(h.button_count, h.buttons.size());
    const std::span<const HeaderButton> buttons(h.buttons.data(), h.button_count);
    std::set<HeaderButton> distinct(buttons.begin(), buttons.end());
    EXPECT_EQ(distinct.size(), buttons.size()) << "a button twice";
    // A Render button must appear exactly when the card has a render code, and a Reset button
    // exactly when it has reset values.
    EXPECT_EQ(distinct.contains(HeaderButton::Render), h.render != FxPanelCode::None);
    EXPECT_EQ(distinct.contains(HeaderButton::Reset), h.reset != HeaderReset::None);
    // Only the spectrogram, which has nothing to switch, goes without.
    EXPECT_EQ(h.has_switch, section != FxSection::Spectrogram);
  }
}

TEST(SlotHeaders, ButtonsFromTheRightEdgeInEveryLanguage) {
  // These are the reset labels in the order of kAll: Vietnamese, English, Japanese, Chinese,
  // Korean.
  const std::string defaults[] = {"Mặc định", "Default", "初期値", "默认", "기본값"};
  HeaderRig rig;
  for (std::size_t hi = 0; hi < header_cases().size(); ++hi) {
    const HeaderCase& c = header_cases()[hi];
    for (std::size_t li = 0; li < std::size(kAll); ++li) {
      rig.use(hi);
      rig.s.language = kAll[li];
      rig.s.on = true;
      rig.frame();
      const ImRect* title = rig.ui.rect_of(rig.name("title"));
      ASSERT_NE(title, nullptr) << rig.name("title");
      // Each listed button must end left of where the previous one began, and every button must
      // start right of the title.
      float right = 1e9f;
      for (std::string label : c.buttons) {
        if (label == "Default") {
          label = defaults[li];  // only the reset label follows the language
        }
        const ImRect* r = rig.ui.rect_of(rig.name(label));
        ASSERT_NE(r, nullptr) << rig.name(label);
        EXPECT_LT(r->Max.x, right) << rig.name(label);
        EXPECT_GE(r->Min.x, title->Max.x) << rig.name(label);
        right = r->Min.x;
      }
      // Expanded: no summary.
      EXPECT_EQ(rig.ui.rect_of(rig.name("summary")), nullptr);
      EXPECT_EQ(rig.ui.rect_of(rig.name("switch")) != nullptr, slot_header(c.section).has_switch);
    }
  }
}

// A click on Render must record one frame carrying the card's request code, with no setting marked
// as changed.
TEST(SlotHeaders, RenderButtonsRaiseTheirRequest) {
  const std::pair<FxSection, FxPanelCode> renders[] = {
      {FxSection::Eq, FxPanelCode::RenderEq},
      {FxSection::Compressor, FxPanelCode::RenderCompressor},
      {FxSection::Delay, FxPanelCode::RenderDelay},
      {FxSection::Reverb, FxPanelCode::RenderReverb},
  };
  HeaderRig rig;
  for (const auto& [section, code] : renders) {
    rig.use(static_cast<std::size_t>(section));
    rig.click("Render");
    ASSERT_EQ(rig.results.size(), 1u);
    EXPECT_EQ(rig.results[0].pending.code, static_cast<std::uint8_t>(code));
    EXPECT_FALSE(rig.results[0].changed);
  }
}

// Reset buttons replace the card's values but leave its enabled flag alone. The EQ stays off and
// the compressor stays on.
TEST(SlotHeaders, ResetsWriteTheirValuesAndKeepTheSwitch) {
  // "Flat" on an EQ that is off.
  HeaderRig rig;
  HeaderRig& eq = rig.use(0);
  eq.s.fx.eq = dsp::ParametricEqConfig{false, 85, 150, -2, 3200, 3.5f, 1.2f, 9000, 2, 18500};
  eq.click("Flat");
  EXPECT_EQ(eq.s.fx.eq, dsp::ParametricEqConfig{});  // the flat values are the defaults
  EXPECT_FALSE(eq.s.fx.eq.enabled);
  ASSERT_EQ(eq.results.size(), 1u);
  EXPECT_TRUE(eq.results[0].changed);

  HeaderRig& comp = rig.use(1);
  comp.s.fx.compressor = dsp::CompressorConfig{true, -22, 12, 1.5f, 60, 2, 3};
  comp.s.on = true;
  comp.click("Default");
  // Everything except the enabled flag is back at its default.
  EXPECT_EQ(comp.s.fx.compressor, (dsp::CompressorConfig{.enabled = true}));

  // The limiter's Default turns automatic release on.
  HeaderRig& lim = rig.use(7);
  lim.s.master.limiter = dsp::TruePeakLimiterConfig{false, 2, -3, 300, false};
  lim.click("Default");
  EXPECT_EQ(lim.s.master.limiter, dsp::TruePeakLimiterConfig{});
  // The limiter's defaults have automatic release on, while the values set before the click had it
  // off.
  EXPECT_TRUE(lim.s.master.limiter.auto_release);
  EXPECT_TRUE(lim.results.at(0).changed);

  // The toggles flip their flag.
  lim.click("Auto");
  EXPECT_FALSE(lim.s.master.limiter.auto_release);
  HeaderRig& delay = rig.use(4);
  // The delay starts from default settings. The expected false after one toggle means its default
  // has ping-pong on.
  delay.click("Ping-Pong");
  EXPECT_FALSE(delay.s.fx.delay.ping_pong);
  EXPECT_TRUE(delay.results.at(0).changed);
}

// Switching the compressor on opens its collapsed card in the same frame. Switching it off leaves
// the card open.
TEST(SlotHeaders, SwitchOpensOnlyOnTheWayOn) {
  HeaderRig rig;
  rig.use(1);
  rig.s.expanded = false;
  rig.click("switch");
  ASSERT_EQ(rig.results.size(), 1u);
  EXPECT_EQ(rig.results[0].flipped, std::optional<bool>(true));
  EXPECT_TRUE(rig.results[0].expanded);  // in the same frame
  rig.click("switch");
  EXPECT_EQ(rig.results.back().flipped, std::optional<bool>(false));
  EXPECT_TRUE(rig.s.expanded);  // switching off keeps it open
}

// A collapsed card shows a summary, and clicking it opens the card. After that, the title toggles
// the card both ways, and none of these clicks is recorded.
TEST(SlotHeaders, SummaryOpensAndTitleToggles) {
  HeaderRig rig;
  rig.use(4);
  rig.s.expanded = false;
  rig.click("summary");
  EXPECT_TRUE(rig.s.expanded);
  rig.click("title");
  EXPECT_FALSE(rig.s.expanded);
  rig.click("title");  // also while the effect is off
  EXPECT_TRUE(rig.s.expanded);
  EXPECT_TRUE(rig.results.empty());  // none of that is an edit
}

// The title is dimmed only while the card is both collapsed and switched off.
TEST(SlotHeaders, TitleIsDimOnlyWhileCollapsedAndOff) {
  const toolkit::ThemePalette pal = toolkit::theme_palette(false);
  struct Case {
    std::size_t header;
    bool expanded;
    bool on;
    toolkit::Color32 want;
  };
  const Case cases[] = {
      {0, false, false, pal.text_dim}, {0, true, false, pal.text},  {0, false, true, pal.text},
      {0, true, true, pal.text},       {6, false, false, pal.text},  // Spectrogram counts as on
  };
  HeaderRig rig;
  for (const Case& c : cases) {
    rig.use(c.header);
    rig.s.expanded = c.expanded;
    rig.s.on = c.on;
    rig.frame();
    const ImRect* title = rig.ui.rect_of(rig.name("title"));
    ASSERT_NE(title, nullptr);
    // The pixels inside the title's rectangle must use exactly one colour, the expected one.
    EXPECT_EQ(colours_in(rig.ui.draw_data(), *title), std::set<ImU32>{toolkit::to_imu32(c.want)})
        << c.header << c.expanded << c.on;
  }
}

// At 220 pixels there is not enough room for the delay's full title and its two buttons, so the
// title must shrink and stay left of them.
TEST(SlotHeaders, NarrowRowsCutTheTitleBeforeTheButtons) {
  HeaderRig rig(220.0f);
  rig.use(4);
  rig.frame();
  const ImRect* title = rig.ui.rect_of(rig.name("title"));
  const ImRect* render = rig.ui.rect_of(rig.name("Ping-Pong"));
  ASSERT_NE(title, nullptr);
  ASSERT_NE(render, nullptr);
  EXPECT_LE(title->Max.x, render->Min.x);
  // The expected width is measured with the same font size and prefix as the drawn title.
  EXPECT_LT(title->GetWidth(), toolkit::label_size({12.2f}, std::string("▾ ") + "Stereo Delay").x);
  // The cut title ends in "…" and shows whole once hovered for the delay;
  // a title with room is drawn whole and shows nothing.
  auto drawn_title = [&]() -> std::string {
    for (const toolkit::DrawnText& t : rig.ui.texts()) {
      if (t.text.starts_with("▾")) {
        return t.text;
      }
    }
    return {};
  };
  auto hover_text_width = [&]() -> std::optional<float> {
    ImGui::SetCurrentContext(rig.ui.context());
    // "##Tooltip_00" is the window ImGui uses for its first tooltip. A missing or inactive window
    // means no tooltip is showing.
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    if (tip == nullptr || !tip->Active) {
      return std::nullopt;
    }
    return tip->ContentSize.x;
  };
  EXPECT_TRUE(drawn_title().ends_with("…")) << drawn_title();
  rig.ui.move_mouse(title->GetCenter());
  rig.ui.set_delta_time(0.1f);
  // Eight frames of 0.1 s each give 0.8 s of hovering over the title, enough for the tooltip in
  // this test.
  for (int i = 0; i < 8; ++i) {
    rig.frame();
  }
  ASSERT_TRUE(hover_text_width());
  // The tooltip shows the whole title without the arrow, so its content is exactly as wide as
  // "Stereo Delay".
  EXPECT_FLOAT_EQ(*hover_text_width(), ImGui::CalcTextSize("Stereo Delay").x);

  // At 400 pixels the title fits, so it is drawn in full and the same hover shows no tooltip.
  HeaderRig wide(400.0f);
  wide.use(4);
  wide.frame();
  wide.ui.move_mouse(wide.ui.rect_of(wide.name("title"))->GetCenter());
  wide.ui.set_delta_time(0.1f);
  for (int i = 0; i < 8; ++i) {
    wide.frame();
  }
  EXPECT_NE(wide.ui.text_drawn("▾ Stereo Delay"), nullptr);
  ImGui::SetCurrentContext(wide.ui.context());
  const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
  EXPECT_TRUE(tip == nullptr || !tip->Active);
}

// ---- the rack applies the switch --------------------------------------------

struct RackRig {
  // One track, "A", whose rack every frame draws. The window is 330 pixels wide and 1400 tall.
  RackRig() : ui(ImVec2(330.0f, 1400.0f), Language::En, fx_panel_texts()) {
    project.tracks = {make_track(1, "A")};
  }
  void run() {
    bool changed = false;
    FxPanelAction pending;
    // Each frame's result is kept, so a test can read the knob colours of the frame it has just
    // drawn.
    frames.push_back(show_track_rack(palette, Language::En, project, &project.tracks[0],
                                     spectrogram, sections, readings, changed, pending));
  }
  void click(const std::string& name) {
    ui.frame([this](toolkit::FrameInput&) { run(); });
    const ImRect* r = ui.rect_of(name);
    ASSERT_NE(r, nullptr) << name;
    ui.click(r->GetCenter(), [this](toolkit::FrameInput&) { run(); });
  }
  // Knob colours reported by the most recent frame for one effect.
  KnobColours last(RackEffect e) const {
    return frames.back().knob_colours[static_cast<std::size_t>(e)];
  }

  toolkit::HeadlessUi ui;
  toolkit::ThemePalette palette = toolkit::theme_palette(false);
  model::Timeline project;
  dsp::SpectrogramSettings spectrogram;
  FxPanelSections sections = kFxPanelSectionsAtStart;
  AnalyserSnapshot readings;
  std::vector<TrackRackFrame> frames;
};

TEST(TrackRack, KnobColoursFollowTheSwitchInTheSameFrame) {
  const toolkit::ThemePalette pal = toolkit::theme_palette(false);
  // On, knobs use accent with dim text. Off, both colours are muted.
  EXPECT_EQ(knob_colours(pal, true), (KnobColours{pal.accent, pal.text_dim}));
  EXPECT_EQ(knob_colours(pal, false), (KnobColours{pal.text_muted, pal.text_muted}));

  RackRig rig;
  rig.click("Compressor/switch");
  EXPECT_TRUE(rig.project.tracks[0].fx.compressor.enabled);
  // Switching on also opens the compressor's card, as the header test showed.
  EXPECT_TRUE(section_flag(rig.sections, FxSection::Compressor));
  EXPECT_EQ(rig.last(RackEffect::Compressor), (KnobColours{pal.accent, pal.text_dim}));
  rig.click("Compressor/switch");
  // The second click switches the compressor off but leaves the card open, and its knobs turn
  // muted in that frame.
  EXPECT_TRUE(section_flag(rig.sections, FxSection::Compressor));
  EXPECT_EQ(rig.last(RackEffect::Compressor), (KnobColours{pal.text_muted, pal.text_muted}));
}

// A drag on the EQ graph switches the EQ on while the card draws: its knobs,
// drawn after the graph, take the on colours in that same frame.
TEST(TrackRack, EqKnobsTurnOnInTheFrameTheGraphSwitchesTheEqOn) {
  RackRig rig;
  const dsp::ParametricEqConfig& eq = rig.project.tracks[0].fx.eq;
  ASSERT_FALSE(eq.enabled);
  const auto body = [&rig](toolkit::FrameInput&) { rig.run(); };
  // A first frame logs where the EQ graph is, so that the position of the second handle can be
  // worked out.
  rig.ui.frame(body);
  const ImRect* graph = rig.ui.rect_of("eq_graph:");
  ASSERT_NE(graph, nullptr);
  const ImVec2 h2 = eq_handle_positions(eq_graph_geometry(*graph), eq)[1];
  rig.ui.move_mouse(h2);
  rig.ui.frame(body);
  rig.ui.set_button(0, true);
  rig.ui.frame(body);
  // Pressing on the handle alone leaves the EQ off. It only switches on once the pointer moves 30
  // pixels up while held.
  EXPECT_FALSE(eq.enabled);
  rig.ui.move_mouse(ImVec2(h2.x, h2.y - 30.0f));
  rig.ui.frame(body);
  ASSERT_TRUE(eq.enabled);
  // The knobs are drawn after the graph, so they already show the on colours in the frame where
  // the drag switched the EQ on.
  EXPECT_EQ(rig.last(RackEffect::Eq), knob_colours(rig.palette, true));
  // Releasing the button keeps the drag from carrying into later tests through shared ImGui state.
  rig.ui.set_button(0, false);
  rig.ui.frame(body);
}

/// Whether the frame just drawn paints `colour` inside `rect`.
bool painted_in(const toolkit::HeadlessUi& ui, const ImRect& rect, toolkit::Color32 colour) {
  // Checks every vertex of every draw list from the last frame for the colour, inside the
  // rectangle.
  const ImDrawData* dd = ui.draw_data();
  for (int l = 0; dd != nullptr && l < dd->CmdListsCount; ++l) {
    for (const ImDrawVert& v : dd->CmdLists[l]->VtxBuffer) {
      if (v.col == toolkit::to_imu32(colour) && rect.Contains(v.pos)) {
        return true;
      }
    }
  }
  return false;
}

// The EQ's header is drawn before its graph: in the frame in which a drag on
// the graph switched the EQ on, the header's switch had been drawn off. That
// frame asks to be drawn again before it is shown, and the frame drawn again
// shows the switch on, as the knobs below it.
TEST(TrackRack, TheFrameInWhichTheGraphSwitchesTheEqOnIsDrawnAgain) {
  RackRig rig;
  const dsp::ParametricEqConfig& eq = rig.project.tracks[0].fx.eq;
  const auto body = [&rig](toolkit::FrameInput&) { rig.run(); };
  rig.ui.frame(body);
  const ImRect* graph = rig.ui.rect_of("eq_graph:");
  const ImRect* eq_switch = rig.ui.rect_of("Parametric EQ/switch");
  ASSERT_NE(graph, nullptr);
  ASSERT_NE(eq_switch, nullptr);
  // Copied, so the checks made after later frames do not depend on the log entry the pointer
  // refers to.
  const ImRect switch_rect = *eq_switch;
  const ImVec2 h2 = eq_handle_positions(eq_graph_geometry(*graph), eq)[1];
  rig.ui.move_mouse(h2);
  rig.ui.frame(body);
  rig.ui.set_button(0, true);
  rig.ui.frame(body);
  // Pressing alone changes nothing, so no redraw is asked for yet.
  EXPECT_FALSE(toolkit::take_redraw_request());
  rig.ui.move_mouse(ImVec2(h2.x, h2.y - 30.0f));
  rig.ui.frame(body);
  ASSERT_TRUE(eq.enabled);
  // The switch was drawn before the graph turned the EQ on, so it still shows off in this frame.
  EXPECT_FALSE(painted_in(rig.ui, switch_rect, rig.palette.accent)) << "drawn before the graph";
  // The request is cleared by being taken. A second take gives false.
  EXPECT_TRUE(toolkit::take_redraw_request());
  EXPECT_FALSE(toolkit::take_redraw_request()) << "taken once";
  rig.ui.frame(body);  // the frame drawn again, with the pointer where it was
  EXPECT_TRUE(painted_in(rig.ui, switch_rect, rig.palette.accent));
  EXPECT_FALSE(toolkit::take_redraw_request()) << "the EQ was on already";
  rig.ui.set_button(0, false);
  rig.ui.frame(body);
}

// Card 2 is the gate and de-esser card, opened here so that its divider is drawn. The divider must
// stay within the card's edges and still span all but 30 pixels of it.
TEST(TrackRack, GateDeEsserDividerStaysInsideItsCard) {
  RackRig rig;
  section_flag(rig.sections, FxSection::GateDeEsser) = true;
  rig.ui.frame([&rig](toolkit::FrameInput&) { rig.run(); });
  const ImRect* card = rig.ui.rect_of("rack/card 2");
  const ImRect* divider = rig.ui.rect_of("Gate & De-Esser/divider");
  ASSERT_NE(card, nullptr);
  ASSERT_NE(divider, nullptr);
  EXPECT_GE(divider->Min.x, card->Min.x);
  EXPECT_LE(divider->Max.x, card->Max.x);
  EXPECT_GT(divider->GetWidth(), card->GetWidth() - 30.0f);  // still across the card
}

TEST(TrackRack, GateAndDeEsserShareOneSwitch) {
  RackRig rig;
  dsp::TrackFxConfig& fx = rig.project.tracks[0].fx;
  // With only the de-esser on, the shared switch already shows on, so the first click turns both
  // effects off.
  fx.deesser.enabled = true;  // the switch shows on: a click turns both off
  rig.click("Gate & De-Esser/switch");
  EXPECT_FALSE(fx.gate.enabled);
  EXPECT_FALSE(fx.deesser.enabled);
  rig.click("Gate & De-Esser/switch");
  EXPECT_TRUE(fx.gate.enabled);
  EXPECT_TRUE(fx.deesser.enabled);
  // After the second click both effects are on, and each one's knobs report the accent colour.
  EXPECT_EQ(rig.last(RackEffect::Gate).primary, rig.palette.accent);
  EXPECT_EQ(rig.last(RackEffect::DeEsser).primary, rig.palette.accent);
}

}  // namespace
}  // namespace vorlane::ui::fx::testing
