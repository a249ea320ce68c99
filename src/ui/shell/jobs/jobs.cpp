#include "ui/shell/jobs/jobs.hpp"

#include <cstdio>
#include <cstdlib>

namespace vorlane::ui::shell {

namespace {

/// The window smoke test's scripted run: with VORLANE_SMOKE_JOBS set, the
/// frames import a file, save the project under a new name, open it again
/// and export its mixdown, each step through the real dialogs (a stand-in
/// zenity answers) and the real pool once the step before has reported.
/// Every toast is printed to standard error; frames follow one another
/// without the idle wait so the run ends quickly.
struct ScriptedRun {
  int step = 0;
  std::string last_status;
};

void scripted_run_frame(App& app, ScriptedRun& run) {
  if (app.jobs.status_text != run.last_status) {
    run.last_status = app.jobs.status_text;
    std::fprintf(stderr, "jobs: %s\n", run.last_status.c_str());
  }
  if (JobServices* s = job_services(app); s != nullptr && s->repaint) {
    s->repaint->request_repaint();
  }
  constexpr int kDone = 5;
  if (run.step >= kDone || app.jobs.jobs_in_flight != 0 || file_dialog_open(app)) {
    return;
  }
  if (run.step > 0 && app.jobs.status_kind != kStatusInfo) {
    std::fprintf(stderr, "jobs: failed at step %d\n", run.step);
    run.step = kDone;
    return;
  }
  switch (run.step++) {
    case 0:
      show_import_dialog(app);
      break;
    case 1:
      spawn_project_save(app, true);
      break;
    case 2:
      show_open_project_dialog(app);
      break;
    case 3:
      spawn_export_mixdown(app, media::ExportFlac{}, false);
      break;
    default:
      std::fprintf(stderr, "jobs: done\n");
      break;
  }
}

}  // namespace

void install_jobs(ShellHooks& hooks, std::shared_ptr<JobServices> services) {
  hooks.job_services = std::move(services);
  hooks.poll_app_messages = [](App& app) {
    poll_file_dialog(app);
    poll_app_messages(app);
  };
  hooks.spawn_import = [](App& app, std::vector<std::filesystem::path> paths) {
    spawn_import(app, std::move(paths));
  };
  hooks.show_import_dialog = [](App& app) { show_import_dialog(app); };
  hooks.open_au_browser = [](App& app, bool on_track, std::uint64_t track_id) {
    open_au_browser(app, on_track, track_id);
  };
}

void install_jobs(ShellHooks& hooks, std::shared_ptr<platform::RepaintSink> repaint,
                  std::shared_ptr<platform::FileDialogs> dialogs) {
  install_jobs(hooks, make_pool_job_services(std::move(repaint), std::move(dialogs)));
  if (const char* smoke = std::getenv("VORLANE_SMOKE_JOBS"); smoke != nullptr && *smoke != '\0') {
    hooks.poll_app_messages = [run = std::make_shared<ScriptedRun>()](App& app) {
      poll_file_dialog(app);
      poll_app_messages(app);
      scripted_run_frame(app, *run);
    };
  }
}

std::vector<toolkit::LocalText> job_texts() {
  std::vector<toolkit::LocalText> all;
  for (auto part : {job_message_texts(), import_job_texts(), export_job_texts(),
                    recording_finish_texts(), plugin_scan_texts(), job_service_texts()}) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

}  // namespace vorlane::ui::shell
