/*
 * Runs menu commands directly against a full App built by the shell test fixture. Each test checks
 * what a command changes in the project, view, settings, audio engine and overlay state, and which
 * status text it leaves. Commands go in through run(), which packs a code, a byte argument and an
 * index with menu_command and hands them to run_menu_command. The last test instead queues numeric
 * ids and lets run_queued_menu_commands decode and run them. Apps are built in English so status
 * texts can be compared word for word, and each test registers its devices with the fixture before
 * calling make_app.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/output_stream.hpp"
#include "engine/playback_snapshot.hpp"
#include "model/navigation.hpp"
#include "shell_fixture.hpp"
#include "ui/shell/commands/menu_model.hpp"
#include "ui/shell/frame/app_update.hpp"
#include "ui/shell/operations/apply_command.hpp"
#include "ui/shell/operations/key_actions.hpp"
#include "ui/shell/operations/menu_commands.hpp"

namespace vorlane::ui::shell {
namespace {

using C = MenuCode;

class MenuCommands : public testing::ShellTest {
 protected:
  // arg selects a language or keymap preset; index selects a device in the App's device lists.
  void run(App& app, MenuCode code, std::uint8_t arg = 0, std::uint64_t index = 0) {
    run_menu_command(app, menu_command(code, arg, index));
  }
  // Appends a track holding one clip of length frames starting at start, with fresh ids from
  // model::next_id for both. The returned reference points into the tracks vector, so it stays
  // valid only until another track is added.
  model::Track& add_track(App& app, std::string name, std::uint64_t start = 0,
                          std::uint64_t length = 48000) {
    model::Track t;
    t.id = model::next_id();
    t.name = std::move(name);
    model::Clip c;
    c.id = model::next_id();
    c.name = t.name;
    c.timeline_start = start;
    c.length = length;
    t.clips.push_back(c);
    app.doc.project.tracks.push_back(std::move(t));
    return app.doc.project.tracks.back();
  }
  /// The App in English.
  std::unique_ptr<App> make_app() {
    auto app = ShellTest::make_app();
    // Status texts asserted below are English strings, so the language is fixed here rather than
    // left to the fixture's settings.
    app->settings.language = toolkit::Language::En;
    return app;
  }
};

TEST_F(MenuCommands, ZoomAboutTheLaneCentre) {
  auto app = make_app();
  timeline::TimelineViewState& v = app->ui.view;
  v.lane_width = 900.0f;
  v.px_per_s = 20000.0;
  // From 20000 px/s, a zoom step of 1.4 (45 to 63 below) would give 28000, so 24000 acts as a
  // ceiling. Likewise 0.2 / 1.4 ≈ 0.143 comes out as 0.15, a floor.
  run(*app, C::ZoomIn);
  EXPECT_EQ(v.px_per_s, 24000.0);
  v.px_per_s = 0.2;
  run(*app, C::ZoomOut);
  EXPECT_EQ(v.px_per_s, 0.15);
  // 10 s under the centre stays there.
  v.px_per_s = 45.0;
  v.scroll_s = 0.0;
  // The lane centre is at 450 px, half of 900, which at 45 px/s is 10 s. After zooming to 63 px/s,
  // scroll becomes 10 − 450 / 63 ≈ 2.857 s, keeping 10 s under the centre.
  run(*app, C::ZoomIn);
  EXPECT_DOUBLE_EQ(v.px_per_s, 63.0);
  EXPECT_NEAR(v.scroll_s + 450.0 / v.px_per_s, 10.0, 1e-9);
  // Near the start the scroll stops at 0.
  v.px_per_s = 100.0;
  v.scroll_s = 0.5;
  // At 100 px/s with scroll 0.5 the centre is at 5 s. Zooming out to about 71.4 px/s would need 5
  // − 6.3 = −1.3 s of scroll, which is clamped to 0.
  run(*app, C::ZoomOut);
  EXPECT_EQ(v.scroll_s, 0.0);
}

TEST_F(MenuCommands, MarkersCountUpWithColoursModEight) {
  add_default_output("Speakers");
  auto app = make_app();
  ASSERT_TRUE(output_stream_open(app->audio.engine));
  // 96000 frames shows up as 00:02.000 in the status text, so the stream runs at 48000 Hz.
  app->audio.engine.seek(96000);
  // Nine markers at the same frame: names count up from M1 to M9, and the ninth wraps back to
  // colour 0.
  for (int i = 0; i < 9; ++i) {
    run(*app, C::AddMarkerAtPlayhead);
  }
  const auto& markers = app->doc.project.markers;
  ASSERT_EQ(markers.size(), 9u);
  for (std::size_t i = 0; i < markers.size(); ++i) {
    EXPECT_EQ(markers[i].name, "M" + std::to_string(i + 1));
    EXPECT_EQ(markers[i].color_idx, i % 8);
    EXPECT_EQ(markers[i].frame, 96000u);
  }
  EXPECT_EQ(app->jobs.status_text, "Added marker 'M9' at 00:02.000 (double-click flag to rename).");
  // Just below a minute the time carries into the minutes.
  app->audio.engine.seek(2879981);  // 59.99960 s
  // Rounded to milliseconds this is 60.000 s, so the text must carry into 01:00.000 rather than
  // show 00:60.000.
  run(*app, C::AddMarkerAtPlayhead);
  EXPECT_NE(app->jobs.status_text.find("at 01:00.000 "), std::string::npos)
      << app->jobs.status_text;
}

TEST_F(MenuCommands, NewProjectKeepsTheAppsOwnState) {
  add_default_output("Speakers", 44100);
  devices->add_input("Mic");
  auto app = make_app();
  ASSERT_EQ(output_stream_rate(app->audio.engine), 44100u);
  // The engine plays an old project at revision 1, as a new project starts.
  add_track(*app, "Old");
  app->doc.project.revision = 1;
  app->audio.engine.update_project(app->doc.project);
  // Confirms the engine already holds the one-track project before the reset, so an empty snapshot
  // afterwards can only come from the new project.
  ASSERT_EQ(app->audio.engine.output->snapshot_lock->current()->tracks.size(), 1u);
  model::ClipboardEntry entry;
  entry.clip.id = model::next_id();
  app->doc.clipboard.entries.push_back(entry);
  app->overlay.modal = EditMarkerModal{"kept", 7, 9};
  app->ui.view.px_per_s = 900.0;
  app->ui.view.selected_track = app->doc.project.tracks[0].id;
  app->audio.engine.seek(4410);
  const auto outputs = app->audio.output_devices;
  const auto inputs = app->audio.input_devices;
  ASSERT_FALSE(inputs.empty());

  // Project fields are checked first, then the App state that lives outside the project: some of
  // it is kept across the reset and some is reset.
  run(*app, C::NewProject);
  const model::Timeline& p = app->doc.project;
  EXPECT_EQ(p.name, "Untitled Project");
  EXPECT_TRUE(p.tracks.empty());
  EXPECT_EQ(p.sample_rate, 44100u);
  EXPECT_EQ(p.revision, 1u);
  EXPECT_FALSE(p.modified);
  EXPECT_EQ(app->doc.clipboard.entries.size(), 1u);
  EXPECT_EQ(app->overlay.modal, (ModalState{EditMarkerModal{"kept", 7, 9}}));
  EXPECT_EQ(app->audio.output_devices, outputs);
  EXPECT_EQ(app->audio.input_devices, inputs);
  EXPECT_EQ(app->ui.view.px_per_s, 120.0);
  EXPECT_FALSE(app->ui.view.selected_track.has_value());
  EXPECT_EQ(playhead_position(app->audio.engine), 0u);
  EXPECT_EQ(app->jobs.status_text, "Created new project.");
  // The engine plays the new project, not the old one at the same revision.
  const auto snapshot = app->audio.engine.output->snapshot_lock->current();
  ASSERT_NE(snapshot, nullptr);
  EXPECT_TRUE(snapshot->tracks.empty());
}

TEST_F(MenuCommands, NewProjectRate) {
  // With no output stream, the new project falls back to 48000 Hz whatever the old rate was.
  auto without = make_app();
  without->doc.project.sample_rate = 22050;
  run(*without, C::NewProject);
  EXPECT_EQ(without->doc.project.sample_rate, 48000u);
  without.reset();

  add_default_output("Phone", 6000);
  auto app = make_app();
  // The rate check needs the 6000 Hz stream open, so the test is skipped when the engine refuses
  // it.
  if (!output_stream_open(app->audio.engine)) {
    GTEST_SKIP() << "the engine does not open a 6000 Hz stream";
  }
  run(*app, C::NewProject);
  // A 6000 Hz device yields an 8000 Hz project rather than a 6000 Hz one.
  EXPECT_EQ(app->doc.project.sample_rate, 8000u);
}

TEST_F(MenuCommands, EditingCommandsAndTheirToasts) {
  auto app = make_app();
  model::Timeline& p = app->doc.project;
  add_track(*app, "A", 0, 96000);
  // Selection 0.5 s to 1 s: copy, then delete without ripple, no toast.
  p.selection = {model::SelectionKind::AllTracks, 0, 24000, 48000};
  run(*app, C::CopySelection);
  EXPECT_EQ(app->jobs.status_text, "Copied selection.");
  EXPECT_FALSE(app->doc.clipboard.entries.empty());
  app->jobs.status_text.clear();
  run(*app, C::DeleteSelection);
  EXPECT_EQ(app->jobs.status_text, "");
  // Deleting the middle of the single 96000-frame clip without ripple leaves the pieces on either
  // side, hence two clips.
  EXPECT_EQ(p.tracks[0].clips.size(), 2u);
  // A selection of zero length removes the selected clip instead.
  p.selection = {model::SelectionKind::AllTracks, 0, 10, 10};
  app->ui.view.selected_clip = timeline::ClipRef{p.tracks[0].id, p.tracks[0].clips[0].id};
  run(*app, C::DeleteSelection);
  EXPECT_EQ(p.tracks[0].clips.size(), 1u);
  EXPECT_FALSE(app->ui.view.selected_clip.has_value());
  // Undo with a toast; the switches flip as edits.
  run(*app, C::Undo);
  EXPECT_EQ(app->jobs.status_text, "Undo");
  // The revision is read after the undo, so only the two toggles count towards the expected rise.
  const auto rev = p.revision;
  run(*app, C::ToggleAutoCrossfade);
  run(*app, C::ToggleMonoMonitor);
  EXPECT_FALSE(p.auto_crossfade);
  EXPECT_TRUE(p.master_fx.mono_monitor);
  EXPECT_EQ(p.revision, rev + 2);
  EXPECT_TRUE(p.modified);
  // A new track is named after the count and selected, without a toast.
  app->jobs.status_text.clear();
  run(*app, C::NewAudioTrack);
  ASSERT_EQ(p.tracks.size(), 2u);
  // The name follows the track count after adding, so the second track becomes Audio 2.
  EXPECT_EQ(p.tracks[1].name, "Audio 2");
  EXPECT_EQ(app->ui.view.selected_track, p.tracks[1].id);
  EXPECT_EQ(app->jobs.status_text, "");
  // Select all covers the project.
  run(*app, C::SelectAll);
  EXPECT_EQ(p.selection.start, 0u);
  EXPECT_EQ(p.selection.end, model::project_end_frame(p.tracks));
}

TEST_F(MenuCommands, ViewAndSettingsCommands) {
  auto app = make_app();
  app->ui.fx_panel_open = false;
  run(*app, C::OpenMasterBus);
  EXPECT_TRUE(app->ui.fx_panel_open);
  EXPECT_TRUE(app->ui.fx_panel_master_tab);
  run(*app, C::ToggleFxPanel);
  EXPECT_FALSE(app->ui.fx_panel_open);
  const bool follow = app->ui.view.follow_playhead;
  run(*app, C::ToggleAutoScroll);
  EXPECT_NE(app->ui.view.follow_playhead, follow);
  const bool dark = app->settings.dark_theme;
  run(*app, C::ToggleDarkMode);
  EXPECT_NE(app->settings.dark_theme, dark);
  EXPECT_EQ(app->settings.palette.dark, !dark);

  // Preset 3 is Audacity, the fourth of default, Premiere, Logic and Audacity; 9 is out of range
  // and leaves the preset unchanged.
  run(*app, C::SetKeymapPreset, 3);
  EXPECT_EQ(app->settings.keymap_preset, 3);
  EXPECT_EQ(app->jobs.status_text, "Switched keymap preset: Audacity.");
  run(*app, C::SetKeymapPreset, 9);  // not a preset: nothing
  EXPECT_EQ(app->settings.keymap_preset, 3);

  app->settings.language = toolkit::Language::En;
  // Language 3 is Zh, and the confirmation is written in the newly chosen language; 200 is out of
  // range and changes nothing.
  run(*app, C::SetLanguage, 3);
  EXPECT_EQ(app->settings.language, toolkit::Language::Zh);
  EXPECT_EQ(app->jobs.status_text, "界面语言已切换为简体中文。");
  run(*app, C::SetLanguage, 200);
  EXPECT_EQ(app->settings.language, toolkit::Language::Zh);

  // The onboarding replaces the open window and stops the tour.
  app->overlay.tour_state = kTourRunning;
  app->overlay.modal = EditMarkerModal{};
  font_calls.clear();
  // The onboarding records the language and keymap in force when it opened, both 3 after the calls
  // above, and starts at step 0.
  run(*app, C::OpenLanguageOnboarding);
  ASSERT_TRUE(std::holds_alternative<LanguageOnboardingModal>(app->overlay.modal));
  const OnboardingState& s = std::get<LanguageOnboardingModal>(app->overlay.modal).state;
  EXPECT_EQ(s.language, 3);
  EXPECT_EQ(s.language_at_open, 3);
  EXPECT_EQ(s.keymap_at_open, 3);
  EXPECT_EQ(s.step, 0);
  EXPECT_EQ(app->overlay.tour_state, kTourOff);
  // font_calls was cleared just before, so the single recorded call comes from opening the
  // onboarding.
  EXPECT_EQ(font_calls, (std::vector<std::uint8_t>{255}));
  // Choosing a language inside the onboarding closes it.
  run(*app, C::SetLanguage, 3);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app->overlay.modal));
}

TEST_F(MenuCommands, DeviceCommands) {
  add_default_output("Speakers");
  devices->add_output("Headphones");
  devices->add_input("Mic A");
  auto app = make_app();
  ASSERT_EQ(app->audio.output_devices.size(), 2u);
  // The summary counts the two outputs and one input registered above.
  run(*app, C::RefreshAudioDevices);
  EXPECT_EQ(app->jobs.status_text, "Refreshed WASAPI: 2 Output, 1 Input.");
  // The chime is a request counted on the engine's shared state; the count is read before and
  // after, so earlier requests do not matter.
  const auto tones = app->audio.engine.shared()->test_tone_requests.load();
  run(*app, C::PlayTestChime);
  EXPECT_EQ(app->audio.engine.shared()->test_tone_requests.load(), tones + 1);
  EXPECT_EQ(app->jobs.status_text, "Playing L → R test chime on Default…");
  // Arguments are (code, arg, index): arg is unused for devices, and index 0 picks Mic A.
  run(*app, C::SelectInputDevice, 0, 0);
  EXPECT_EQ(app->audio.engine.input_device_name, "Mic A");
  EXPECT_EQ(app->jobs.status_text, "Input → Mic A");
  // Indices past the lists do nothing.
  app->jobs.status_text.clear();
  // Index 5 with one input and index 2 with two outputs are both past the end, so no device
  // changes and no status text is written.
  run(*app, C::SelectInputDevice, 0, 5);
  run(*app, C::SelectOutputDevice, 0, 2);
  EXPECT_EQ(app->jobs.status_text, "");
  // Picking a specific output stops following the system default, and later chimes name that
  // device instead of Default.
  run(*app, C::SelectOutputDevice, 0, 1);
  EXPECT_EQ(app->audio.engine.output_device_name, "Headphones");
  EXPECT_FALSE(app->audio.engine.follow_default_output);
  run(*app, C::PlayTestChime);
  EXPECT_EQ(app->jobs.status_text, "Playing L → R test chime on Headphones…");
}

TEST_F(MenuCommands, WithoutAStreamTheChimeOnlyTalks) {
  auto app = make_app();
  ASSERT_FALSE(output_stream_open(app->audio.engine));
  // The chime still writes its status text without an open stream; only the text is checked.
  run(*app, C::PlayTestChime);
  EXPECT_EQ(app->jobs.status_text, "Playing L → R test chime on Default…");
}

TEST_F(MenuCommands, ToolWindowsOpenWithTheirStartValues) {
  add_default_output("Speakers");
  auto app = make_app();
  add_track(*app, "A", 0, 96000);
  // A reference to the live modal, so each check sees the window the latest command opened.
  const ModalState& modal = app->overlay.modal;
  run(*app, C::GenerateTone);
  EXPECT_EQ(modal, (ModalState{GenerateToneModal{440.0f, 0.4f, 4.0f, 0}}));
  run(*app, C::GenerateChirp);
  EXPECT_EQ(modal, (ModalState{GenerateChirpModal{150.0f, 6000.0f, 0.4f, 5.0f}}));
  run(*app, C::GenerateNoise);
  EXPECT_EQ(modal, (ModalState{GenerateWhiteNoiseModal{0.15f, 4.0f}}));
  run(*app, C::Amplify);
  EXPECT_EQ(modal, (ModalState{AmplifySelectionModal{3.0f}}));
  run(*app, C::NormalizePeak);
  EXPECT_EQ(modal, (ModalState{PeakNormalizeModal{-1.0f}}));
  // The three time-and-pitch commands share one window and differ only in its mode byte: 0 for
  // tempo, 1 for pitch, 2 for speed.
  for (auto [code, mode] :
       {std::pair{C::ChangeTempo, 0}, {C::ChangePitch, 1}, {C::ChangeSpeed, 2}}) {
    run(*app, code);
    EXPECT_EQ(modal,
              (ModalState{TimePitchModal{1.0f, 0.0f, 1.0f, static_cast<std::uint8_t>(mode)}}));
  }
  run(*app, C::TruncateSilence);
  ASSERT_TRUE(std::holds_alternative<TruncateSilenceModal>(modal));
  const auto& silence = std::get<TruncateSilenceModal>(modal);
  EXPECT_EQ(silence.threshold_db, -35.0f);
  EXPECT_EQ(silence.min_silence_s, 0.45f);
  EXPECT_EQ(silence.keep_gap_s, 0.15f);
  run(*app, C::NormalizeLoudness);
  ASSERT_TRUE(std::holds_alternative<LoudnessNormalizeModal>(modal));
  EXPECT_EQ(std::get<LoudnessNormalizeModal>(modal).target_lufs, -14.0f);
  EXPECT_EQ(std::get<LoudnessNormalizeModal>(modal).max_peak_db, -1.0f);
  run(*app, C::ExportMarkerSegments);
  EXPECT_EQ(modal, (ModalState{ExportByMarkersModal{}}));
  run(*app, C::OpenAudioDevices);
  ASSERT_TRUE(std::holds_alternative<AudioDevicesModal>(modal));
  EXPECT_EQ(std::get<AudioDevicesModal>(modal).outputs, app->audio.output_devices);
  // The cheat sheet toggles.
  run(*app, C::ToggleShortcutCheatSheet);
  EXPECT_TRUE(std::holds_alternative<ShortcutsCheatSheetModal>(modal));
  run(*app, C::ToggleShortcutCheatSheet);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(modal));
  run(*app, C::CheckForUpdates);
  EXPECT_TRUE(std::holds_alternative<SoftwareUpdateModal>(modal));
  // Opening the update window records exactly one update check in the fixture, with the argument
  // true.
  EXPECT_EQ(update_checks, (std::vector<bool>{true}));
  // The tour closes the window; two seconds of silence come in as a track.
  run(*app, C::StartQuickTour);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(modal));
  EXPECT_EQ(app->overlay.tour_state, kTourRunning);
  const std::size_t tracks = app->doc.project.tracks.size();
  // Silence adds one track as soon as it runs.
  run(*app, C::GenerateSilence);
  EXPECT_EQ(app->doc.project.tracks.size(), tracks + 1);
  // Unknown codes do nothing.
  app->overlay.modal = std::monostate{};
  run_menu_command(*app, MenuCommand{4, 0, 0});
  run_menu_command(*app, MenuCommand{200, 0, 0});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(modal));
}

TEST_F(MenuCommands, QueuedIdsRunNextFrameInClickOrder) {
  auto app = make_app();
  // Menu hooks are installed first, and the shared id queue is drained so that only the four ids
  // queued here reach the App.
  install_menus(app->hooks);
  (void)take_menu_ids();
  app->ui.view.lane_width = 900.0f;
  app->ui.view.px_per_s = 100.0;
  queue_menu_id(500);  // Zoom In
  queue_menu_id(764);  // no such device id: dropped
  queue_menu_id(501);  // Zoom Out
  queue_menu_id(500);
  // Ids run in queue order, 100 → 140 → 100 → 140 px/s. 764 decodes to no command and is dropped,
  // and the queue is empty afterwards.
  run_queued_menu_commands(*app);
  EXPECT_NEAR(app->ui.view.px_per_s, 140.0, 1e-9);
  EXPECT_TRUE(take_menu_ids().empty());
}

}  // namespace
}  // namespace vorlane::ui::shell
