#pragma once
// Applying what the background jobs and update threads send back: once per
// frame the UI thread drains the job channel and applies every message in
// arrival order (the project, the App's flags, a toast).

#include <vector>

#include "ui/shell/app/app.hpp"
#include "ui/toolkit/language.hpp"

namespace vorlane::ui::shell {

/// Drains the job channel without blocking and applies every message.
void poll_app_messages(App& app);

/// Applies one message (the job counter included).
void apply_app_message(App& app, AppMessage message);

/// Puts `project` in place of the open one (which goes with its undo and
/// redo history and the takes recorded for it, running or being finished)
/// and raises `project_serial`, so that a save still running
/// for the old project does not rename or mark the new one; the engine's
/// next hand-over builds a snapshot of it even when its revision equals the
/// old one's. Every replacement of the open project goes through here.
void adopt_project(App& app, model::Timeline project);

/// Whether a message ends a job counted in `jobs_in_flight`.
bool counts_as_job(const AppMessage& message) noexcept;

// ---- toast texts (one or more "{}" each, in the order the handlers fill) ------
extern const toolkit::LocalText kImportedText;         ///< name, seconds, ms
extern const toolkit::LocalText kExportDoneText;       ///< summary, ms
extern const toolkit::LocalText kSavedText;            ///< name, ms
extern const toolkit::LocalText kOpenedText;           ///< name, tracks, markers, ms
extern const toolkit::LocalText kScanDoneText;         ///< count, others, Apple's, ms
extern const toolkit::LocalText kUpdateAvailableText;  ///< version
extern const toolkit::LocalText kUpToDateText;         ///< version
extern const toolkit::LocalText kInstalledText;        ///< version
extern const toolkit::LocalText kArchiveSavedText;     ///< version, path

/// Every text table of the job messages, for the font atlas's glyphs.
std::vector<toolkit::LocalText> job_message_texts();

}  // namespace vorlane::ui::shell
