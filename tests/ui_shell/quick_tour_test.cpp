/*
 * Tests the quick tour at two levels. Pure functions are driven through tables: tour_keys maps a
 * frame's key presses to a new step or an end, and place_tour_card and tour_arrow_points put the
 * card and its arrow beside a highlight within the screen. tour_target_highlight and
 * ease_highlight compute and animate the highlighted box, and tour_step_texts builds each step's
 * localized title, body and key hints for a keymap preset. QuickTourFrames then runs
 * show_quick_tour in headless frames on an App started with --tour. It checks step changes, the
 * seen file written on ending, and the eased highlight with its repaint request.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "shell_fixture.hpp"
#include "support/test_env.hpp"
#include "ui/shell/commands/shortcuts.hpp"
#include "ui/shell/modals/quick_tour.hpp"
#include "ui/shell/operations/key_actions.hpp"
#include "ui/toolkit/animation.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::shell::testing {
namespace {

// Each code becomes one plain press with no modifiers.
toolkit::FrameInput keys_of(std::initializer_list<std::int32_t> codes) {
  toolkit::FrameInput in;
  for (std::int32_t c : codes) {
    in.keys.push_back(toolkit::KeyPress{c, 0, toolkit::kModNone, false, false});
  }
  return in;
}

TEST(QuickTourKeys, Table) {
  struct Case {
    const char* name;
    std::uint64_t step;
    std::initializer_list<std::int32_t> keys;
    std::uint64_t step_after;
    bool end;
  };
  // Steps run from 0 to 5, and on step 5 Right and Enter end the tour instead of moving on.
  const Case cases[] = {
      {"escape ends on any step", 2, {key::kEscape}, 2, true},
      {"right moves on", 0, {key::kRight}, 1, false},
      {"enter moves on", 3, {key::kEnter}, 4, false},
      {"right on the last step ends", 5, {key::kRight}, 5, true},
      {"enter on the last step ends", 5, {key::kEnter}, 5, true},
      {"left moves back", 3, {key::kLeft}, 2, false},
      {"left on the first step does nothing", 0, {key::kLeft}, 0, false},
      {"right and left in one frame: one step on", 1, {key::kLeft, key::kRight}, 2, false},
      {"nothing pressed", 4, {}, 4, false},
  };
  // When Left and Right arrive in the same frame on step 1, the outcome is step 2, not back at
  // step 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toolkit::FrameInput in = keys_of(c.keys);
    const TourKeyOutcome out = tour_keys(c.step, in);
    EXPECT_EQ(out.end, c.end);
    // The step of an outcome that ends the tour is not checked.
    if (!c.end) {
      EXPECT_EQ(out.step, c.step_after);
    }
  }
}

// Cards are 348 wide with a 14-point gap to the target and to the screen edge, centred on the
// target where they fit: (100 + 300) / 2 − 174 = 26, placed below at 80 + 14 = 94. The vertical
// cases fit a 228-high card: above a target at 700 it sits at 700 − 14 − 228 = 458, and its lowest
// place is 860 − 14 − 228 = 618.
TEST(QuickTourCard, PlacementTable) {
  const TourRect screen{0.0f, 0.0f, 1400.0f, 860.0f};
  const TourRect narrow{0.0f, 0.0f, 600.0f, 860.0f};
  struct Case {
    const char* name;
    TourRect highlight;
    TourRect screen;
    CardPlacement placement;
    CardPlace expected;
  };
  using P = CardPlacement;
  using E = ArrowEdge;
  const Case cases[] = {
      {"below a target near the top",
       {100, 40, 300, 80},
       screen,
       P::BelowOrAbove,
       {26, 94, 348, E::Top, 200}},
      {"above a target at the bottom",
       {600, 700, 800, 840},
       screen,
       P::BelowOrAbove,
       {526, 458, 348, E::Bottom, 700}},
      {"right of the track headers",
       {0, 80, 245, 460},
       screen,
       P::RightOf,
       {259, 98, 348, E::Left, 270}},
      {"right of, too narrow: below instead",
       {0, 80, 245, 460},
       narrow,
       P::RightOf,
       {14, 474, 348, E::Top, 122.5f}},
      {"left of the side panel",
       {1090, 60, 1400, 620},
       screen,
       P::LeftOf,
       {728, 94, 348, E::Right, 180}},
      {"left of, no room: below or above",
       {200, 60, 500, 620},
       screen,
       P::LeftOf,
       {176, 618, 348, E::Top, 350}},
      {"left and arrow clamped at the left edge",
       {2, 300, 20, 320},
       screen,
       P::BelowOrAbove,
       {14, 334, 348, E::Top, 36}},
      {"clamped to the right, above",
       {1300, 830, 1398, 858},
       screen,
       P::BelowOrAbove,
       {1038, 588, 348, E::Bottom, 1349}},
      {"no room above or below: below, clamped",
       {100, 200, 300, 700},
       screen,
       P::BelowOrAbove,
       {26, 618, 348, E::Top, 200}},
  };
  // A side without room falls back to below or above: 245 + 14 + 348 overflows the 600-wide
  // screen, so the card goes below at 460 + 14 = 474. The arrow stays at the target's centre
  // unless clamped: a target centred at 11 puts the card at 14 and the arrow at 36, 22 in from the
  // card's left edge.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(place_tour_card(c.highlight, c.screen, c.placement), c.expected);
  }
}

TEST(QuickTourCard, ArrowPointsClampToTheCard) {
  // A top arrow at x 36 has its base 7 to each side and 1 inside the card's top edge at 335, and
  // its tip 7 outside the card at 327.
  const TourRect card{14.0f, 334.0f, 362.0f, 560.0f};
  auto p = tour_arrow_points(CardPlace{14, 334, 348, ArrowEdge::Top, 36}, card);
  EXPECT_EQ(p[0].x, 29.0f);
  EXPECT_EQ(p[0].y, 335.0f);
  EXPECT_EQ(p[1].x, 36.0f);
  EXPECT_EQ(p[1].y, 327.0f);
  EXPECT_EQ(p[2].x, 43.0f);
  // Arrow x outside the card's edge zone: 20 points in from the edge.
  p = tour_arrow_points(CardPlace{14, 334, 348, ArrowEdge::Bottom, 0}, card);
  // x 0 is moved to 14 + 20 = 34, and the bottom tip sits 7 below the card at 567.
  EXPECT_EQ(p[1].x, 34.0f);
  EXPECT_EQ(p[1].y, 567.0f);
  // Side arrows clamp y 24 points in.
  p = tour_arrow_points(CardPlace{14, 334, 348, ArrowEdge::Left, 1000}, card);
  // y 1000 is held 24 above the bottom at 560 − 24 = 536, and the left tip is 7 outside the card
  // at x 7.
  EXPECT_EQ(p[1].x, 7.0f);
  EXPECT_EQ(p[1].y, 536.0f);
  p = tour_arrow_points(CardPlace{14, 334, 348, ArrowEdge::Right, 400}, card);
  // y 400 is inside the allowed range and kept, and the right tip is at 362 + 7 = 369.
  EXPECT_EQ(p[1].x, 369.0f);
  EXPECT_EQ(p[1].y, 400.0f);
}

TEST(QuickTourHighlight, TargetPaddingFallbackAndClamp) {
  // The fallback box is centred at (700, 430): 700 − 160 − 3 = 537 and 430 − 60 − 3 = 367. Grown
  // by 5, the meters would span 1195..1405 by −5..45, so x1 and y0 are pulled back to 1398 and 2.
  // tour_screen gives the same rect for 0.01 and 859.99 as for 0 and 860.
  const TourRect screen = tour_screen(0.0f, 0.0f, 1400.0f, 860.0f);
  // Not recorded: a 320 x 120 box in the centre, grown by 3.
  EXPECT_EQ(tour_target_highlight(std::nullopt, 0, screen), (TourRect{537, 367, 863, 493}));
  // The meters grow by 5; the screen's edge minus 2 holds.
  EXPECT_EQ(tour_target_highlight(ScreenRect{1200, 0, 200, 40}, 5, screen),
            (TourRect{1195, 2, 1398, 45}));
  EXPECT_EQ(tour_screen(0.01f, 0.0f, 1400.0f, 859.99f), screen);
}

TEST(QuickTourHighlight, EasingMovesUntilClose) {
  const TourRect target{100, 100, 200, 200};
  // First frame: straight to the target, no repaint.
  HighlightStep s = ease_highlight(std::nullopt, target, 0.016f);
  EXPECT_EQ(s.highlight, target);
  EXPECT_FALSE(s.moving);
  // Far away: t = 1 - e^(-16 dt), dt clamped to 0.004..0.05.
  const TourRect from{0, 100, 200, 200};
  const struct {
    float dt;
    float used;
  } dts[] = {{0.016f, 0.016f}, {0.2f, 0.05f}, {0.0f, 0.004f}};
  // dt 0.016 gives t ≈ 0.226 and x0 ≈ 22.6. A dt of 0.2 is cut to 0.05 and a dt of 0 is raised to
  // 0.004 before the exponent, so a zero-length frame still moves the box a little. x1 already
  // matches the target and stays.
  for (const auto& d : dts) {
    s = ease_highlight(from, target, d.dt);
    const float t = 1.0f - std::exp(-16.0f * d.used);
    EXPECT_FLOAT_EQ(s.highlight.x0, 100.0f * t);
    EXPECT_EQ(s.highlight.x1, 200.0f);
    EXPECT_TRUE(s.moving);
  }
  // Within 0.75 points in all: snaps, no repaint.
  s = ease_highlight(TourRect{100.2f, 100.2f, 200.2f, 200.1f}, target, 0.016f);
  EXPECT_EQ(s.highlight, target);
  EXPECT_FALSE(s.moving);
  s = ease_highlight(TourRect{100.2f, 100.2f, 200.2f, 200.2f}, target, 0.016f);
  EXPECT_TRUE(s.moving);
}

TEST(QuickTourTexts, PresetKeysOfTheFirstStep) {
  // Step 0 has three hints. The split key follows the preset, Ctrl+K for Premiere and S for
  // Vorlane, while the third hint is N under both.
  const TourStepTexts premiere = tour_step_texts(0, KeymapPreset::Premiere, toolkit::Language::En);
  ASSERT_EQ(premiere.hints.size(), 3u);
  EXPECT_EQ(premiere.hints[0].key, "1/2/3");
  EXPECT_EQ(premiere.hints[1].key, "Ctrl+K");
  EXPECT_EQ(premiere.hints[1].label, "Split clip");
  EXPECT_EQ(premiere.hints[2].key, "N");  // S splits under the Premiere keys
  const TourStepTexts plain = tour_step_texts(0, KeymapPreset::Vorlane, toolkit::Language::En);
  EXPECT_EQ(plain.hints[1].key, "S");
  EXPECT_EQ(plain.hints[2].key, "N");
  const TourStepTexts meters = tour_step_texts(5, KeymapPreset::Vorlane, toolkit::Language::En);
  EXPECT_EQ(meters.hints[0].key, "Ctrl+Shift+E");
  EXPECT_NE(meters.body.find("Press Ctrl+Shift+E to export at once"), std::string::npos);
  EXPECT_EQ(tour_step_texts(4, KeymapPreset::Vorlane, toolkit::Language::En).hints[0].key,
            "Ctrl+\\");
  EXPECT_EQ(tour_step_texts(2, KeymapPreset::Vorlane, toolkit::Language::En).hints.size(), 2u);
}

// The tour speaks the user's language: every title, body and hint label of
// Japanese, Chinese and Korean differs from the English one, and so do the
// Vietnamese titles and bodies.
TEST(QuickTourTexts, EveryStepInEveryLanguage) {
  using toolkit::Language;
  // Hint counts must match in every language, but Vietnamese is compared only on titles and
  // bodies, because some of its hint labels equal the English ones.
  for (std::size_t step = 0; step < kTourSteps; ++step) {
    const TourStepTexts en = tour_step_texts(step, KeymapPreset::Vorlane, Language::En);
    for (const Language l : {Language::Vi, Language::Ja, Language::Zh, Language::Ko}) {
      const TourStepTexts t = tour_step_texts(step, KeymapPreset::Vorlane, l);
      EXPECT_NE(t.title, en.title) << step << " " << static_cast<int>(l);
      EXPECT_NE(t.body, en.body) << step << " " << static_cast<int>(l);
      ASSERT_EQ(t.hints.size(), en.hints.size());
      for (std::size_t i = 0; i < t.hints.size() && l != Language::Vi; ++i) {
        // "Mute / Solo" and "WASAPI" stay as they are in Vietnamese.
        EXPECT_NE(t.hints[i].label, en.hints[i].label) << step << " " << static_cast<int>(l);
      }
    }
  }
}

// The last step's ⇧⌘E hint names what the key does with each keymap preset,
// in every language.
TEST(QuickTourTexts, ExportHintSaysWhatTheKeyDoes) {
  // E with two modifier flags set, shown in the hint as Ctrl+Shift+E.
  const std::vector<ShortcutPress> press{ShortcutPress{key::ch('e'), true, true, false}};
  for (const KeymapPreset preset : {KeymapPreset::Vorlane, KeymapPreset::Premiere,
                                    KeymapPreset::Logic, KeymapPreset::Audacity}) {
    const auto action = match_shortcut(preset, press, {}).action;
    ASSERT_TRUE(action.has_value());
    // Each preset binds the press to one of the two mixdown exports, and the hint label must name
    // that preset's format in every language.
    const bool m4a = action->code == KeyActionCode::ExportMixdownM4a;
    ASSERT_TRUE(m4a || action->code == KeyActionCode::ExportMixdownWav24);
    for (std::size_t l = 0; l < toolkit::kLanguageCount; ++l) {
      const TourHint hint =
          tour_step_texts(5, preset, static_cast<toolkit::Language>(l)).hints.at(0);
      EXPECT_EQ(hint.key, "Ctrl+Shift+E");
      EXPECT_NE(hint.label.find(m4a ? "M4A (AAC)" : "WAV 24-bit"), std::string::npos)
          << static_cast<int>(preset) << " " << l << ": " << hint.label;
    }
  }
}

// ---- headless frames -------------------------------------------------------------------------

class QuickTourFrames : public ShellTest {
 protected:
  // Storing a language skips onboarding, and --tour makes make_app start with the tour running.
  std::unique_ptr<App> running_tour() {
    write_setting_file("language.txt", "en");
    auto app = make_app({"vorlane", "--tour"});
    EXPECT_EQ(app->overlay.tour_state, kTourRunning);
    return app;
  }
  // Keys are queued on the headless UI before the frame, so they arrive in that frame's input.
  void frame(App& app, std::initializer_list<std::int32_t> keys = {}) {
    for (std::int32_t k : keys) {
      ui.press_key(k);
    }
    ui.bare_frame([&](toolkit::FrameInput& in) { show_quick_tour(app, in); });
  }
  // Empty until the tour has ended once.
  static std::optional<std::string> tour_seen() { return test::setting_text(kTourSeenFile); }
  toolkit::HeadlessUi ui;
};

TEST_F(QuickTourFrames, EscapeEndsAndWritesTheSeenFile) {
  auto app = running_tour();
  // The first frame moves the state from running to highlighted without writing the seen file.
  frame(*app);
  EXPECT_EQ(app->overlay.tour_state, kTourHighlighted);
  EXPECT_FALSE(tour_seen());
  frame(*app, {key::kEscape});
  EXPECT_EQ(app->overlay.tour_state, kTourOff);
  EXPECT_EQ(tour_seen(), "1");
}

TEST_F(QuickTourFrames, StepsByKeysAndTheLastOneEnds) {
  auto app = running_tour();
  // The FX panel is closed here so that its reopening on step 4 shows.
  app->ui.fx_panel_open = false;
  // Left on step 0 changes nothing.
  frame(*app, {key::kLeft});
  EXPECT_EQ(app->overlay.tour_step, 0u);
  for (std::uint64_t s = 1; s <= 5; ++s) {
    frame(*app, {key::kRight});
    EXPECT_EQ(app->overlay.tour_step, s);
  }
  // Step 4 showed the effects side panel.
  EXPECT_TRUE(app->ui.fx_panel_open);
  EXPECT_FALSE(tour_seen());
  // Enter on step 5 ends the tour and writes the seen file.
  frame(*app, {key::kEnter});
  EXPECT_EQ(app->overlay.tour_state, kTourOff);
  EXPECT_EQ(tour_seen(), "1");
}

TEST_F(QuickTourFrames, HighlightSlidesToANewTargetAndAsksForFrames) {
  auto app = running_tour();
  app->overlay.tour_targets[0] = ScreenRect{100, 10, 200, 30};
  ui.set_delta_time(0.016f);
  frame(*app);
  // The first frame snaps to the target grown by 3 on each side: 100 − 3 = 97, 10 − 3 = 7, 200 + 6
  // = 206 wide and 30 + 6 = 36 high.
  EXPECT_EQ(app->overlay.tour_highlight, (ScreenRect{97, 7, 206, 36}));
  (void)toolkit::take_animation_running();
  // The animation flag was cleared just before, and the target moves 200 right. The highlight's x
  // eases from 97 toward 297 by t of that distance, and the flag is set again to ask for another
  // frame.
  app->overlay.tour_targets[0] = ScreenRect{300, 10, 100, 30};
  frame(*app);
  const float t = 1.0f - std::exp(-16.0f * 0.016f);
  EXPECT_FLOAT_EQ(app->overlay.tour_highlight.x, 97.0f + t * 200.0f);
  EXPECT_TRUE(toolkit::take_animation_running());
}

TEST_F(QuickTourFrames, StartClosesTheModalAndLoadsDemoClipsIntoAnEmptyProject) {
  skip_first_run();
  auto app = make_app();
  // A modal is open and the tour is highlighted on step 3. Starting clears the modal and restarts
  // at step 0 in the running state.
  app->overlay.modal = EditMarkerModal{};
  app->overlay.tour_step = 3;
  app->overlay.tour_state = kTourHighlighted;
  start_quick_tour(*app);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app->overlay.modal));
  EXPECT_EQ(app->overlay.tour_step, 0u);
  EXPECT_EQ(app->overlay.tour_state, kTourRunning);
  // The demo clips are loaded exactly once into the empty project.
  EXPECT_EQ(demo_calls, 1);
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
