#pragma once
// The job tests' fixture: the shell fixture with the jobs installed over
// scripted dialogs and a job list run by hand on the test thread, plus a few
// ways to make assets.

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/recorder.hpp"
#include "model/asset.hpp"
#include "shell_fixture.hpp"
#include "ui/shell/jobs/jobs.hpp"

namespace vorlane::ui::shell::testing {

class JobsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    skip_first_run();
    services = std::make_shared<JobServices>();
    services->dialogs = dialogs;
    services->repaint = repaint;
    services->start_job = jobs.starter();
    install_jobs(hooks, services);
    app = make_app();
    // Start-up may have left a toast and demo tracks; start from nothing.
    app->doc.project = model::new_project();
    app->jobs.status_text.clear();
  }

  /// A new App whose default input is a mono 48 kHz "Mic", recording into a
  /// new project (on the track the start adds).
  engine::RecordStartReport start_mic_recording(const engine::RecorderHooks& hooks = {}) {
    devices->default_input = devices->add_input("Mic", 48000, 1);
    app = make_app();
    app->doc.project = model::new_project();
    return engine::start_recording(app->audio.engine, *devices, app->doc.project, 1, hooks);
  }

  /// Runs the started jobs, then applies their messages as a frame would.
  void run_jobs_and_poll() {
    jobs.run_all();
    poll_app_messages(*app);
  }

  std::shared_ptr<platform::FakeFileDialogs> dialogs =
      std::make_shared<platform::FakeFileDialogs>();
  std::shared_ptr<platform::FakeRepaintSink> repaint =
      std::make_shared<platform::FakeRepaintSink>();
  ManualJobs jobs;
  std::shared_ptr<JobServices> services;
  std::unique_ptr<App> app;
};

/// A stereo asset of `frames` frames of silence.
inline model::AssetHandle silent_asset(const std::string& name, std::uint32_t rate,
                                       std::size_t frames) {
  std::vector<float> zeros(frames, 0.0f);
  auto a = model::write_sample_cache(name, rate, zeros, zeros);
  EXPECT_TRUE(a.has_value());
  return a ? *a : nullptr;
}

/// A mono asset of `frames` frames whose cache file is sparse and whose
/// peaks are not computed: hours of audio without writing them.
inline model::AssetHandle long_sparse_asset(const std::string& name, std::uint32_t rate,
                                            std::uint64_t frames) {
  auto cache = model::create_cache_file();
  EXPECT_TRUE(cache.has_value());
  if (!cache) {
    return nullptr;
  }
  EXPECT_EQ(::ftruncate(cache->fd(), static_cast<off_t>(frames * sizeof(float))), 0);
  auto a = model::open_sample_cache(name, std::nullopt, rate, 1, frames, std::move(*cache),
                                    model::PeakPyramid{});
  EXPECT_TRUE(a.has_value());
  return a ? *a : nullptr;
}

}  // namespace vorlane::ui::shell::testing
