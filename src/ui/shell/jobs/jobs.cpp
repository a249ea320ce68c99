#include "ui/shell/jobs/jobs.hpp"

namespace vorlane::ui::shell {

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
}

bool app_ready_to_end(App& app) {
  // Takes not yet placed end with the program: their writers stop now, so
  // the quit waits for none of them to drain through a slow disk.
  give_up_all_takes(app);
  if (app.jobs.file_dialog) {
    app.jobs.file_dialog->run->stop();
    return false;
  }
  return app.jobs.jobs_in_flight == 0;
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
