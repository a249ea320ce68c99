#include "ui/shell/frame/smoke_script.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell_fixture.hpp"
#include "ui/shell/app/app.hpp"
#include "ui/toolkit/fonts.hpp"

namespace vorlane::ui::shell {
namespace {

EnvLookup env_of(const std::map<std::string, std::string>& vars) {
  return [&vars](const char* name) -> const char* {
    const auto it = vars.find(name);
    return it != vars.end() ? it->second.c_str() : nullptr;
  };
}

TEST(SmokeScript, AUsersStartAsksForNothing) {
  const std::map<std::string, std::string> none;
  const SmokeScript s = read_smoke_script(env_of(none));
  platform::WindowOptions options;
  apply_smoke_window_options(s, options);
  EXPECT_FALSE(options.screenshot || options.resize_after_first_frame || options.scripted_click);
  EXPECT_FALSE(s.screenshot_when || s.click_when);
  EXPECT_TRUE(s.rejected.empty());
  EXPECT_TRUE(s.marker_seconds.empty() && s.languages.empty() && s.menu_ids.empty());
  EXPECT_FALSE(s.demo || s.scale || s.plugins || s.master || s.selection_seconds || s.open_menu ||
               s.jobs);
  EXPECT_EQ(s.fx, SmokeFx::None);
}

TEST(SmokeScript, ReadsEveryStepTheSmokeTestWrites) {
  const std::map<std::string, std::string> vars{
      {"VORLANE_SCREENSHOT", "/tmp/shot.png"},
      {"VORLANE_SCREENSHOT_FRAMES", "0"},
      {"VORLANE_SCREENSHOT_WHEN", "playing:2.5"},
      {"VORLANE_SMOKE_WAIT_SECONDS", "30"},
      {"VORLANE_SMOKE_RESIZE", "900x600"},
      {"VORLANE_SMOKE_CLICK", "12.5,40@6 r"},
      {"VORLANE_SMOKE_MARKERS", "1,3.5"},
      {"VORLANE_SMOKE_DEMO", "1"},
      {"VORLANE_SMOKE_SCALE", "16384,4,0"},
      {"VORLANE_SMOKE_FX", "play"},
      {"VORLANE_SMOKE_PLUGINS", "1"},
      {"VORLANE_SMOKE_MASTER", "1"},
      {"VORLANE_SMOKE_LANGUAGES", "ja,xx,vi"},
      {"VORLANE_SMOKE_SELECTION", "2,6"},
      {"VORLANE_SMOKE_MENU_ID", "302,103@0,303@90"},
      {"VORLANE_SMOKE_OPEN_MENU", "3"},
      {"VORLANE_SMOKE_JOBS", "1"},
  };
  const SmokeScript s = read_smoke_script(env_of(vars));
  platform::WindowOptions options;
  apply_smoke_window_options(s, options);
  ASSERT_TRUE(options.screenshot);
  EXPECT_EQ(options.screenshot->path, "/tmp/shot.png");
  EXPECT_EQ(options.screenshot->after_frames, 1);
  EXPECT_EQ(s.screenshot_when, (SmokeWaitFor{SmokeState::Playing, 2.5}));
  EXPECT_EQ(s.wait_limit_s, 30.0);
  EXPECT_EQ(options.resize_after_first_frame, std::make_pair(900, 600));
  ASSERT_TRUE(options.scripted_click);
  EXPECT_FLOAT_EQ(options.scripted_click->x, 12.5f);
  EXPECT_EQ(options.scripted_click->frame, 6);
  EXPECT_EQ(options.scripted_click->button, 1);
  EXPECT_FALSE(options.scripted_click->waits_for_client || s.click_when);
  EXPECT_EQ(s.marker_seconds, (std::vector<double>{1.0, 3.5}));
  EXPECT_TRUE(s.demo && s.plugins && s.master && s.jobs);
  ASSERT_TRUE(s.scale);
  EXPECT_EQ(s.scale->tracks, 16384U);
  EXPECT_EQ(s.scale->clips, 4U);
  EXPECT_EQ(s.fx, SmokeFx::CardsPlaying);
  EXPECT_EQ(s.languages,
            (std::vector<toolkit::Language>{toolkit::Language::Ja, toolkit::Language::Vi}));
  EXPECT_EQ(s.selection_seconds, std::make_pair(2.0, 6.0));
  // A menu id is queued on the second frame at the earliest: the menu is
  // published at the end of the first.
  EXPECT_EQ(s.menu_ids, (std::vector<std::pair<std::int32_t, int>>{{302, 2}, {103, 2}, {303, 90}}));
  EXPECT_EQ(s.open_menu, std::size_t{3});
}

TEST(SmokeScript, MalformedValuesAreIgnored) {
  const std::map<std::string, std::string> vars{
      {"VORLANE_SCREENSHOT", ""},
      {"VORLANE_SMOKE_RESIZE", "0x600"},
      {"VORLANE_SMOKE_CLICK", "10,10@1"},
      {"VORLANE_SMOKE_MARKERS", "x,1"},
      {"VORLANE_SMOKE_DEMO", "yes"},
      {"VORLANE_SMOKE_SCALE", "1,2"},
      {"VORLANE_SMOKE_FX", "2"},
      {"VORLANE_SMOKE_SELECTION", "6,2"},
      {"VORLANE_SMOKE_MENU_ID", "abc"},
      {"VORLANE_SMOKE_JOBS", ""},
      {"VORLANE_SMOKE_WAIT_SECONDS", "-5"},
  };
  const SmokeScript s = read_smoke_script(env_of(vars));
  EXPECT_FALSE(s.screenshot || s.resize || s.click || s.scale || s.selection_seconds);
  EXPECT_EQ(s.wait_limit_s, kSmokeWaitSeconds);
  EXPECT_TRUE(s.rejected.empty());
  EXPECT_TRUE(s.marker_seconds.empty() && s.menu_ids.empty());
  EXPECT_FALSE(s.demo || s.jobs);
  EXPECT_EQ(s.fx, SmokeFx::None);
}

// A wait for a state nothing can show would hold the run until its limit:
// a misspelt state ends the program at once instead.
TEST(SmokeScript, ClicksGoByFrameOrByStateAndAnUnknownStateIsRejected) {
  struct Case {
    const char* click;
    const char* shot_when;
    bool click_read;
    bool waits;
    int button;
    std::optional<SmokeWaitFor> when;
    bool rejected;
  };
  const Case cases[] = {
      {"12.5,40@6 r", nullptr, true, false, 1, std::nullopt, false},
      {"838,474@update-available", nullptr, true, true, 0,
       SmokeWaitFor{SmokeState::UpdateAvailable, 0.0}, false},
      {"1,2@playing:0.5 r", nullptr, true, true, 1, SmokeWaitFor{SmokeState::Playing, 0.5}, false},
      {"1,2@update-sved", nullptr, false, false, 0, std::nullopt, true},
      {"1,2@playing:soon", nullptr, false, false, 0, std::nullopt, true},
      {"10,10@1", nullptr, false, false, 0, std::nullopt, false},
      {"10,10@2", "jobs-done!", true, false, 0, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click);
    std::map<std::string, std::string> vars{{"VORLANE_SCREENSHOT", "/tmp/shot.png"},
                                            {"VORLANE_SMOKE_CLICK", c.click}};
    if (c.shot_when != nullptr) {
      vars["VORLANE_SCREENSHOT_WHEN"] = c.shot_when;
    }
    const SmokeScript s = read_smoke_script(env_of(vars));
    ASSERT_EQ(s.click.has_value(), c.click_read);
    if (s.click) {
      EXPECT_EQ(s.click->waits_for_client, c.waits);
      EXPECT_EQ(s.click->button, c.button);
    }
    EXPECT_EQ(s.click_when, c.when);
    EXPECT_EQ(!s.rejected.empty(), c.rejected);
  }
}

// Each state against the facts that tell it from its neighbours. The update
// states count only once the automatic check was asked for: it turned the
// window back to checking for a moment, under the smoke test's click.
TEST(SmokeState, WhatEachStateNeedsToBeShown) {
  using W = tools::UpdateWindowState;
  const auto update = [](W window, bool required, bool saved, bool to_come) {
    SmokeFacts f;
    f.update_window = window;
    f.update_required = required;
    f.update_saved = saved;
    f.update_check_to_come = to_come;
    return f;
  };
  SmokeFacts jobs_done;
  jobs_done.jobs_done = true;
  SmokeFacts at_1_9;
  at_1_9.playhead_s = 1.9;
  SmokeFacts at_2;
  at_2.playhead_s = 2.0;
  SmokeFacts stopped_closed;
  struct Case {
    const char* name;
    const char* state;
    SmokeFacts facts;
    bool shown;
  };
  const Case cases[] = {
      {"available", "update-available", update(W::Available, false, false, false), true},
      {"available, check to come", "update-available", update(W::Available, false, false, true),
       false},
      {"available but required", "update-available", update(W::Available, true, false, false),
       false},
      {"available but saved", "update-available", update(W::Available, false, true, false), false},
      {"closed", "update-available", stopped_closed, false},
      {"saved", "update-saved", update(W::Available, false, true, false), true},
      {"saved, checking again", "update-saved", update(W::Checking, false, true, false), false},
      {"saved, check to come", "update-saved", update(W::Available, false, true, true), false},
      {"required", "update-required", update(W::Available, true, false, false), true},
      {"required, check to come", "update-required", update(W::Available, true, false, true),
       false},
      {"required while checking", "update-required", update(W::Checking, true, false, false),
       false},
      {"checking", "update-checking", update(W::Checking, false, false, false), true},
      {"downloading", "update-downloading", update(W::Downloading, false, false, false), true},
      {"downloading, not checking", "update-checking", update(W::Downloading, false, false, false),
       false},
      {"error", "update-error", update(W::Error, false, false, false), true},
      {"up to date is no error", "update-error", update(W::UpToDate, false, false, false), false},
      {"jobs done", "jobs-done", jobs_done, true},
      {"jobs running", "jobs-done", stopped_closed, false},
      {"short of the playhead", "playing:2", at_1_9, false},
      {"at the playhead", "playing:2", at_2, true},
      {"stopped", "playing:0", stopped_closed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<SmokeWaitFor> wait = parse_smoke_state(c.state);
    ASSERT_TRUE(wait);
    EXPECT_EQ(smoke_state_shown(*wait, c.facts), c.shown);
  }
}

// A step acts once the state has held for the settle frames (an auto-sized
// window is drawn a frame at its old size), and a wait that runs out gives
// up instead of holding the run.
TEST(SmokeWait, ReadyAfterTheSettleFramesGivenUpAtTheLimit) {
  static_assert(kSmokeSettleFrames == 3, "the rows below count three frames");
  using S = SmokeWaitStep;
  struct Case {
    const char* name;
    std::vector<std::pair<bool, double>> frames;  // shown, seconds since the start
    std::vector<S> steps;
  };
  const Case cases[] = {
      {"held",
       {{true, 1}, {true, 2}, {true, 3}, {true, 4}},
       {S::Waiting, S::Waiting, S::Ready, S::Ready}},
      {"a gap starts again",
       {{true, 1}, {true, 2}, {false, 3}, {true, 4}, {true, 5}, {true, 6}},
       {S::Waiting, S::Waiting, S::Waiting, S::Waiting, S::Waiting, S::Ready}},
      {"gone after ready",
       {{true, 1}, {true, 2}, {true, 3}, {false, 4}},
       {S::Waiting, S::Waiting, S::Ready, S::Waiting}},
      {"never shown", {{false, 1}, {false, 9.9}, {false, 10}}, {S::Waiting, S::Waiting, S::GaveUp}},
      {"ready as the limit passes",
       {{true, 8}, {true, 9}, {true, 11}},
       {S::Waiting, S::Waiting, S::Ready}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmokeWait wait{SmokeWaitFor{SmokeState::JobsDone, 0.0}};
    std::vector<S> got;
    for (const auto& [shown, elapsed] : c.frames) {
      got.push_back(smoke_wait_step(wait, shown, elapsed, 10.0));
    }
    EXPECT_EQ(got, c.steps);
  }
}

// A wait that runs out must end the run with a message naming the state:
// unreported, the program would draw on until the smoke script's own limit
// killed it, and the log would not say what it waited for. The App's clock
// is moved by hand; no frame shows the state (no scripted jobs, the update
// window closed, the engine stopped).
TEST(SmokeRun, AWaitThatRunsOutFailsTheRunNamingItsState) {
  struct Case {
    const char* click;  // VORLANE_SMOKE_CLICK, or none
    const char* shot_when;
    const char* failure;  // the start of the message at the limit
  };
  const Case cases[] = {
      {nullptr, "jobs-done", "smoke: the screenshot waited 2 s for jobs-done, which did not show;"},
      {nullptr, "playing:1.5", "smoke: the screenshot waited 2 s for playing:1.5, which did not"},
      {"838,474@update-available", nullptr,
       "smoke: the click waited 2 s for update-available, which did not show;"},
      // Both run out in the same frame: the click's wait is told.
      {"838,474@update-saved", "jobs-done", "smoke: the click waited 2 s for update-saved, which"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    std::map<std::string, std::string> vars{{"VORLANE_SCREENSHOT", "/tmp/shot.png"},
                                            {"VORLANE_SMOKE_WAIT_SECONDS", "2"}};
    if (c.click != nullptr) {
      vars["VORLANE_SMOKE_CLICK"] = c.click;
    }
    if (c.shot_when != nullptr) {
      vars["VORLANE_SCREENSHOT_WHEN"] = c.shot_when;
    }
    const SmokeScript script = read_smoke_script(env_of(vars));
    ASSERT_TRUE(script.rejected.empty());
    testing::FakeClock clock;
    App app;
    app.clock = clock.clock();
    SmokeRun run(script);
    run.start(app);
    const Instant started = clock.now;
    using std::chrono::milliseconds;
    for (const milliseconds at : {milliseconds(0), milliseconds(1000), milliseconds(1999)}) {
      SCOPED_TRACE(at.count());
      clock.now = started + at;
      platform::FrameResult r;
      run.after_frame(app, r);
      EXPECT_EQ(r.script_failure, "");
      EXPECT_FALSE(r.click_ready);
      EXPECT_EQ(r.screenshot_ready, c.shot_when == nullptr);
    }
    clock.now = started + milliseconds(2000);
    platform::FrameResult r;
    run.after_frame(app, r);
    EXPECT_TRUE(r.script_failure.starts_with(c.failure)) << r.script_failure;
    EXPECT_NE(r.script_failure.find("the window shows: update window closed"), std::string::npos)
        << r.script_failure;
    EXPECT_FALSE(r.click_ready);
    EXPECT_EQ(r.screenshot_ready, c.shot_when == nullptr);
  }
}

class SmokePlayTest : public testing::ShellTest {};

// No frame is shown until the fonts are in. Played from the start, the
// Master Bus scene's playhead ran on while they baked: on a busy machine
// both of its shots, half a second and two seconds in, were of the first
// frame shown, and the same. Playing waits for the fonts; so does the
// rack's scene that plays.
TEST_F(SmokePlayTest, AScenePlaysFromTheFirstFrameShown) {
  struct Case {
    const char* var;
    const char* value;
  };
  add_default_output("Speakers");
  for (const Case c : {Case{"VORLANE_SMOKE_MASTER", "1"}, Case{"VORLANE_SMOKE_FX", "play"}}) {
    SCOPED_TRACE(c.var);
    const std::map<std::string, std::string> vars{{"VORLANE_SCREENSHOT", "/tmp/shot.png"},
                                                  {c.var, c.value}};
    const SmokeScript script = read_smoke_script(env_of(vars));
    ASSERT_TRUE(script.rejected.empty());
    std::unique_ptr<App> app = make_app();
    app->doc.project.tracks.emplace_back();  // the rack's scene needs a track
    ImGuiContext* imgui = ImGui::CreateContext();
    toolkit::ToolkitContext tk;
    toolkit::attach_toolkit_context(tk);
    tk.pending_fonts = toolkit::Language::En;  // asked for, not yet baked
    SmokeRun run(script);
    run.start(*app);
    run.frame(*app, 1);
    run.frame(*app, 2);
    EXPECT_FALSE(engine_view_of(app->audio.engine).playing);
    tk.pending_fonts.reset();  // in
    run.frame(*app, 3);
    EXPECT_TRUE(engine_view_of(app->audio.engine).playing);
    app.reset();
    ImGui::DestroyContext(imgui);
  }
}

}  // namespace
}  // namespace vorlane::ui::shell
