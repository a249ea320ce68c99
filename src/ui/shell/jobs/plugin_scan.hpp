#pragma once
// The plug-in catalogue: the browser opens, and the first opening (or an
// explicit rescan) starts the scan job. On this platform the scan finds
// nothing; the flow is that of every job.

#include <cstdint>
#include <vector>

#include "ui/shell/app/app.hpp"
#include "ui/shell/app/app_message.hpp"
#include "ui/shell/jobs/job_services.hpp"

namespace vorlane::ui::shell {

/// Opens the plug-in browser for a target (a track's chain or the master
/// bus) and starts the first scan when none ran yet.
void open_au_browser(App& app, bool on_track, std::uint64_t track_id);

/// Starts the scan unless one runs.
void spawn_au_scan(App& app);

/// What a scan job that threw sends in place of its catalogue.
JobFailure au_scan_failure();

/// The scan job's body: the catalogue of this platform (always empty).
AuScanDone au_scan_job();

extern const toolkit::LocalText kScanningText;

std::vector<toolkit::LocalText> plugin_scan_texts();

}  // namespace vorlane::ui::shell
