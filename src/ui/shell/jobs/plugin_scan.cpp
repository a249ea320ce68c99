/*
 * Runs the plug-in catalogue scan as a job. open_au_browser opens the browser modal and, when
 * there is no catalogue yet and no scan is running, calls spawn_au_scan. That starts the job,
 * marks it in flight and shows the scanning status. The job body returns an AuScanDone that
 * carries only its elapsed time.
 */
#include "ui/shell/jobs/plugin_scan.hpp"

#include <chrono>

#include "ui/shell/jobs/job_services.hpp"

namespace vorlane::ui::shell {

const toolkit::LocalText kScanningText{
    "Đang quét danh sách Audio Units trên macOS...", "Scanning installed macOS Audio Units...",
    "macOS の Audio Units をスキャン中…", "正在扫描已安装的 macOS Audio Units…",
    "macOS Audio Units 스캔 중…"};

std::vector<toolkit::LocalText> plugin_scan_texts() {
  return {kScanningText};
}

AuScanDone au_scan_job() {
  const auto start = std::chrono::steady_clock::now();
  AuScanDone m;
  // Hosting (and so listing) Audio Units exists only on macOS.
  m.elapsed_ms = elapsed_ms_since(start);
  return m;
}

JobFailure au_scan_failure() {
  // A job that threw still answers with an AuScanDone, with the failure text in its error in place
  // of a catalogue.
  return [](std::string failure) -> AppMessage {
    AuScanDone m;
    m.error = std::move(failure);
    return m;
  };
}

void spawn_au_scan(App& app) {
  if (app.audio.au_scan_in_flight) {
    return;
  }
  // The flag and the job count change only after the job is accepted, so a refused start leaves
  // nothing marked as running.
  if (!start_job(
          app, [](const JobReply& reply) { reply.send(au_scan_job()); }, au_scan_failure())) {
    return;
  }
  app.audio.au_scan_in_flight = true;
  ++app.jobs.jobs_in_flight;
  set_status(app, toolkit::tr(app.settings.language, kScanningText), kStatusInfo);
}

void open_au_browser(App& app, bool on_track, std::uint64_t track_id) {
  AudioUnitBrowserModal browser;
  browser.target = PluginTarget{on_track, track_id};
  open_modal(app, std::move(browser));
  if (!app.audio.plugin_list && !app.audio.au_scan_in_flight) {
    spawn_au_scan(app);
  }
}

}  // namespace vorlane::ui::shell
