// Applying job messages: the job counter, imports, saves, opens, scans and
// update results.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/playback_snapshot.hpp"
#include "jobs_fixture.hpp"
#include "model/tracks.hpp"
#include "ui/shell/operations/menu_commands.hpp"

namespace vorlane::ui::shell::testing {
namespace {

using ::testing::MatchesRegex;

// Builds a successful import message around the given asset; the elapsed time defaults to 12 ms,
// so tests that don't care about timing need not pass one.
ImportDone imported(model::AssetHandle asset, double ms = 12.0) {
  ImportDone m;
  m.result = std::move(asset);
  m.elapsed_ms = ms;
  return m;
}

// Worked count: it starts at 2, the import lowers it to 1, the two update messages leave it at 1,
// the export takes it to 0, and the scan's message must leave it at 0 rather than wrapping the
// unsigned counter.
TEST_F(JobsTest, CounterFallsByOnePerJobMessageAndUpdateMessagesLeaveItAlone) {
  app->jobs.jobs_in_flight = 2;
  app->jobs.job_tx.send(imported(silent_asset("a", 48000, 480)));
  app->jobs.job_tx.send(UpdateCheckDone{std::unexpected(std::string("offline")), false});
  app->jobs.job_tx.send(UpdateInstallDone{std::unexpected(std::string("bad zip"))});
  // Taking one message off the queue by hand and applying it shows that apply_app_message itself
  // lowers the count. Polling afterwards then drains only the two update messages.
  auto m = app->jobs.job_rx.try_receive();
  ASSERT_TRUE(m);
  apply_app_message(*app, std::move(*m));
  EXPECT_EQ(app->jobs.jobs_in_flight, 1u);
  poll_app_messages(*app);
  EXPECT_EQ(app->jobs.jobs_in_flight, 1u) << "update threads never raised it";
  app->jobs.job_tx.send(ExportDone{std::string("Exported 'x.wav'"), 3.0});
  poll_app_messages(*app);
  EXPECT_EQ(app->jobs.jobs_in_flight, 0u);
  app->jobs.job_tx.send(AuScanDone{});
  poll_app_messages(*app);
  EXPECT_EQ(app->jobs.jobs_in_flight, 0u) << "never below 0";
}

// The sender copy outlives the App it belongs to, so this checks what a job finishing after
// shutdown sees.
TEST_F(JobsTest, ASendAfterTheAppIsGoneIsDropped) {
  JobSender tx = app->jobs.job_tx;
  model::AssetHandle asset = silent_asset("late", 48000, 64);
  // The weak pointer watches the asset without owning it. After the move, the message is the only
  // owner, so expiry proves the refused message was destroyed rather than queued.
  std::weak_ptr<const model::Asset> watch = asset;
  app.reset();
  EXPECT_FALSE(tx.send(imported(std::move(asset))));
  EXPECT_TRUE(watch.expired()) << "the late result is released at once";
}

TEST_F(JobsTest, ImportIntoAnEmptyProjectSelectsAndZoomsToFit) {
  app->ui.view.lane_width = 900.0f;
  // A nonzero scroll shows that the first import into an empty project rewinds the view to 0.
  app->ui.view.scroll_s = 7.0;
  apply_app_message(*app, imported(silent_asset("a", 48000, 48000), 12.4));
  const model::Timeline& p = app->doc.project;
  ASSERT_EQ(p.tracks.size(), 1u);
  EXPECT_EQ(p.tracks[0].name, "a");
  EXPECT_EQ(app->ui.view.selected_track, p.tracks[0].id);
  // Selection goes to the new track and any clip selection stays empty, so later track commands
  // act on the import.
  EXPECT_FALSE(app->ui.view.selected_clip.has_value()) << "the track, not its clip";
  EXPECT_DOUBLE_EQ(app->ui.view.px_per_s, 382.5);
  EXPECT_EQ(app->ui.view.scroll_s, 0.0);
  EXPECT_TRUE(p.modified);
  // An import is one undoable step, which also marks the project modified.
  EXPECT_EQ(p.undo_stack.size(), 1u);
  EXPECT_EQ(app->jobs.status_kind, kStatusInfo);
  // The asset has 48000 frames at 48000 Hz, giving "1.00s". The regex accepts any
  // whole-millisecond count, so how 12.4 is rounded is not pinned here.
  EXPECT_THAT(app->jobs.status_text, MatchesRegex("Imported 'a' \\(1\\.00s\\) in [0-9]+ms"));

  // A second import keeps zoom and scroll.
  app->ui.view.px_per_s = 50.0;
  app->ui.view.scroll_s = 3.0;
  // This second asset is 4800 frames, 0.1 s. The zoom is left as it was even though such a short
  // import would fit far tighter.
  apply_app_message(*app, imported(silent_asset("b", 48000, 4800)));
  EXPECT_EQ(app->doc.project.tracks.size(), 2u);
  EXPECT_EQ(app->ui.view.selected_track, app->doc.project.tracks[1].id);
  EXPECT_EQ(app->ui.view.px_per_s, 50.0);
  EXPECT_EQ(app->ui.view.scroll_s, 3.0);
}

TEST_F(JobsTest, TenHoursImportedZoomsOutToTheFloor) {
  app->doc.project.sample_rate = 8000;
  // 8000 × 36000 = 288,000,000 frames, which at 8000 Hz is 36,000 s, or ten hours. Fitting that
  // into the lane would go below 0.15 px/s, so the expected value is the lower bound.
  apply_app_message(*app, imported(long_sparse_asset("long", 8000, 8000ull * 36000)));
  EXPECT_DOUBLE_EQ(app->ui.view.px_per_s, 0.15);
}

// The language is Japanese, yet each prefix stays in English, so error toasts read the same
// whatever the interface language.
TEST_F(JobsTest, ErrorsBecomeEnglishPrefixedErrorToastsInEveryLanguage) {
  app->settings.language = toolkit::Language::Ja;
  struct Row {
    AppMessage message;
    const char* toast;
  };
  std::vector<Row> rows;
  rows.push_back({ImportDone{std::unexpected(std::string("Audio stream contains no frames")), 1},
                  "Import error: Audio stream contains no frames"});
  rows.push_back(
      {ExportDone{std::unexpected(std::string("I/O error: x")), 1}, "Export error: I/O error: x"});
  // The fields after the error are the name, the elapsed time, the project serial and the edit
  // count. For a failed save only the error text reaches the toast.
  rows.push_back({SaveDone{std::unexpected(std::string("I/O error: y")), "n", 1, 0, 0},
                  "Save error: I/O error: y"});
  rows.push_back({ProjectLoaded{std::unexpected(std::string("Audio decode error: z")), 1},
                  "Open project error: Audio decode error: z"});
  // Clearing before each row keeps a toast left by the previous row from passing the check.
  for (Row& r : rows) {
    app->jobs.status_text.clear();
    apply_app_message(*app, std::move(r.message));
    EXPECT_EQ(app->jobs.status_text, r.toast);
    EXPECT_EQ(app->jobs.status_kind, kStatusError);
  }
  // None of the four failures touched the project: it is still empty and keeps its default name.
  EXPECT_TRUE(app->doc.project.tracks.empty());
  EXPECT_EQ(app->doc.project.name, "Untitled Project");
}

// With 7.6 ms in every row, each expected text shows 8ms, so the elapsed time is rounded to the
// nearest millisecond. The wrapper follows the language set when the message is applied.
TEST_F(JobsTest, ExportSummaryIsWrappedInTheLanguageOfArrival) {
  const std::pair<toolkit::Language, const char*> rows[] = {
      {toolkit::Language::En, "S in 8ms"}, {toolkit::Language::Vi, "S trong 8ms"},
      {toolkit::Language::Ja, "S (8ms)"},  {toolkit::Language::Zh, "S · 耗时 8ms"},
      {toolkit::Language::Ko, "S (8ms)"},
  };
  for (const auto& [lang, text] : rows) {
    app->settings.language = lang;
    apply_app_message(*app, ExportDone{std::string("S"), 7.6});
    EXPECT_EQ(app->jobs.status_text, text);
  }
}

// Records the project serial and edit count at the moment the save is taken. The tests then change
// the App before applying it, so these two values decide whether the save still describes the open
// project.
SaveDone saved(const App& app, std::filesystem::path path, std::string name) {
  SaveDone m;
  m.result = std::move(path);
  m.name = std::move(name);
  m.elapsed_ms = 5.0;
  m.project_serial = app.doc.project_serial;
  m.edits = app.doc.project.edits;
  return m;
}

TEST_F(JobsTest, ASuccessfulSaveAdoptsPathAndNameAndClearsModified) {
  model::add_default_track(app->doc.project, "T");
  ASSERT_TRUE(app->doc.project.modified);
  apply_app_message(*app, saved(*app, "/music/Song.vorlane", "Song"));
  EXPECT_EQ(app->doc.project.file_path, std::filesystem::path("/music/Song.vorlane"));
  EXPECT_EQ(app->doc.project.name, "Song");
  EXPECT_FALSE(app->doc.project.modified);
  // The toast names the file, extension included, taken from the path rather than from the "Song"
  // name field.
  EXPECT_EQ(app->jobs.status_text, "Saved project 'Song.vorlane' in 5ms");
}

TEST_F(JobsTest, AnEditDuringTheSaveKeepsTheUnsavedMark) {
  model::add_default_track(app->doc.project, "T");
  SaveDone m = saved(*app, "/music/Song.vorlane", "Song");
  // This edit raises the edit count past the one recorded in m, so the saved file lacks it.
  model::add_default_track(app->doc.project, "edited while saving");
  apply_app_message(*app, std::move(m));
  EXPECT_TRUE(app->doc.project.modified) << "the second track is not in the file";
  EXPECT_EQ(app->doc.project.file_path, std::filesystem::path("/music/Song.vorlane"));
  EXPECT_EQ(app->doc.project.name, "Song");
}

// The unsaved mark is judged by the edit count, not by the revision. This test moves only the
// revision.
TEST_F(JobsTest, ASelectionChangedDuringTheSaveLeavesTheProjectSaved) {
  // Selecting raises the revision (the playback snapshot follows the
  // selection's loop range) but changes nothing the file holds.
  model::add_default_track(app->doc.project, "T");
  SaveDone m = saved(*app, "/music/Song.vorlane", "Song");
  const std::uint64_t revision = app->doc.project.revision;
  app->doc.project.selection = model::Selection{model::SelectionKind::AllTracks, 0, 100, 4800};
  // Syncing the selection range is what raises the revision here, as the assertion below confirms
  // before the save is applied.
  sync_selection_range(*app);
  ASSERT_NE(app->doc.project.revision, revision);
  apply_app_message(*app, std::move(m));
  EXPECT_FALSE(app->doc.project.modified) << "the file holds everything there is to save";
}

TEST_F(JobsTest, ASaveOfAProjectReplacedMeanwhileOnlyShowsItsToast) {
  model::add_default_track(app->doc.project, "T");
  SaveDone m = saved(*app, "/music/Old.vorlane", "Old");
  auto opened = std::make_unique<model::Timeline>(model::new_project());
  opened->name = "New";
  opened->file_path = "/music/New.vorlane";
  // Opening a project raises the serial, as the open test further down checks (serial + 1), so m
  // now names a project that is gone.
  apply_app_message(*app, ProjectLoaded{std::move(opened), 4.0});
  model::add_default_track(app->doc.project, "edit");
  // With the edit count matching, only the serial can tell the save apart. The path, name and
  // modified flag must still stay those of the opened project.
  m.edits = app->doc.project.edits;  // even a matching edit count is not enough
  apply_app_message(*app, std::move(m));
  EXPECT_EQ(app->doc.project.name, "New");
  EXPECT_EQ(app->doc.project.file_path, std::filesystem::path("/music/New.vorlane"));
  EXPECT_TRUE(app->doc.project.modified);
  EXPECT_EQ(app->jobs.status_text, "Saved project 'Old.vorlane' in 5ms");
}

TEST_F(JobsTest, ASaveFinishingAfterNewProjectLeavesTheNewProjectUnnamed) {
  model::add_default_track(app->doc.project, "T");
  SaveDone m = saved(*app, "/music/Old.vorlane", "Old");
  // Starting a new project must likewise make the pending save stale. Otherwise the untitled
  // project would take Old.vorlane as its path.
  new_project(*app);
  model::add_default_track(app->doc.project, "fresh");
  m.edits = app->doc.project.edits;  // even a matching edit count is not enough
  apply_app_message(*app, std::move(m));
  EXPECT_EQ(app->doc.project.name, "Untitled Project");
  EXPECT_FALSE(app->doc.project.file_path) << "a later Save would overwrite Old.vorlane";
  EXPECT_TRUE(app->doc.project.modified);
}

TEST_F(JobsTest, AnOpenedProjectReplacesTheOneAndResetsTheView) {
  int cleared = 0;
  // Counts calls to the cache-clearing hook; exactly one is expected per opened project.
  app->hooks.clear_spectrogram_cache = [&](App&) { ++cleared; };
  model::add_default_track(app->doc.project, "old");
  app->ui.view.px_per_s = 999.0;
  app->ui.view.lane_width = 1300.0f;
  app->ui.view.smart_snap = false;
  app->ui.view.edit_tool = timeline::EditTool::Razor;
  auto t = std::make_unique<model::Timeline>(model::new_project());
  t->name = "Live";
  t->tracks.push_back(model::make_new_track("A", 0));
  t->tracks.back().clips.push_back(model::Clip{"c", silent_asset("c", 48000, 48000 * 10), 1, 0, 0,
                                               48000 * 10, 0, 0, 0.0f, false});
  t->tracks.push_back(model::make_new_track("B", 1));
  t->markers.push_back(model::Marker{"m", 5, 0, 0});
  // The first track's id is captured before the Timeline is moved into the message, because the
  // view should select that track after opening.
  const std::uint64_t first = t->tracks[0].id;
  const std::uint64_t serial = app->doc.project_serial;
  apply_app_message(*app, ProjectLoaded{std::move(t), 21.0});
  const model::Timeline& p = app->doc.project;
  EXPECT_EQ(p.name, "Live");
  EXPECT_TRUE(p.undo_stack.empty());
  EXPECT_EQ(app->doc.project_serial, serial + 1);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(app->ui.view.selected_track, first);
  // Lane width, snapping and edit tool all start from their defaults, whatever the previous
  // project's view had.
  EXPECT_EQ(app->ui.view.lane_width, 900.0f);
  EXPECT_TRUE(app->ui.view.smart_snap);
  EXPECT_EQ(app->ui.view.edit_tool, timeline::EditTool::SmartSelect);
  EXPECT_DOUBLE_EQ(app->ui.view.px_per_s, 76.5) << "765 points over 10 s";
  // The count is not pluralized: one marker reads "1 markers".
  EXPECT_EQ(app->jobs.status_text, "Opened 'Live' (2 tracks, 1 markers) in 21ms");
}

TEST_F(JobsTest, OpeningWhilePlayingStopsRewindsAndResetsTheMeters) {
  add_default_output("Speakers");
  // The App is rebuilt after a default output is added, so its engine opens an output stream that
  // this test can inspect.
  app = make_app();
  ASSERT_TRUE(output_stream_open(app->audio.engine));
  engine::EngineShared& s = *app->audio.engine.shared();
  s.playing.store(true);
  s.playhead.store(96000);
  const std::uint64_t generation = s.generation.load();
  const std::uint64_t resets = s.meter_reset_count.load();
  apply_app_message(*app,
                    ProjectLoaded{std::make_unique<model::Timeline>(model::new_project()), 1});
  EXPECT_FALSE(s.playing.load());
  EXPECT_EQ(s.playhead.load(), 0u);
  EXPECT_EQ(s.seek_position.load(), 0u);
  // The generation rising by one, along with the meter reset count, shows the engine was reset
  // once, not merely paused.
  EXPECT_EQ(s.generation.load(), generation + 1);
  EXPECT_EQ(s.meter_reset_count.load(), resets + 1);
}

TEST_F(JobsTest, TheEngineGetsTheOpenedProjectEvenAtTheSameRevision) {
  add_default_output("Speakers");
  app = make_app();
  app->doc.project = model::new_project();
  sync_engine_snapshot(*app);
  const engine::OutputBlock& out = *app->audio.engine.output;
  ASSERT_EQ(out.published_revision, app->doc.project.revision);
  auto t = std::make_unique<model::Timeline>(model::new_project());
  t->tracks.push_back(model::make_new_track("A", 0));
  // An unchanged revision would let a publish keyed only on the revision skip the new project.
  t->revision = app->doc.project.revision;  // files open at revision 1, like new projects
  apply_app_message(*app, ProjectLoaded{std::move(t), 1});
  // One track in the engine's current snapshot proves the opened project was published despite the
  // unchanged revision.
  EXPECT_EQ(out.snapshot_lock->current()->tracks.size(), 1u);
}

TEST_F(JobsTest, AnEmptyScanStoresTheCatalogueAndCountsThreeZeros) {
  app->audio.au_scan_in_flight = true;
  // An empty result is still stored as a catalogue, so a present but empty plugin_list means
  // "scanned, none found", unlike no value. Here 0.4 ms shows as 0ms.
  apply_app_message(*app, AuScanDone{{}, 0.4, std::nullopt});
  EXPECT_FALSE(app->audio.au_scan_in_flight);
  ASSERT_TRUE(app->audio.plugin_list.has_value());
  EXPECT_TRUE(app->audio.plugin_list->empty());
  EXPECT_EQ(app->jobs.status_text, "Found 0 Audio Units (0 3rd-party + 0 Apple Studio) in 0ms");

  // Of three default components, one gets the Apple manufacturer, so the split is 2 third-party +
  // 1 Apple.
  std::vector<plugins::AuComponent> found(3);
  found[0].component_manufacturer = plugins::kAppleManufacturer;
  app->settings.language = toolkit::Language::Zh;
  apply_app_message(*app, AuScanDone{found, 2.0, std::nullopt});
  EXPECT_EQ(app->jobs.status_text, "共发现 3 个 Audio Units（第三方 2 + Apple 1）· 耗时 2ms");
}

TEST_F(JobsTest, UpdateCheckResults) {
  update::UpdateCheckResult r;
  // Nothing but the latest version is set, so the first results read as up to date.
  r.latest_version = "0.2.0";
  // A failed automatic check: no toast, the text kept for the window.
  app->update.update_check_in_flight = true;
  apply_app_message(*app, UpdateCheckDone{std::unexpected(std::string("No network")), false});
  EXPECT_FALSE(app->update.update_check_in_flight);
  EXPECT_EQ(app->update.update_error, "No network");
  EXPECT_TRUE(app->jobs.status_text.empty());
  // The same error with the flag set to true is a user's own check, which does toast it, as an
  // error.
  apply_app_message(*app, UpdateCheckDone{std::unexpected(std::string("No network")), true});
  EXPECT_EQ(app->jobs.status_text, "No network");
  EXPECT_EQ(app->jobs.status_kind, kStatusError);
  // Up to date: only a user's check says so.
  app->jobs.status_text.clear();
  apply_app_message(*app, UpdateCheckDone{r, false});
  EXPECT_FALSE(app->update.update_error.has_value());
  EXPECT_TRUE(app->jobs.status_text.empty());
  apply_app_message(*app, UpdateCheckDone{r, true});
  // The version in this text is the running one, not r.latest_version.
  EXPECT_EQ(app->jobs.status_text, "Vorlane v0.1.0 is up to date.");
  // Available.
  r.update_available = true;
  apply_app_message(*app, UpdateCheckDone{r, false});
  EXPECT_TRUE(app->update.update_available);
  EXPECT_EQ(app->jobs.status_text, "Vorlane v0.2.0 update is available!");
  // Required: the tour ends and the update window replaces an open one.
  r.update_required = true;
  app->overlay.tour_state = kTourRunning;
  // An open marker editor stands in for any modal the update window must replace.
  app->overlay.modal = EditMarkerModal{"M1", 3, 0};
  apply_app_message(*app, UpdateCheckDone{r, false});
  EXPECT_TRUE(app->update.update_required);
  EXPECT_EQ(app->overlay.tour_state, kTourOff);
  EXPECT_TRUE(std::holds_alternative<SoftwareUpdateModal>(app->overlay.modal));
}

TEST_F(JobsTest, UpdateInstallResults) {
  app->update.update_install_in_flight = true;
  apply_app_message(*app, UpdateInstallDone{update::UpdateInstallOutcome::installed("0.2.0")});
  EXPECT_FALSE(app->update.update_install_in_flight);
  EXPECT_EQ(app->update.update_install_status, "Updated to Vorlane v0.2.0. Restarting…");
  EXPECT_EQ(app->jobs.status_text, "Updated to Vorlane v0.2.0. Restarting…");
  // Saving the archive instead of installing still toasts a success that includes its path.
  apply_app_message(*app, UpdateInstallDone{update::UpdateInstallOutcome::saved_zip(
                              "0.2.0", "/home/u/Vorlane-0.2.0.zip")});
  EXPECT_EQ(app->jobs.status_text,
            "Downloaded & verified Vorlane v0.2.0 (/home/u/Vorlane-0.2.0.zip).");
  // A failed install fills update_error as well as the error toast, so the update window can show
  // the same text.
  apply_app_message(*app, UpdateInstallDone{std::unexpected(std::string("Checksum mismatch"))});
  EXPECT_EQ(app->update.update_error, "Checksum mismatch");
  EXPECT_EQ(app->jobs.status_text, "Checksum mismatch");
  EXPECT_EQ(app->jobs.status_kind, kStatusError);
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
