// The track header's rules and its rows in a headless ImGui context.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/tracks.hpp"
#include "ui/timeline/timeline_parts.hpp"
#include "ui/timeline/timeline_text.hpp"
#include "ui/timeline/track_header.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::timeline {
namespace {

// Label width is measured in characters, not UTF-8 bytes: the middle dot takes two bytes. Empty
// and one-character labels both give 21, and each further character adds 4 up to three characters
// (25, 29). The four- and five-character labels both give 34.
TEST(TrackHeaderRules, ToggleWidthByCharacterCount) {
  EXPECT_EQ(header_toggle_width(""), 21.0f);
  EXPECT_EQ(header_toggle_width("R"), 21.0f);
  EXPECT_EQ(header_toggle_width("FX"), 25.0f);
  EXPECT_EQ(header_toggle_width("ENV"), 29.0f);
  EXPECT_EQ(header_toggle_width("FX·1"), 34.0f);
  EXPECT_EQ(header_toggle_width("FX·12"), 34.0f);  // five characters, six bytes
}

// The last argument is hover. The active case also passes hover, so the active look wins over the
// hover look: the given colour fills and outlines it under white text. Without hover it falls back
// to the surface fill, dim text and plain border.
TEST(TrackHeaderRules, ToggleLookByState) {
  const toolkit::ThemePalette pal = toolkit::theme_palette(false);
  const HeaderToggleLook active = header_toggle_look(pal, true, pal.danger, true);
  EXPECT_EQ(active.fill, pal.danger);
  EXPECT_EQ(active.outline, pal.danger);
  EXPECT_EQ(active.text, (toolkit::Color32{255, 255, 255, 255}));
  const HeaderToggleLook hovered = header_toggle_look(pal, false, pal.danger, true);
  EXPECT_EQ(hovered.fill, pal.hover_bg);
  EXPECT_EQ(hovered.outline, pal.border_strong);
  const HeaderToggleLook idle = header_toggle_look(pal, false, pal.danger, false);
  EXPECT_EQ(idle.fill, pal.surface);
  EXPECT_EQ(idle.text, pal.text_dim);
  EXPECT_EQ(idle.outline, pal.border);
}

// The button is active when its track is selected (second argument), then drawn in pal.text. It is
// also active when any effect is on, EQ or an enabled AU slot, then drawn in pal.accent. The label
// gains "·N" once the track has N AU slots.
TEST(TrackHeaderRules, EffectsButtonActiveRuleLabelAndHoverText) {
  const toolkit::ThemePalette pal = toolkit::theme_palette(true);
  model::Track t = model::make_new_track("T", 0);
  EXPECT_EQ(fx_button_label(t), "FX");
  EXPECT_FALSE(fx_button_state(t, false, pal).active);
  EXPECT_TRUE(fx_button_state(t, true, pal).active);
  EXPECT_EQ(fx_button_state(t, true, pal).colour, pal.text);
  EXPECT_EQ(fx_hover_text(t, toolkit::Language::En), "Open DSP Inspector for this track");

  t.fx.eq.enabled = true;
  EXPECT_TRUE(fx_button_state(t, false, pal).active);
  EXPECT_EQ(fx_button_state(t, false, pal).colour, pal.accent);
  // EQ is turned back off so the checks below see only the AU slots.
  t.fx.eq.enabled = false;

  dsp::AuPluginSlot a;
  a.name = "A";
  dsp::AuPluginSlot b;
  b.name = "B";
  t.fx.au_plugins = {a, b};
  EXPECT_EQ(fx_button_label(t), "FX·2");
  EXPECT_FALSE(fx_button_state(t, false, pal).active);  // slots off
  // One enabled slot out of two is enough for the accent colour.
  t.fx.au_plugins[1].enabled = true;
  EXPECT_EQ(fx_button_state(t, false, pal).colour, pal.accent);
  EXPECT_EQ(fx_hover_text(t, toolkit::Language::En), "Open DSP & Audio Units Inspector (2): A, B");
  EXPECT_EQ(fx_hover_text(t, toolkit::Language::Vi), "Mở Inspector DSP & Plugins AU (2): A, B");
}

TEST(TrackHeaderRules, EnvelopeHoverSaysWhenPointsExist) {
  model::Track t = model::make_new_track("T", 0);
  EXPECT_EQ(envelope_hover_text(t, toolkit::Language::En), "Toggle Volume Automation (A)");
  // Any point counts, even one at 0 dB.
  t.volume_automation.push_back({10, 0.0f});
  EXPECT_EQ(envelope_hover_text(t, toolkit::Language::En),
            "Toggle Volume Automation (A) · Active keyframes");
}

// Pans within ±0.02 read as centre. Others read as L or R with a percentage. Gain always carries a
// sign and one decimal, and negative zero prints as "+0.0".
TEST(TrackHeaderRules, PanAndGainTexts) {
  EXPECT_EQ(pan_text(0.0f), "C");
  EXPECT_EQ(pan_text(0.02f), "C");
  EXPECT_EQ(pan_text(-0.02f), "C");
  EXPECT_EQ(pan_text(-0.5f), "L50");
  EXPECT_EQ(pan_text(0.333f), "R33");
  EXPECT_EQ(pan_text(1.0f), "R100");
  EXPECT_EQ(gain_text(-36.0f), "-36.0");
  EXPECT_EQ(gain_text(12.0f), "+12.0");
  EXPECT_EQ(gain_text(0.0f), "+0.0");
  EXPECT_EQ(gain_text(-0.0f), "+0.0");
}

// The three rows of one track header in a headless window, over a project
// of `count` tracks (the header shows track `index`).
struct HeaderFixture {
  std::vector<toolkit::LocalText> texts = timeline_texts();
  // An 800 × 400 point headless window in English.
  toolkit::HeadlessUi ui{{800.0f, 400.0f}, toolkit::Language::En};
  model::Timeline project;
  toolkit::ThemePalette palette = toolkit::theme_palette(true);
  TimelineViewState view;
  RowRequests requests;
  TimelineAction action;
  // Which track in project.tracks the three rows draw and edit.
  std::size_t index = 0;

  explicit HeaderFixture(std::size_t count = 1) {
    for (std::size_t i = 0; i < count; ++i) {
      // Track 0 is "Vocals" so the rename tests can check text appended to a known name.
      project.tracks.push_back(model::make_new_track(i == 0 ? "Vocals" : "Other", i));
    }
  }
  // A reference into project.tracks; it stays valid only while the vector is not resized.
  model::Track& track() { return project.tracks[index]; }

  std::function<void(toolkit::FrameInput&)> body() {
    return [this](toolkit::FrameInput&) {
      // Requests and action are reset each frame, so after a frame they hold only what that
      // frame's widgets produced.
      requests = {};
      action = {};
      // The rows draw inside a 221-point-wide child. A click at x 600 therefore lands outside
      // every header widget.
      ImGui::BeginChild("header", {221.0f, 100.0f});
      show_track_row_menu(project, index, palette, toolkit::Language::En, view, requests);
      show_track_header(project, index, palette, toolkit::Language::En, view, requests, action);
      show_track_gain_pan(project, index, palette, view, requests);
      ImGui::EndChild();
    };
  }
  // Clicks the widget recorded as `name`; returns the requests of the
  // release frame.
  RowRequests click(const char* name) {
    // rect_of finds widgets recorded in an earlier frame, so callers run one frame before their
    // first click.
    const ImRect* r = ui.rect_of(name);
    EXPECT_NE(r, nullptr) << name;
    if (r == nullptr) {
      return {};
    }
    // Three frames: hover, press, release. Buttons fire on release, so the release frame's
    // requests are returned.
    ui.move_mouse(r->GetCenter());
    ui.frame(body());
    ui.set_button(0, true);
    ui.frame(body());
    ui.set_button(0, false);
    ui.frame(body());
    return requests;
  }
};

// The selected track's effects button is filled with the text colour
// (near-white in the dark theme): its label must read on it in both themes.
TEST(TrackHeaderRows, TheSelectedTracksEffectsLabelReadsOnItsFill) {
  for (const bool dark : {false, true}) {
    HeaderFixture f;
    f.palette = toolkit::theme_palette(dark);
    // Selecting the track makes its effects button active, so its fill becomes pal.text (see the
    // rules test above).
    f.view.selected_track = f.track().id;
    f.ui.frame(f.body());
    const toolkit::DrawnText* label = nullptr;
    // If "FX" is drawn more than once, the last drawn copy is checked.
    for (const toolkit::DrawnText& t : f.ui.texts()) {
      if (t.text == "FX") {
        label = &t;
      }
    }
    ASSERT_NE(label, nullptr) << dark;
    // 4.5:1 is the WCAG AA contrast minimum for normal-size text.
    EXPECT_GE(toolkit::contrast_ratio(toolkit::from_imu32(label->colour), f.palette.text), 4.5)
        << (dark ? "dark" : "light");
  }
}

TEST(TrackHeaderRows, MoveButtonsOnlyWhereTheRowCanMove) {
  struct Case {
    std::size_t index, count;
    bool up, down;
  };
  // The first row has no upward move and the last has no downward one. A single track has neither,
  // while icon_button:13 shows in every case.
  for (const Case c : {Case{0, 3, false, true}, Case{1, 3, true, true}, Case{2, 3, true, false},
                       Case{0, 1, false, false}}) {
    HeaderFixture f(c.count);
    f.index = c.index;
    f.ui.frame(f.body());
    EXPECT_EQ(f.ui.rect_of("icon_button:14") != nullptr, c.up) << c.index << "/" << c.count;
    EXPECT_EQ(f.ui.rect_of("icon_button:15") != nullptr, c.down) << c.index << "/" << c.count;
    EXPECT_NE(f.ui.rect_of("icon_button:13"), nullptr);
  }
}

TEST(TrackHeaderRows, ButtonsFillTheirRequests) {
  HeaderFixture f(3);
  // The middle of three tracks, so both move buttons exist.
  f.index = 1;
  f.ui.frame(f.body());
  const std::uint64_t id = f.track().id;
  // Delete and both moves only put the track id into the requests; the caller performs them.
  EXPECT_EQ(f.click("icon_button:13").delete_track, id);
  EXPECT_EQ(f.click("icon_button:14").move_up, id);
  EXPECT_EQ(f.click("icon_button:15").move_down, id);
  EXPECT_EQ(f.click("header_toggle:R").arm, id);
  EXPECT_FALSE(f.track().armed);  // the panel arms, exclusively

  // Mute and solo change the track in place and mark the project changed.
  RowRequests r = f.click("header_toggle:M");
  EXPECT_TRUE(f.track().muted);
  EXPECT_TRUE(r.changed);
  r = f.click("header_toggle:S");
  EXPECT_TRUE(f.track().solo);
  EXPECT_TRUE(r.changed);

  // ENV flips only a view setting, so nothing is marked changed, but the track becomes selected.
  r = f.click("header_toggle:ENV");
  EXPECT_TRUE(f.track().show_automation);
  EXPECT_FALSE(r.changed);  // a display switch
  EXPECT_EQ(f.view.selected_track, f.track().id);

  // The selection is cleared so that the FX click's own selecting can be observed.
  f.view.selected_track.reset();
  f.click("header_toggle:FX");
  EXPECT_EQ(f.action, (TimelineAction{TimelineActionCode::SelectTrack, f.track().id}));
  EXPECT_EQ(f.view.selected_track, f.track().id);

  // icon_button:17 switches the track to the spectrogram view without marking a change.
  r = f.click("icon_button:17");
  EXPECT_EQ(f.track().view_mode, model::TrackViewMode::Spectrogram);
  EXPECT_FALSE(r.changed);
}

TEST(TrackHeaderRows, NameFieldFocusSelectsTheTrack) {
  HeaderFixture f;
  f.ui.frame(f.body());
  f.click("track_name");
  EXPECT_EQ(f.view.selected_track, f.track().id);
  // Typed text lands after the existing name rather than replacing it.
  f.ui.type_text("X");
  f.ui.frame(f.body());
  f.ui.frame(f.body());
  EXPECT_EQ(f.track().name, "VocalsX");
}

// What the header edits, for comparing the states between undo steps.
struct HeaderState {
  // Only the fields the header's widgets edit; the defaulted == compares all of them.
  bool muted, solo;
  float gain_db, pan;
  std::string name;
  bool operator==(const HeaderState&) const = default;
};
HeaderState state_of(const model::Track& t) {
  return {t.muted, t.solo, t.gain_db, t.pan, t.name};
}

TEST(TrackHeaderUndo, EachGestureTakesOneSnapshotBeforeItsFirstChange) {
  HeaderFixture f;
  f.ui.frame(f.body());
  std::vector<HeaderState> states{state_of(f.track())};
  // After each gesture the undo stack must have grown by exactly one, and the state must differ
  // from the previous one.
  const auto gesture_done = [&f, &states](const char* what) {
    states.push_back(state_of(f.track()));
    EXPECT_EQ(f.project.undo_stack.size(), states.size() - 1) << what;
    EXPECT_NE(states.back(), states[states.size() - 2]) << what << " changed nothing";
  };

  f.click("header_toggle:M");
  gesture_done("mute");

  // A gain drag over several frames; a second drag is a step of its own.
  for (int drag = 0; drag < 2; ++drag) {
    // The second drag starts 20 points further right, so it is a fresh press, not a continuation.
    const ImRect slider = *f.ui.rect_of("value_slider:");
    const ImVec2 from(slider.Min.x + 30.0f + 20.0f * static_cast<float>(drag),
                      slider.GetCenter().y);
    // Six frames of movement must still produce one snapshot for the whole drag.
    f.ui.drag(from, ImVec2(from.x + 40.0f, from.y), 6, f.body());
    gesture_done("gain drag");
  }

  // A pan drag (vertical).
  const ImRect pan = *f.ui.rect_of("knob:");
  // Dragging upward by 30 points over five frames changes the pan.
  f.ui.drag(pan.GetCenter(), ImVec2(pan.GetCenter().x, pan.GetCenter().y - 30.0f), 5, f.body());
  gesture_done("pan drag");

  // One editing of the name: several keys, then a click elsewhere.
  f.click("track_name");
  // Each key goes in on its own frame; together they still count as one rename gesture.
  for (const char* text : {" ", "le", "ad"}) {
    f.ui.type_text(text);
    f.ui.frame(f.body());
  }
  // A click outside the child ends the name edit, which completes the gesture.
  f.ui.click(ImVec2(600.0f, 300.0f), f.body());
  EXPECT_EQ(f.track().name, "Vocals lead");
  gesture_done("rename");

  f.click("header_toggle:S");
  gesture_done("solo");

  // Each undo steps back over exactly one gesture.
  for (std::size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(model::undo(f.project));
    EXPECT_EQ(state_of(f.project.tracks.at(0)), states[i - 1]) << "undo to state " << i - 1;
  }
  EXPECT_TRUE(f.project.undo_stack.empty());
}

TEST(TrackHeaderUndo, MuteThenUndoKeepsTheTrackAndEarlierEdits) {
  // An earlier edit (a fade, say) left one snapshot; muting adds its own, so
  // Ctrl+Z unmutes instead of going back past the earlier edit.
  HeaderFixture f;
  // The snapshot is taken before the gain change, as a real edit would take it.
  model::push_undo_snapshot(f.project);
  f.track().gain_db = -6.0f;  // stands for the earlier edit
  f.ui.frame(f.body());
  f.click("header_toggle:M");
  ASSERT_TRUE(model::undo(f.project));
  ASSERT_EQ(f.project.tracks.size(), 1u);
  EXPECT_FALSE(f.track().muted);
  // Undo restored the state saved by the mute, so the earlier gain edit survives.
  EXPECT_EQ(f.track().gain_db, -6.0f);
}

}  // namespace
}  // namespace vorlane::ui::timeline
