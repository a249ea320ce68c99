/*
 * Tests the shell's modal layer at three levels: the pure onboarding key handler, the layer run
 * through headless frames, and the report-applying helpers called directly. In each frame,
 * show_modals runs before show_quick_tour on the same input. So a tour started by a modal sees the
 * keys the modal already consumed. The fixture swaps app hooks for counters and gives background
 * jobs to a queue that never runs them. Effects are read back from app state, status text, the
 * undo stack and the settings files in the app data directory.
 */
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <set>

#include "media/generators.hpp"
#include "model/tracks.hpp"
#include "shell_fixture.hpp"
#include "support/test_env.hpp"
#include "ui/shell/app/settings_files.hpp"
#include "ui/shell/commands/shortcuts.hpp"
#include "ui/shell/jobs/job_services.hpp"
#include "ui/shell/modals/modal_actions.hpp"
#include "ui/shell/modals/modal_layer.hpp"
#include "ui/shell/modals/quick_tour.hpp"
#include "ui/shell/operations/key_actions.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::shell::testing {
namespace {

using test::setting_text;

// Each code becomes a fresh press with no modifiers and both flags false, in the order given,
// since order decides which key wins.
toolkit::FrameInput keys_of(std::initializer_list<std::int32_t> codes) {
  toolkit::FrameInput in;
  for (std::int32_t c : codes) {
    in.keys.push_back(toolkit::KeyPress{c, 0, toolkit::kModNone, false, false});
  }
  return in;
}

// ---- onboarding keys (pure) ---------------------------------------------------------

TEST(OnboardingKeys, TableOfPresses) {
  // The inputs are step, language and preset. The expected outputs are the return value and the
  // three values after the call. A result of 255 means the wizard stays open. Languages wrap over
  // 0..4 and presets over 0..3, so Up on preset 0 gives 3.
  struct Case {
    const char* name;
    std::uint8_t step, language, preset;
    std::initializer_list<std::int32_t> keys;
    std::uint8_t result, step_after, language_after, preset_after;
  };
  // "escape wins over enter" keeps step 0 though Enter came first: Escape is looked for over the
  // whole frame before Enter is acted on. "enter wins over arrows" keeps language 1: the Down
  // before it is dropped.
  const Case cases[] = {
      {"enter moves on", 0, 1, 0, {key::kEnter}, 255, 1, 1, 0},
      {"enter on the last step finishes blank", 2, 1, 0, {key::kEnter}, 1, 2, 1, 0},
      {"keypad enter is enter", 1, 1, 0, {key::kKeypadEnter}, 255, 2, 1, 0},
      {"down on ko wraps to vi", 0, 4, 0, {key::kDown}, 255, 0, 0, 0},
      {"up on vi wraps to ko", 0, 0, 0, {key::kUp}, 255, 0, 4, 0},
      {"down on step 1 is the next preset", 1, 2, 1, {key::kDown}, 255, 1, 2, 2},
      {"up on the first preset wraps", 1, 2, 0, {key::kUp}, 255, 1, 2, 3},
      {"arrows do nothing on step 2", 2, 2, 0, {key::kDown}, 255, 2, 2, 0},
      {"escape wins over enter", 0, 1, 0, {key::kEnter, key::kEscape}, 0, 0, 1, 0},
      {"enter wins over arrows", 0, 1, 0, {key::kDown, key::kEnter}, 255, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state per row, so no step or language leaks from one row into the next.
    OnboardingState st;
    st.step = c.step;
    st.language = c.language;
    std::uint8_t preset = c.preset;
    toolkit::FrameInput in = keys_of(c.keys);
    EXPECT_EQ(onboarding_keys(st, preset, in), c.result);
    EXPECT_EQ(st.step, c.step_after);
    EXPECT_EQ(st.language, c.language_after);
    EXPECT_EQ(preset, c.preset_after);
  }
  // Escape gives what the wizard was opened with.
  OnboardingState st;
  // Escape returns dismiss_result as it stands rather than a fixed code. In the table rows it was
  // left at its default and gave 0.
  st.dismiss_result = 1;
  std::uint8_t preset = 0;
  toolkit::FrameInput escape = keys_of({key::kEscape});
  EXPECT_EQ(onboarding_keys(st, preset, escape), 1);
  // The Escape must be marked consumed so a tour started in the same frame does not treat it as
  // its own dismissal.
  EXPECT_TRUE(escape.keys[0].consumed) << "the tour after it must not see it";
  // A repeat counts, modifiers are ignored.
  toolkit::FrameInput in;
  // Shift and the repeat flag are both set. The press still counts as Enter and moves step 0 to 1.
  in.keys.push_back(toolkit::KeyPress{key::kEnter, 0, toolkit::kModShift, true, false});
  OnboardingState moved;
  EXPECT_EQ(onboarding_keys(moved, preset, in), 255);
  EXPECT_EQ(moved.step, 1);
}

// ---- the layer in headless frames -------------------------------------------------------

class ModalLayerTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Counts requests for the file import dialog, which the open-files onboarding result triggers.
    hooks.show_import_dialog = [this](App&) { ++import_dialogs; };
    // Jobs are queued here and never run.
    auto services = std::make_shared<JobServices>();
    // ManualJobs only queues what start_job is given. The plugin test counts jobs.queued to see
    // that a background job was started.
    services->start_job = jobs.starter();
    hooks.job_services = services;
  }
  /// An App that starts without onboarding or tour.
  std::unique_ptr<App> settled_app() {
    // Must run before make_app, or the app opens the onboarding wizard at start.
    skip_first_run();
    return make_app();
  }
  /// One frame of the layer with `keys` pressed, and after it the quick
  /// tour over the same keys, as the frame draws them.
  void frame(App& app, std::initializer_list<std::int32_t> keys = {}) {
    for (std::int32_t k : keys) {
      ui.press_key(k);
    }
    // Modals come first, then the tour, as in a real frame. Tests about keys reaching or not
    // reaching the tour depend on this order.
    ui.bare_frame([&](toolkit::FrameInput& in) {
      show_modals(app, in);
      show_quick_tour(app, in);
    });
  }
  toolkit::HeadlessUi ui;
  ManualJobs jobs;
  int import_dialogs = 0;
};

TEST_F(ModalLayerTest, EnterThreeTimesFinishesAsABlankStart) {
  auto app = settled_app();
  OnboardingState st;
  // language_at_open is set with language, so a restore would land on the same value: 1, which is
  // English.
  st.language = st.language_at_open = 1;
  app->overlay.modal = LanguageOnboardingModal{st};
  frame(*app, {key::kEnter});
  frame(*app, {key::kEnter});
  // Two Enters go from step 0 to 1 to 2, and the wizard is still open. The third Enter finishes
  // with the blank-start result.
  ASSERT_TRUE(std::holds_alternative<LanguageOnboardingModal>(app->overlay.modal));
  EXPECT_EQ(std::get<LanguageOnboardingModal>(app->overlay.modal).state.step, 2);
  frame(*app, {key::kEnter});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app->overlay.modal));
  EXPECT_EQ(app->jobs.status_text, "Ready to edit · Drop audio files or press R to record.");
  EXPECT_EQ(setting_text("language.txt"), "en");
  EXPECT_EQ(setting_text("theme.txt"), "light");
  EXPECT_TRUE(setting_text("keymap.txt").has_value());
  // The state was built by hand with follow_with_tour at its default. Finishing therefore leaves
  // the tour off.
  EXPECT_EQ(app->overlay.tour_state, kTourOff);  // opened without the tour switch
}

TEST_F(ModalLayerTest, EscapeAtFirstStartSavesAndStartsTheTour) {
  // Opened at first start, Escape saves the current choices instead of restoring them.
  auto app = make_app();  // no language.txt: the wizard opens at start
  ASSERT_TRUE(std::holds_alternative<LanguageOnboardingModal>(app->overlay.modal));
  // Cleared after start-up, so only the font load caused by this Escape is counted: exactly one,
  // for the current language.
  font_calls.clear();
  frame(*app, {key::kEscape});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app->overlay.modal));
  EXPECT_EQ(setting_text("language.txt"), std::string(language_file_code(app->settings.language)));
  EXPECT_TRUE(setting_text("theme.txt").has_value());
  EXPECT_TRUE(setting_text("keymap.txt").has_value());
  // The tour it starts sees no Escape: it runs, and its seen-file waits.
  EXPECT_NE(app->overlay.tour_state, kTourOff);
  EXPECT_EQ(app->overlay.tour_step, 0u);
  // The tour did not see the Escape, so it stays on its first step and does not write its seen
  // file yet.
  EXPECT_FALSE(setting_text("tour_seen_v1.txt").has_value());
  EXPECT_EQ(app->jobs.status_kind, kStatusInfo);
  EXPECT_FALSE(app->jobs.status_text.empty());
  EXPECT_EQ(font_calls,
            std::vector<std::uint8_t>{static_cast<std::uint8_t>(app->settings.language)});
}

TEST_F(ModalLayerTest, EnterThreeTimesAtFirstStartShowsTheTourFromItsFirstStep) {
  auto app = make_app();  // the wizard with the tour switch on
  ASSERT_TRUE(std::holds_alternative<LanguageOnboardingModal>(app->overlay.modal));
  for (int i = 0; i < 3; ++i) {
    frame(*app, {key::kEnter});
  }
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app->overlay.modal));
  EXPECT_NE(app->overlay.tour_state, kTourOff);
  EXPECT_EQ(app->overlay.tour_step, 0u);
  // The next Enter is the tour's own.
  frame(*app, {key::kEnter});
  EXPECT_EQ(app->overlay.tour_step, 1u);
}

TEST_F(ModalLayerTest, EscapeFromTheMenuRestoresTheChoicesAndWritesNothing) {
  auto app = settled_app();
  // Removed so the test can prove afterwards that dismissing the wizard wrote no language file.
  std::filesystem::remove(*core::app_data_dir() / "language.txt");
  OnboardingState st;
  st.language = st.language_at_open = 1;
  st.keymap_at_open = 0;
  st.theme_at_open = 0;
  app->overlay.modal = LanguageOnboardingModal{st};
  // Live changes: the language by key, the theme and preset as the content
  // would set them.
  frame(*app, {key::kDown});
  // Down moves language 1 to 2, which maps to Japanese. The change is applied live while the
  // wizard is open.
  EXPECT_EQ(app->settings.language, Language::Ja);
  app->settings.dark_theme = true;
  app->settings.palette = toolkit::theme_palette(true);
  app->settings.keymap_preset = 2;
  // Escape on a wizard opened this way restores every at-open value (1 is English, 0 the light
  // theme and preset 0). It writes no file and starts no tour.
  frame(*app, {key::kEscape});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app->overlay.modal));
  EXPECT_EQ(app->settings.language, Language::En);
  EXPECT_FALSE(app->settings.dark_theme);
  EXPECT_FALSE(app->settings.palette.dark);
  EXPECT_EQ(app->settings.keymap_preset, 0);
  EXPECT_FALSE(setting_text("language.txt"));
  EXPECT_FALSE(setting_text("theme.txt"));
  EXPECT_FALSE(setting_text("keymap.txt"));
  EXPECT_EQ(app->overlay.tour_state, kTourOff);
}

// The card: fill `chrome_bg` in the dark theme and `panel_bg` in the light
// one, outlined in `border_strong`, both to the card's rounded edge: none of
// it falls outside the clip rectangle it is drawn with.
TEST_F(ModalLayerTest, OnboardingCardFrameColours) {
  auto app = settled_app();
  // The content reports nothing, so the frame holds only the card itself. The colour checks then
  // see no content draws.
  app->hooks.show_onboarding = [](OnboardingState&, App&, const PanelFrame&, float) {
    return OnboardingReport{};
  };
  for (const bool dark : {false, true}) {
    app->settings.dark_theme = dark;
    app->settings.palette = toolkit::theme_palette(dark);
    app->overlay.modal = LanguageOnboardingModal{};
    frame(*app);
    const ImGuiWindow* w = ImGui::FindWindowByName(kOnboardingWindowId);
    ASSERT_NE(w, nullptr);
    const toolkit::ThemePalette& pal = app->settings.palette;
    const ImU32 fill = toolkit::to_imu32(dark ? pal.chrome_bg : pal.panel_bg);
    const ImU32 outline = toolkit::to_imu32(pal.border_strong);
    std::set<ImU32> colours;
    const ImDrawList& dl = *w->DrawList;
    // Walks every index of each draw command to its vertex. IdxBuffer entries are relative to the
    // command's VtxOffset, so it is added before indexing VtxBuffer.
    for (const ImDrawCmd& cmd : dl.CmdBuffer) {
      for (unsigned int i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; ++i) {
        const ImDrawVert& v =
            dl.VtxBuffer[static_cast<int>(dl.IdxBuffer[static_cast<int>(i)] + cmd.VtxOffset)];
        colours.insert(v.col);
        // Only fill and outline vertices are bound by the clip check. Vertices of any other colour
        // are just collected.
        if (v.col != fill && v.col != outline) {
          continue;
        }
        // Anti-aliasing reaches a point past the edge.
        const bool inside = v.pos.x >= cmd.ClipRect.x - 1.0f && v.pos.y >= cmd.ClipRect.y - 1.0f &&
                            v.pos.x <= cmd.ClipRect.z + 1.0f && v.pos.y <= cmd.ClipRect.w + 1.0f;
        ASSERT_TRUE(inside) << dark << ": clipped at " << v.pos.x << "," << v.pos.y;
      }
    }
    // Both colours must actually appear, so the clip check above cannot pass on an empty draw
    // list.
    EXPECT_TRUE(colours.contains(fill)) << dark;
    EXPECT_TRUE(colours.contains(outline)) << dark;
  }
}

TEST_F(ModalLayerTest, OnboardingResultsFromTheContent) {
  auto app = settled_app();
  int demo = 0;
  app->hooks.load_demo_clips = [&](App&) { ++demo; };
  std::uint8_t result = kOnboardingDemo;
  // The content hook receives the card width, 480 here. Its report's second value of 1 is what
  // leads to the dark theme and theme.txt "dark" checked below.
  app->hooks.show_onboarding = [&](OnboardingState& s, App&, const PanelFrame&, float width) {
    EXPECT_EQ(width, 480.0f);
    // Language 3 set by the content shows up as Chinese in the settings, so the content's edits to
    // the state are applied.
    s.language = 3;
    return OnboardingReport{result, 1};
  };
  OnboardingState st;
  // With the tour switch on, the demo result loads the demo clips and starts the tour in the same
  // frame.
  st.follow_with_tour = 1;
  app->overlay.modal = LanguageOnboardingModal{st};
  frame(*app);
  EXPECT_EQ(demo, 1);
  EXPECT_EQ(app->settings.language, Language::Zh);
  EXPECT_TRUE(app->settings.dark_theme);
  EXPECT_EQ(setting_text("theme.txt"), "dark");
  EXPECT_NE(app->overlay.tour_state, kTourOff);  // drawn in the same frame

  // Opening files starts no tour, whatever the switch says.
  app->overlay.tour_state = kTourOff;
  app->overlay.modal = LanguageOnboardingModal{st};
  // Same switch, but the open-files result only calls the import dialog hook; the tour stays off.
  result = kOnboardingOpenFiles;
  frame(*app);
  EXPECT_EQ(import_dialogs, 1);
  EXPECT_EQ(app->overlay.tour_state, kTourOff);
}

TEST_F(ModalLayerTest, RequiredUpdateReplacesEveryModalEveryFrameAndCannotClose) {
  auto app = settled_app();
  int content_frames = 0;
  int tool_frames = 0;
  bool shown_required = false;
  // The content reports a close request every frame. While an update is required, neither that
  // request nor Escape may close the window.
  app->hooks.show_update_dialog = [&](App&, const PanelFrame&, bool required) {
    shown_required = required;
    ++content_frames;
    return UpdateWindowReport{true, false, false};
  };
  app->hooks.show_dialogs = [&](ModalState&, App&, const PanelFrame&) {
    ++tool_frames;
    return ToolWindowReport{};
  };
  app->update.update_check = update::UpdateCheckResult{};
  app->update.update_required = true;
  // Tool modals, onboarding, a marker edit and no modal at all are each replaced within one frame.
  // That gives four content calls and no tool-window calls.
  const ModalState others[] = {GenerateToneModal{}, LanguageOnboardingModal{}, EditMarkerModal{},
                               std::monostate{}};
  for (const ModalState& m : others) {
    app->overlay.modal = m;
    frame(*app, {key::kEscape});
    EXPECT_TRUE(std::holds_alternative<SoftwareUpdateModal>(app->overlay.modal));
  }
  EXPECT_EQ(content_frames, 4);
  EXPECT_EQ(tool_frames, 0);
  EXPECT_TRUE(shown_required);

  // Not required: a close request closes, unless a download runs.
  app->update.update_required = false;
  // No longer required, the close request is still refused while an install is in flight. It
  // closes once the flag is cleared.
  app->update.update_install_in_flight = true;
  frame(*app);
  EXPECT_TRUE(std::holds_alternative<SoftwareUpdateModal>(app->overlay.modal));
  app->update.update_install_in_flight = false;
  frame(*app);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app->overlay.modal));
}

TEST_F(ModalLayerTest, InstallRequestStartsOneDownload) {
  auto app = settled_app();
  std::vector<std::string> started;
  app->hooks.start_update_download = [&](App&, std::string url, std::string sha, std::string v) {
    // URL, checksum and version are joined with '|' so one comparison checks all three arguments
    // and the number of starts.
    started.push_back(url + "|" + sha + "|" + v);
  };
  update::UpdateCheckResult r;
  r.download_url = "https://example.invalid/v.zip";
  r.sha256 = "ab";
  r.latest_version = "0.2.0";
  app->update.update_check = r;
  app->update.update_error = "old";
  apply_update_window_report(*app, UpdateWindowReport{false, false, true});
  // The first request set update_install_in_flight, so this second one starts nothing.
  apply_update_window_report(*app, UpdateWindowReport{false, false, true});  // runs already
  EXPECT_EQ(started, std::vector<std::string>{"https://example.invalid/v.zip|ab|0.2.0"});
  EXPECT_TRUE(app->update.update_install_in_flight);
  // Starting a download clears the earlier error message.
  EXPECT_FALSE(app->update.update_error);
}

TEST_F(ModalLayerTest, ToolWindowReportsApplyCloseOrKeepTheEdits) {
  auto app = settled_app();
  ToolWindowReport report;
  // The report is captured by reference, so each section below changes what the next frame's hook
  // returns.
  app->hooks.show_dialogs = [&](ModalState& m, App&, const PanelFrame&) {
    if (auto* tone = std::get_if<GenerateToneModal>(&m)) {
      tone->frequency_hz = 880.0f;
    }
    return report;
  };
  // No request: the edit is written back.
  app->overlay.modal = GenerateToneModal{};
  frame(*app);
  ASSERT_TRUE(std::holds_alternative<GenerateToneModal>(app->overlay.modal));
  // With no request in the report, the hook's edit to the modal is written back into the overlay.
  EXPECT_EQ(std::get<GenerateToneModal>(app->overlay.modal).frequency_hz, 880.0f);
  // Close with a scan request: closed, and the scan still runs.
  report.close = true;
  report.rescan = true;
  app->overlay.modal = AudioUnitBrowserModal{};
  frame(*app);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app->overlay.modal));
  // Closing does not drop the rescan request: the Audio Unit scan is marked in flight.
  EXPECT_TRUE(app->audio.au_scan_in_flight);
  // Apply on a window without an action just closes it.
  report = ToolWindowReport{};
  report.apply = true;
  app->overlay.modal = ShortcutsCheatSheetModal{};
  const std::uint64_t revision = app->doc.project.revision;
  frame(*app);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app->overlay.modal));
  // Apply on the shortcuts sheet closes it without touching the project, since the revision is
  // unchanged.
  EXPECT_EQ(app->doc.project.revision, revision);
}

TEST_F(ModalLayerTest, MarkerRenameTrimsAndIgnoresBlankNames) {
  auto app = settled_app();
  app->doc.project.markers.push_back(model::Marker{"M1", 77, 100, 0});
  ToolWindowReport apply;
  apply.apply = true;
  // A whitespace-only name changes nothing and pushes no undo step.
  apply_tool_window_report(*app, EditMarkerModal{"   ", 77, 100}, apply, false);
  EXPECT_EQ(app->doc.project.markers[0].name, "M1");
  EXPECT_TRUE(app->doc.project.undo_stack.empty());
  // Surrounding spaces and tabs are trimmed. The rename takes one undo step, sets the status and
  // closes the modal.
  apply_tool_window_report(*app, EditMarkerModal{"  Verse \t", 77, 100}, apply, false);
  EXPECT_EQ(app->doc.project.markers[0].name, "Verse");
  EXPECT_EQ(app->jobs.status_text, "Renamed marker → 'Verse'.");
  EXPECT_EQ(app->doc.project.undo_stack.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app->overlay.modal));
}

TEST(ModalTitles, EnglishAndVietnameseByVariant) {
  EXPECT_EQ(modal_title(GenerateToneModal{}, Language::En), "Generate Tone");
  EXPECT_EQ(modal_title(GenerateToneModal{}, Language::Vi), "Tạo sóng âm chuẩn (Tone)");
  EXPECT_EQ(modal_title(ShortcutsCheatSheetModal{}, Language::En),
            "Keyboard Shortcuts — Vorlane Studio");
  EXPECT_EQ(modal_title(SoftwareUpdateModal{}, Language::Ko), "Vorlane 소프트웨어 업데이트");
  EXPECT_EQ(modal_title(EditMarkerModal{}, Language::Zh), "编辑标记 (Marker)");
  // No modal has an empty title in any language.
  EXPECT_EQ(modal_title(std::monostate{}, Language::En), "");
}

// ---- pending actions --------------------------------------------------------------------

TEST(ModalNames, ProcessingNames) {
  // Frequencies print as integers. Semitones get a sign and one decimal, ratios two decimals, and
  // LUFS one decimal. Mode 0 is tempo, 1 pitch and 2 speed.
  EXPECT_EQ(tone_name(440.0f), "Tone 440Hz");
  EXPECT_EQ(chirp_name(150.0f, 6000.0f), "Chirp 150-6000Hz");
  TimePitchModal tp;
  tp.mode = 1;
  tp.semitones = 2.0f;
  EXPECT_EQ(time_pitch_name(tp), "Change Pitch (+2.0 st)");
  tp.mode = 0;
  tp.tempo_ratio = 1.25f;
  EXPECT_EQ(time_pitch_name(tp), "Change Tempo (1.25×)");
  tp.mode = 2;
  tp.speed_ratio = 0.5f;
  EXPECT_EQ(time_pitch_name(tp), "Change Speed (0.50×)");
  EXPECT_EQ(loudness_normalize_name(-14.0f), "Loudness Normalize (-14.0 LUFS)");
}

TEST_F(ModalLayerTest, GeneratedAssetGoesToThePlayheadOfAnOpenStreamElseZero) {
  // No stream: frame 0, and the only track fits the view.
  auto app = settled_app();
  app->ui.view.px_per_s = 120.0;
  insert_generated_asset(*app, media::generate_waveform_asset("Tone 440Hz", 48000, 440.0f, 0.4f,
                                                              1.0f, media::ToneShape::Sine));
  ASSERT_EQ(app->doc.project.tracks.size(), 1u);
  const model::Track& t = app->doc.project.tracks[0];
  EXPECT_EQ(t.clips.at(0).timeline_start, 0u);
  EXPECT_EQ(app->ui.view.selected_track, t.id);
  EXPECT_EQ(app->ui.view.scroll_s, 0.0);
  // The first track resets scroll and refits the zoom to max(lane_width, 300) × 0.85 / 2. For a
  // 1000 px lane that gives 425 px/s. For a 200 px lane, 300 is used and the zoom is 127.5.
  EXPECT_NEAR(app->ui.view.px_per_s, std::max<double>(app->ui.view.lane_width, 300.0) * 0.85 / 2.0,
              1e-9);
  EXPECT_EQ(app->jobs.status_text, "Generated 'Tone 440Hz' (1.00s)");

  // With a stream open, at the engine's playhead; a second track leaves the
  // view alone.
  add_default_output("Speakers");
  auto streaming = settled_app();
  ASSERT_TRUE(output_stream_open(streaming->audio.engine));
  // At 48000 Hz, a playhead of 24000 is half a second. The second generated clip starts exactly
  // there.
  streaming->audio.engine.shared()->playhead.store(24000);
  insert_generated_asset(*streaming, media::generate_waveform_asset("a", 48000, 440.0f, 0.4f, 1.0f,
                                                                    media::ToneShape::Sine));
  // Set between the inserts and unchanged after the second: only the first track triggers the zoom
  // fit.
  streaming->ui.view.px_per_s = 7.0;
  insert_generated_asset(*streaming, media::generate_waveform_asset("b", 48000, 440.0f, 0.4f, 1.0f,
                                                                    media::ToneShape::Sine));
  ASSERT_EQ(streaming->doc.project.tracks.size(), 2u);
  EXPECT_EQ(streaming->doc.project.tracks[1].clips.at(0).timeline_start, 24000u);
  EXPECT_EQ(streaming->ui.view.selected_track, streaming->doc.project.tracks[1].id);
  EXPECT_EQ(streaming->ui.view.px_per_s, 7.0);
}

TEST_F(ModalLayerTest, GeneratorFailureIsAnErrorToast) {
  auto app = settled_app();
  // A failed generator sets an error status with the prefix and the error's message, and adds no
  // track.
  insert_generated_asset(*app, std::unexpected(core::CoreError::io("disk full")));
  EXPECT_EQ(app->jobs.status_kind, kStatusError);
  EXPECT_TRUE(app->jobs.status_text.starts_with("Generate error: "));
  EXPECT_NE(app->jobs.status_text.find("disk full"), std::string::npos);
  EXPECT_TRUE(app->doc.project.tracks.empty());
}

TEST_F(ModalLayerTest, PluginAdditionOnTheMasterBusOrALiveTrack) {
  auto app = settled_app();
  PluginPick r;
  r.name = "AUBandpass";
  r.manufacturer_name = "Apple";
  r.component_type = 1;
  // A target track id that does not exist is ignored: the status text and the undo stack stay as
  // they were.
  r.target = PluginTarget{true, 999};  // no such track: dropped without a word
  const std::string status = app->jobs.status_text;
  add_plugin(*app, r);
  EXPECT_EQ(app->jobs.status_text, status);
  EXPECT_TRUE(app->doc.project.undo_stack.empty());

  // The default target is the master bus. The new slot is enabled, has no saved state, takes one
  // undo step and marks the project modified.
  r.target = PluginTarget{};
  add_plugin(*app, r);
  ASSERT_EQ(app->doc.project.master_fx.au_plugins.size(), 1u);
  const dsp::AuPluginSlot& slot = app->doc.project.master_fx.au_plugins[0];
  EXPECT_TRUE(slot.enabled);
  EXPECT_EQ(slot.name, "AUBandpass");
  EXPECT_EQ(slot.component_type, 1u);
  EXPECT_EQ(slot.state_revision, 0u);
  EXPECT_FALSE(slot.state_plist_b64);
  EXPECT_EQ(app->doc.project.undo_stack.size(), 1u);
  EXPECT_TRUE(app->doc.project.modified);
  EXPECT_EQ(app->jobs.status_text, "Added Audio Unit 'AUBandpass' (Apple) to 'Master Bus'.");
  // Its instance opens in the background.
  EXPECT_EQ(jobs.queued.size(), 1u);
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
