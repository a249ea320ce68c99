#pragma once
// Everything the user starts that runs in the background and reports back:
// import, open, save, the three exports, the recording finish and the
// plug-in scan. Callers (menu commands, shortcuts, panels) include this one
// header.

#include <memory>
#include <vector>

#include "ui/platform/repaint.hpp"
#include "ui/shell/app/shell_hooks.hpp"
#include "ui/shell/jobs/export_jobs.hpp"
#include "ui/shell/jobs/import_jobs.hpp"
#include "ui/shell/jobs/job_messages.hpp"
#include "ui/shell/jobs/job_services.hpp"
#include "ui/shell/jobs/plugin_scan.hpp"
#include "ui/shell/jobs/recording_finish.hpp"

namespace vorlane::ui::shell {

/// Fills the job hooks (message polling, import of dropped files and from
/// the dialog, the plug-in browser) and the job services: zenity dialogs,
/// the worker pool, and `repaint` to wake the window when a job is done.
void install_jobs(ShellHooks& hooks, std::shared_ptr<platform::RepaintSink> repaint,
                  std::shared_ptr<platform::FileDialogs> dialogs = nullptr);

/// The same hooks over given services (tests: fake dialogs, jobs by hand).
void install_jobs(ShellHooks& hooks, std::shared_ptr<JobServices> services);

/// Whether the program may end now, asked on each frame once the window was
/// closed or a quit asked for. An open file dialog is ended (its tool is
/// killed, its answer dropped) rather than waited for, so that it never holds
/// the end; the frame after, `poll_file_dialog` lets it go. The running
/// recording and the takes still being finished are given up
/// (`give_up_all_takes`). A job still writing (a save, an export) is waited
/// for.
bool app_ready_to_end(App& app);

/// Every text table of the jobs, for the font atlas's glyphs.
std::vector<toolkit::LocalText> job_texts();

}  // namespace vorlane::ui::shell
