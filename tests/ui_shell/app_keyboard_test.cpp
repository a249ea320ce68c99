/*
 * Key presses are driven through the frame steps that run before the panels, on an App built by
 * the shell fixture with the keyboard and effect hooks installed, and playback, modal and track
 * state are checked after each frame. The tests also load the demo clips and run offline renders
 * through the hooks. A last test checks that the texts for key actions, offline effects and demo
 * clips fill every language variant and keep the same number of placeholders in each.
 */
#include "ui/shell/operations/app_keyboard.hpp"
#include "ui/shell/operations/key_actions.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "shell_fixture.hpp"
#include "ui/shell/commands/command_texts.hpp"
#include "ui/shell/frame/app_update.hpp"
#include "ui/shell/operations/demo_clips.hpp"

namespace vorlane::ui::shell::testing {
namespace {

class KeyboardAppTest : public ShellTest {
 protected:
  // The order matters: the first run is skipped and a default output is added before make_app, so
  // the App finds a device and can open a stream; the hooks are installed only once the App that
  // owns them exists.
  void SetUp() override {
    ShellTest::SetUp();
    skip_first_run();
    add_default_output("Speakers");
    app = make_app();
    install_keyboard_and_effects(app->hooks);
  }
  // One frame's steps before the panels with these key presses.
  void frame_with_keys(std::vector<toolkit::KeyPress> keys) {
    FrameContext ctx;
    ctx.input.keys = std::move(keys);
    // Each call builds a fresh FrameContext, so keys never carry over from one frame to the next;
    // an empty vector gives a frame with no key presses.
    frame_steps_before_panels(*app, ctx);
  }
  // Reads the atomic flag in the engine's shared block, the state the audio side plays from.
  bool playing() { return app->audio.engine.shared()->playing.load(); }
  std::unique_ptr<App> app;
};

toolkit::KeyPress press(std::int32_t key, std::uint16_t mods = toolkit::kModNone) {
  toolkit::KeyPress k;
  k.keycode = key;
  k.mods = mods;
  return k;
}

TEST_F(KeyboardAppTest, SpaceStartsAndStopsPlaybackThroughTheFrame) {
  ASSERT_TRUE(output_stream_open(app->audio.engine));
  frame_with_keys({press(key::kSpace)});
  EXPECT_TRUE(playing());
  // A frame with no keys leaves playback running, so Space toggles playback rather than holding it
  // on.
  frame_with_keys({});
  EXPECT_TRUE(playing());
  frame_with_keys({press(key::kSpace)});
  EXPECT_FALSE(playing());
}

TEST_F(KeyboardAppTest, TourAndOnboardingTakeTheKeys) {
  app->overlay.tour_state = kTourRunning;
  // While the tour runs, Space never reaches the playback binding.
  frame_with_keys({press(key::kSpace)});
  EXPECT_FALSE(playing());
  app->overlay.tour_state = kTourOff;
  app->overlay.modal = LanguageOnboardingModal{};
  // Escape leaves the onboarding modal open, unlike the marker editor further down, which Escape
  // closes back to std::monostate.
  frame_with_keys({press(key::kEscape)});
  EXPECT_TRUE(std::holds_alternative<LanguageOnboardingModal>(app->overlay.modal));
  app->overlay.modal = EditMarkerModal{};
  frame_with_keys({press(key::kSpace)});
  EXPECT_FALSE(playing());
  frame_with_keys({press(key::kEscape)});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app->overlay.modal));
  // The preset byte of the App picks the bindings: Logic's M mutes.
  app->doc.project.tracks.push_back(model::Track{});
  app->settings.keymap_preset = 2;
  frame_with_keys({press(key::ch('m'))});
  EXPECT_TRUE(app->doc.project.tracks[0].muted);
}

TEST_F(KeyboardAppTest, DemoClipsSelectTheChirpAndFitTheView) {
  app->ui.view.lane_width = 900.0f;
  load_demo_clips(*app);
  ASSERT_EQ(app->doc.project.tracks.size(), 3u);
  EXPECT_EQ(app->ui.view.selected_track, app->doc.project.tracks[0].id);
  // Fitting the view gives 0.85 × 900 / 5 = 153 pixels per second, with the scroll reset to zero.
  EXPECT_DOUBLE_EQ(app->ui.view.px_per_s, 0.85 * 900.0 / 5.0);
  EXPECT_EQ(app->ui.view.scroll_s, 0.0);
  EXPECT_EQ(app->jobs.status_text, "Loaded 3-Track Demo. Press Space to play.");
}

TEST_F(KeyboardAppTest, OfflineRenderOfAnEmptyProjectReportsIt) {
  int cleared = 0;
  app->hooks.clear_spectrogram_cache = [&](App&) { ++cleared; };
  // On an empty project the render fails with an error status prefixed by the effect's name, and
  // the spectrogram cache is left alone; once the demo clips are loaded, it succeeds, clears the
  // cache exactly once and appends " (FX)" to the first clip's name.
  app->hooks.apply_offline_render(*app, dsp::ReverbConfig{}, "Stereo Reverb");
  EXPECT_EQ(app->jobs.status_text, "Stereo Reverb: Audio stream contains no frames");
  EXPECT_EQ(app->jobs.status_kind, kStatusError);
  EXPECT_EQ(cleared, 0);
  load_demo_clips(*app);
  app->hooks.apply_offline_render(*app, dsp::ParametricEqConfig{}, "Parametric EQ");
  EXPECT_EQ(app->jobs.status_text, "Applied 'Parametric EQ'.");
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(app->doc.project.tracks[0].clips[0].name, "Chirp Sweep (200Hz–4kHz) (FX)");
}

TEST(KeyboardTexts, EveryVariantPresentWithTheSamePlaceholders) {
  std::vector<toolkit::LocalText> all = key_action_texts();
  for (auto more : {offline_effect_texts(), demo_clip_texts()}) {
    all.insert(all.end(), more.begin(), more.end());
  }
  for (const toolkit::LocalText& t : all) {
    // Counts every '{' in a variant, so each translation must hold as many placeholders as t[1],
    // the variant printed when a check fails.
    const auto holes = [](std::string_view s) { return std::ranges::count(s, '{'); };
    for (std::string_view v : t) {
      EXPECT_FALSE(v.empty()) << t[1];
      EXPECT_EQ(holes(v), holes(t[1])) << v;
    }
  }
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
