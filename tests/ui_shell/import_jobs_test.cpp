// The import, open and save spawners and jobs: dialogs, routing of project
// files, the job counter, the save target rules, and a real round trip.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>
#include <utility>

#include "engine/fake_device_layer.hpp"
#include "engine/recorder.hpp"
#include "jobs_fixture.hpp"
#include "model/tracks.hpp"
#include "project/project_io.hpp"
#include "support/run_tool.hpp"
#include "support/test_env.hpp"
#include "ui/shell/jobs/job_messages.hpp"

namespace vorlane::ui::shell::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

TEST(ImportRules, ProjectExtensionAndSaveTargets) {
  EXPECT_TRUE(has_project_extension("/x/c.VORLANE"));
  EXPECT_TRUE(has_project_extension("Song.vorlane"));
  EXPECT_TRUE(has_project_extension("a.b.VorLane"));
  EXPECT_FALSE(has_project_extension("/x/.vorlane")) << "a dot in first place starts no extension";
  EXPECT_FALSE(has_project_extension("a.vorlane.bak"));
  EXPECT_FALSE(has_project_extension("vorlane"));
  EXPECT_FALSE(has_project_extension("a.vorlanex"));

  EXPECT_EQ(save_target_for("/d/mix"), std::filesystem::path("/d/mix.vorlane"));
  EXPECT_EQ(save_target_for("/d/mix.bak"), std::filesystem::path("/d/mix.bak"));
  EXPECT_EQ(save_target_for("/d/.vorlane"), std::filesystem::path("/d/.vorlane.vorlane"));
  EXPECT_EQ(saved_project_name("/d/mix.vorlane", "x"), "mix");
  EXPECT_EQ(saved_project_name("/d/mix.bak", "x"), "mix");
  EXPECT_EQ(saved_project_name("/d/a.b.vorlane", "x"), "a.b");
  EXPECT_EQ(saved_project_name("/d/\xff.vorlane", "Own Name"), "Own Name");
  EXPECT_EQ(path_display_name("/d/\xfe\xff.wav", "file"), "file");
  EXPECT_EQ(path_display_name("/d/Bài hát.wav", "file"), "Bài hát.wav");
}

TEST_F(JobsTest, DroppedFilesStartTwoImportsAndOneOpenInOrder) {
  spawn_import(*app, {"/in/a.wav", "/in/b.mp3", "/in/c.VORLANE"});
  EXPECT_EQ(app->jobs.jobs_in_flight, 3u);
  EXPECT_EQ(jobs.queued.size(), 3u);
  EXPECT_EQ(app->jobs.status_text, "Opening project 'c.VORLANE'...");
  jobs.run_all();
  std::vector<std::size_t> kinds;
  while (auto m = app->jobs.job_rx.try_receive()) {
    kinds.push_back(m->index());
  }
  // Missing files: the two imports and the open answer with errors.
  EXPECT_THAT(kinds, ElementsAre(0u, 0u, 3u));
  EXPECT_EQ(repaint->count(), 3);
}

TEST_F(JobsTest, PoolJobsAreWaitedForWhenTheServicesGo) {
  auto pool = make_pool_job_services(repaint, dialogs);
  app->hooks.job_services = pool;
  spawn_import(*app, {"/in/a.wav", "/in/b.wav", "/in/c.wav"});
  EXPECT_EQ(app->jobs.jobs_in_flight, 3u);
  app->hooks.job_services.reset();
  pool.reset();  // the last reference: waits for the three jobs
  EXPECT_EQ(repaint->count(), 3);
  poll_app_messages(*app);
  EXPECT_EQ(app->jobs.jobs_in_flight, 0u);
}

TEST_F(JobsTest, DotFilesAndBackupsAreImportedAsAudio) {
  spawn_import(*app, {"/in/.vorlane", "/in/a.vorlane.bak"});
  EXPECT_EQ(app->jobs.status_text, "Decoding 'a.vorlane.bak' to mmap...");
  run_jobs_and_poll();
  EXPECT_EQ(app->jobs.jobs_in_flight, 0u);
  EXPECT_THAT(app->jobs.status_text, ::testing::StartsWith("Import error: "));
}

TEST_F(JobsTest, ImportDialogAsksForAudioInTheUsersLanguage) {
  app->settings.language = toolkit::Language::Vi;
  dialogs->answers.push_back({"/in/a.wav", "/in/b.flac"});
  show_import_dialog(*app);
  ASSERT_EQ(dialogs->requests.size(), 1u);
  const platform::FileDialogRequest& r = dialogs->requests[0];
  EXPECT_EQ(r.kind, platform::FileDialogKind::OpenFiles);
  EXPECT_EQ(r.title, "Mở tệp âm thanh (WAV, MP3, FLAC, OGG, M4A, AAC, AIFF)");
  ASSERT_EQ(r.filters.size(), 1u);
  EXPECT_EQ(r.filters[0].name, "Audio");
  EXPECT_THAT(r.filters[0].extensions,
              ElementsAre("wav", "mp3", "flac", "ogg", "m4a", "aac", "aiff", "aif", "caf"));
  EXPECT_EQ(app->jobs.jobs_in_flight, 2u);
  EXPECT_EQ(app->jobs.status_text, "Đang giải mã 'b.flac' vào mmap...");
}

TEST_F(JobsTest, CancellingAnyDialogChangesNothing) {
  app->jobs.status_text = "before";
  model::add_default_track(app->doc.project, "T");
  app->doc.project.file_path = "/d/p.vorlane";
  const std::uint64_t revision = app->doc.project.revision;
  show_import_dialog(*app);
  show_open_project_dialog(*app);
  spawn_project_save(*app, true);
  spawn_export_mixdown(*app, media::ExportWav{}, false);
  EXPECT_EQ(dialogs->requests.size(), 3u) << "no content: the mixdown asks nothing";
  EXPECT_EQ(app->jobs.jobs_in_flight, 0u);
  EXPECT_TRUE(jobs.queued.empty());
  EXPECT_EQ(app->doc.project.revision, revision);
  EXPECT_EQ(app->doc.project.file_path, std::filesystem::path("/d/p.vorlane"));
}

TEST_F(JobsTest, SaveWithAPathAsksNothingAndSaveAsAlwaysAsks) {
  app->doc.project.file_path = "/d/p.vorlane";
  spawn_project_save(*app, false);
  EXPECT_TRUE(dialogs->requests.empty());
  EXPECT_EQ(app->jobs.jobs_in_flight, 1u);
  EXPECT_EQ(app->jobs.status_text, "Saving 'p.vorlane'...");

  dialogs->answers.push_back({"/d/other"});
  spawn_project_save(*app, true);
  ASSERT_EQ(dialogs->requests.size(), 1u);
  EXPECT_EQ(dialogs->requests[0].kind, platform::FileDialogKind::SaveFile);
  EXPECT_EQ(dialogs->requests[0].title, "Save Vorlane Project (.vorlane)");
  EXPECT_EQ(dialogs->requests[0].suggested_name, "Untitled Project.vorlane");
  EXPECT_EQ(app->jobs.status_text, "Saving 'other.vorlane'...");
  EXPECT_EQ(app->jobs.jobs_in_flight, 2u);
}

/// Bytes of a file, or "" when it cannot be read.
std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(JobsTest, ANameWithALineBreakIsRefusedAndNothingIsWritten) {
  // zenity ends its answer with a line break; a name may hold one too. Cut
  // at the first one, "save<LF>name.vorlane" became "save" + ".vorlane",
  // and the project already there was replaced without a question.
  const std::filesystem::path dir = test::temp_dir() / "linebreak";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "save.vorlane") << "another project";
  const std::filesystem::path script = dir / "zenity";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' '" << (dir / "save").string()
                        << "\nname.vorlane'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  services->dialogs = std::make_shared<platform::ZenityFileDialogs>(script.string());
  model::add_default_track(app->doc.project, "T");

  spawn_project_save(*app, true);
  EXPECT_TRUE(jobs.queued.empty()) << "no save started";
  run_jobs_and_poll();
  EXPECT_EQ(app->jobs.status_text,
            "Save error: the chosen name contains a line break; choose a name without one");
  EXPECT_EQ(app->jobs.status_kind, kStatusError);
  EXPECT_EQ(app->jobs.jobs_in_flight, 0u);
  EXPECT_EQ(file_bytes(dir / "save.vorlane"), "another project");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2) << "nothing new";
  EXPECT_FALSE(app->doc.project.file_path.has_value());
}

TEST_F(JobsTest, AFailedDialogToolIsAnErrorThatNamesItAndItsExitCode) {
  // zenity exits with 255 when it cannot show its dialog (a title it cannot
  // convert, no display); that was taken for a cancel, and Save, Open,
  // Import and every export did nothing at all.
  const std::filesystem::path dir = test::temp_dir() / "broken-dialog";
  std::filesystem::create_directories(dir);
  const std::filesystem::path script = dir / "zenity";
  std::ofstream(script) << "#!/bin/sh\nexit 255\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  services->dialogs = std::make_shared<platform::ZenityFileDialogs>(script.string());
  // The dialog on a thread of its own, as in the program (joined at once
  // here, so its answer is there when the spawner returns).
  services->start_dialog = [](std::function<void()> body) {
    std::thread(std::move(body)).join();
    return std::thread();
  };
  model::add_default_track(app->doc.project, "T");

  struct Case {
    toolkit::Language language;
    std::string toast;
  };
  const Case cases[] = {
      {toolkit::Language::En,
       "Save error: the file dialog could not be shown (zenity exited with code 255)"},
      {toolkit::Language::Vi,
       "Save error: không mở được hộp thoại chọn tệp (zenity, mã thoát 255)"},
      {toolkit::Language::Ja,
       "Save error: ファイルダイアログを表示できませんでした（zenity、終了コード 255）"},
  };
  for (const Case& c : cases) {
    app->settings.language = c.language;
    app->jobs.status_text.clear();
    spawn_project_save(*app, true);
    EXPECT_EQ(app->jobs.status_text, c.toast);
    EXPECT_EQ(app->jobs.status_kind, kStatusError);
  }
  app->settings.language = toolkit::Language::En;
  show_import_dialog(*app);
  EXPECT_EQ(app->jobs.status_text,
            "Import error: the file dialog could not be shown (zenity exited with code 255)");
  show_open_project_dialog(*app);
  EXPECT_EQ(app->jobs.status_text,
            "Open project error: the file dialog could not be shown (zenity exited with code 255)");
  EXPECT_TRUE(jobs.queued.empty());
  EXPECT_EQ(app->jobs.jobs_in_flight, 0u);
  EXPECT_FALSE(app->doc.project.file_path.has_value());

  services->dialogs =
      std::make_shared<platform::ZenityFileDialogs>((dir / "no-such-zenity").string());
  spawn_project_save(*app, true);
  EXPECT_EQ(app->jobs.status_text,
            "Save error: the file dialog could not be shown (no-such-zenity could not be run)");
}

TEST_F(JobsTest, ASaveAsWhoseProjectWasReplacedMeanwhileSaysNothingWasSaved) {
  // An Open that finished behind the save dialog replaced the project the
  // name was chosen for: nothing was saved, and nothing said so.
  std::function<void()> dialog;
  services->start_dialog = [&](std::function<void()> body) {
    dialog = std::move(body);  // answered by hand below
    return std::thread();
  };
  struct Case {
    toolkit::Language language;
    std::string toast;
  };
  const Case cases[] = {
      {toolkit::Language::En,
       "Save error: nothing was saved: another project was opened while the dialog was open"},
      {toolkit::Language::Vi,
       "Save error: chưa lưu gì: một dự án khác đã được mở trong khi hộp thoại đang mở"},
      {toolkit::Language::Ko,
       "Save error: 저장되지 않았습니다: 대화 상자가 열려 있는 동안 다른 프로젝트가 열렸습니다"},
  };
  for (const Case& c : cases) {
    app->settings.language = c.language;
    app->jobs.status_text.clear();
    model::add_default_track(app->doc.project, "T");
    dialogs->answers.push_back({"/d/mine"});
    spawn_project_save(*app, true);
    ASSERT_TRUE(dialog);
    adopt_project(*app, model::new_project());
    std::exchange(dialog, {})();
    poll_file_dialog(*app);
    EXPECT_EQ(app->jobs.status_text, c.toast);
    EXPECT_EQ(app->jobs.status_kind, kStatusError);
    EXPECT_TRUE(jobs.queued.empty()) << "the other project is not saved under that name";
    EXPECT_FALSE(app->doc.project.file_path.has_value());
  }
}

TEST_F(JobsTest, SaveAsOntoAnotherProjectByTheAddedExtensionAsksAgain) {
  const std::filesystem::path dir = test::temp_dir() / "confirm";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "other.vorlane") << "another project";
  model::add_default_track(app->doc.project, "T");

  // "other" becomes other.vorlane, a file the dialog never asked about: it
  // comes back on that name (where zenity asks before replacing); cancelled,
  // nothing is saved.
  dialogs->answers.push_back({dir / "other"});
  spawn_project_save(*app, true);
  ASSERT_EQ(dialogs->requests.size(), 2u);
  EXPECT_EQ(dialogs->requests[1].suggested_name, (dir / "other.vorlane").string());
  EXPECT_EQ(dialogs->requests[1].kind, platform::FileDialogKind::SaveFile);
  EXPECT_TRUE(jobs.queued.empty());
  EXPECT_EQ(file_bytes(dir / "other.vorlane"), "another project");

  // Confirmed there, it is saved over.
  dialogs->answers.push_back({dir / "other"});
  dialogs->answers.push_back({dir / "other.vorlane"});
  spawn_project_save(*app, true);
  EXPECT_EQ(dialogs->requests.size(), 4u);
  run_jobs_and_poll();
  EXPECT_EQ(app->doc.project.file_path, dir / "other.vorlane") << app->jobs.status_text;

  // Its own file asks nothing more; a new name asks nothing more.
  dialogs->answers.push_back({dir / "other"});
  spawn_project_save(*app, true);
  dialogs->answers.push_back({dir / "new"});
  spawn_project_save(*app, true);
  EXPECT_EQ(dialogs->requests.size(), 6u);
  EXPECT_EQ(jobs.queued.size(), 2u);
}

TEST_F(JobsTest, AFailedOpenWhileRecordingKeepsTheRecordingAndItsTake) {
  // The take was given up as the load started: the load then failed, the
  // old project stayed, and the take was gone with nothing said. Then the
  // take was kept, but playback paused as the load started and stayed
  // paused: the backing tracks stopped under the take with no word.
  add_default_output("Speakers");
  const engine::RecordStartReport started = start_mic_recording();
  ASSERT_FALSE(started.is_error) << started.status;
  ASSERT_TRUE(started.added_track.has_value());
  engine::FakeStream* mic = devices->last_stream(engine::DeviceDirection::Input);
  mic->pump_input(std::vector<float>(480, 0.5f));
  const std::filesystem::path damaged = test::temp_dir() / "damaged.vorlane";
  std::ofstream(damaged, std::ios::binary) << "not a project";
  engine::EngineShared& engine = *app->audio.engine.shared();
  engine.playing.store(true);
  spawn_project_load(*app, damaged);
  EXPECT_TRUE(engine.playing.load()) << "the open may still fail";
  EXPECT_TRUE(app->audio.engine.recording.has_value());
  EXPECT_EQ(app->jobs.status_text, "Opening project 'damaged.vorlane'...");
  run_jobs_and_poll();
  EXPECT_THAT(app->jobs.status_text, StartsWith("Open project error: "));
  EXPECT_EQ(app->jobs.status_kind, kStatusError);
  ASSERT_TRUE(app->audio.engine.recording.has_value()) << "still recording";
  EXPECT_TRUE(engine.playing.load()) << "still playing";

  mic->pump_input(std::vector<float>(480, 0.5f));
  finish_recording(*app);  // Stop
  run_jobs_and_poll();
  const model::Track* t = app->doc.project.find_track(*started.added_track);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->clips.size(), 1u);
  EXPECT_EQ(t->clips[0].length, 960u) << "the whole take";
  EXPECT_EQ(app->jobs.status_text, "Recording finished (0.02s).");
  EXPECT_EQ(app->jobs.jobs_in_flight, 0u);
}

TEST_F(JobsTest, AnOpenWhileRecordingGivesTheTakeUpWhenTheProjectIsAdopted) {
  const std::filesystem::path good = test::temp_dir() / "good.vorlane";
  ASSERT_TRUE(project::save_project(model::new_project(), good).has_value());
  add_default_output("Speakers");
  const engine::RecordStartReport started = start_mic_recording();
  ASSERT_FALSE(started.is_error) << started.status;
  devices->last_stream(engine::DeviceDirection::Input)->pump_input(std::vector<float>(480, 0.5f));
  ASSERT_EQ(test::count_sf32(), 1u);
  engine::EngineShared& engine = *app->audio.engine.shared();
  engine.playing.store(true);
  spawn_project_load(*app, good);
  EXPECT_TRUE(app->audio.engine.recording.has_value()) << "the open may still fail";
  EXPECT_EQ(app->jobs.jobs_in_flight, 1u);
  jobs.run_all();  // the project is read; its message waits for a frame
  EXPECT_TRUE(app->audio.engine.recording.has_value());
  EXPECT_TRUE(engine.playing.load());
  EXPECT_EQ(test::count_sf32(), 1u);

  poll_app_messages(*app);
  EXPECT_FALSE(app->audio.engine.recording.has_value());
  EXPECT_FALSE(engine.playing.load()) << "the old project's playback ends with it";
  const std::string opened = app->jobs.status_text;
  EXPECT_THAT(opened, StartsWith("Opened '"));
  // One job gives the take up: it waits for the writer.
  EXPECT_EQ(app->jobs.jobs_in_flight, 1u);
  run_jobs_and_poll();
  EXPECT_EQ(test::count_sf32(), 0u) << "the take and its file are gone";
  EXPECT_EQ(app->jobs.jobs_in_flight, 0u);
  EXPECT_EQ(app->jobs.status_text, opened) << "no toast about the take";
  for (const model::Track& t : app->doc.project.tracks) {
    EXPECT_TRUE(t.clips.empty()) << "no take is placed";
  }
}

TEST_F(JobsTest, RoundTripImportSaveOpenExport) {
  const std::filesystem::path dir = test::temp_dir() / "trip";
  std::filesystem::create_directories(dir);
  const std::filesystem::path wav = dir / "a.wav";
  const auto made =
      test::run_tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
                      "-ar", "44100", "-y", wav.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;

  // Import through the dialog.
  dialogs->answers.push_back({wav});
  show_import_dialog(*app);
  run_jobs_and_poll();
  ASSERT_EQ(app->doc.project.tracks.size(), 1u) << app->jobs.status_text;
  EXPECT_EQ(app->doc.project.tracks[0].clips.at(0).length, 48000u);

  // Save to a name without an extension.
  dialogs->answers.push_back({dir / "mix"});
  spawn_project_save(*app, false);
  run_jobs_and_poll();
  EXPECT_EQ(app->doc.project.name, "mix") << app->jobs.status_text;
  EXPECT_EQ(app->doc.project.file_path, dir / "mix.vorlane");
  EXPECT_FALSE(app->doc.project.modified);
  ASSERT_TRUE(std::filesystem::exists(dir / "mix.vorlane"));

  // Open it again (dropped on the window).
  app->doc.project = model::new_project();
  spawn_import(*app, {dir / "mix.vorlane"});
  run_jobs_and_poll();
  ASSERT_EQ(app->doc.project.tracks.size(), 1u) << app->jobs.status_text;
  EXPECT_EQ(app->doc.project.name, "mix");
  EXPECT_EQ(app->doc.project.file_path, dir / "mix.vorlane");
  EXPECT_FALSE(app->doc.project.modified);

  // Export the mixdown to FLAC.
  dialogs->answers.push_back({dir / "out.flac"});
  spawn_export_mixdown(*app, media::ExportFlac{}, false);
  EXPECT_EQ(app->jobs.status_text, "Exporting FLAC 24-bit Lossless...");
  run_jobs_and_poll();
  EXPECT_THAT(app->jobs.status_text, ::testing::MatchesRegex("Exported 'out\\.flac' in [0-9]+ms"));
  EXPECT_EQ(app->jobs.jobs_in_flight, 0u);
  const auto tested = test::run_tool({"flac", "-t", "-s", (dir / "out.flac").string()});
  EXPECT_EQ(tested.exit_code, 0) << tested.output;
  const auto samples =
      test::run_tool({"metaflac", "--show-total-samples", (dir / "out.flac").string()});
  EXPECT_EQ(samples.output, "48000\n");
}

TEST_F(JobsTest, SeveralFilesComeInTheirChosenOrderKeepTheirErrorAndFitTheWholeProject) {
  const std::filesystem::path dir = test::temp_dir() / "batch";
  std::filesystem::create_directories(dir);
  for (const auto& [name, seconds] : {std::pair{"short.wav", "2"}, std::pair{"long.wav", "30"}}) {
    const auto made = test::run_tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                      std::string("sine=frequency=440:duration=") + seconds, "-ar",
                                      "48000", "-y", (dir / name).string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
  }
  std::ofstream(dir / "broken.wav", std::ios::binary) << "not audio at all";
  app->ui.view.lane_width = 900.0f;

  spawn_import(*app, {dir / "short.wav", dir / "broken.wav", dir / "long.wav"});
  ASSERT_EQ(jobs.queued.size(), 3u);
  // The jobs finish in the opposite order; each result is applied as the
  // next frame would.
  const auto finish = [this](std::size_t index) {
    auto job = std::move(jobs.queued.at(index));
    job();
    poll_app_messages(*app);
  };
  finish(2);  // long.wav
  EXPECT_TRUE(app->doc.project.tracks.empty()) << "it waits for the files chosen before it";
  finish(1);  // broken.wav
  EXPECT_TRUE(app->doc.project.tracks.empty());
  finish(0);  // short.wav: all three go in, in the chosen order
  jobs.queued.clear();
  const model::Timeline& p = app->doc.project;
  ASSERT_EQ(p.tracks.size(), 2u);
  EXPECT_EQ(p.tracks[0].name, "short.wav");
  EXPECT_EQ(p.tracks[1].name, "long.wav");
  // The failure's toast stands over the later success of the batch, and
  // names the file that failed.
  EXPECT_EQ(app->jobs.status_kind, kStatusError);
  EXPECT_THAT(app->jobs.status_text, ::testing::StartsWith("Import error: 'broken.wav': "));
  // The fit covers the whole project: 900 x 0.85 points for 30 s.
  EXPECT_DOUBLE_EQ(app->ui.view.px_per_s, 900.0 * 0.85 / 30.0);
  EXPECT_EQ(app->ui.view.selected_track, p.tracks[1].id);
  EXPECT_EQ(app->jobs.jobs_in_flight, 0u);
  EXPECT_TRUE(app->jobs.import_batches.empty());

  // A later request of its own: its success shows again, and it keeps the
  // zoom of a project that had tracks.
  app->ui.view.px_per_s = 50.0;
  spawn_import(*app, {dir / "short.wav"});
  run_jobs_and_poll();
  EXPECT_EQ(app->jobs.status_kind, kStatusInfo);
  EXPECT_EQ(app->ui.view.px_per_s, 50.0);
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
