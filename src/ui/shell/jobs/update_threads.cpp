/*
 * Starts the update check and the update download, each on its own thread through
 * update::start_update_thread. Each thread body captures a copy of the App's job sender, a repaint
 * function and an HTTP fetch. The body turns the updater's single message into an UpdateCheckDone
 * or UpdateInstallDone, sends it, and requests a frame. install_update_threads puts these starters
 * into the shell hooks, with the test seams left empty.
 */
#include "ui/shell/jobs/update_threads.hpp"

#include <memory>
#include <stop_token>
#include <utility>

#include "ui/shell/jobs/job_services.hpp"
#include "update/update_check.hpp"
#include "update/update_install.hpp"

namespace vorlane::ui::shell {
namespace {

// What a thread asks for when its message is sent: a frame, so the UI
// thread drains the message at once.
update::RepaintFn repaint_of(App& app) {
  // Without job services the sink stays null, and the returned function requests no frame.
  const JobServices* services = job_services(app);
  std::shared_ptr<platform::RepaintSink> sink = services ? services->repaint : nullptr;
  return [sink = std::move(sink)] {
    if (sink) {
      sink->request_repaint();
    }
  };
}

// The fetch a thread runs: the one given, else the real one, which gives up
// when the thread is asked to stop.
update::HttpGetFn fetch_for(const update::HttpGetFn& given, std::stop_token stop) {
  return given ? given : update::default_http_get(std::move(stop));
}

}  // namespace

void spawn_update_check(App& app, bool user_initiated, const update::ThreadStarter& start,
                        update::HttpGetFn get) {
  UpdateGroup& u = app.update;
  if (u.update_check_in_flight) {
    return;
  }
  u.update_check_in_flight = true;
  u.update_error.reset();
  // The captured fetch is turned into a real one only inside the thread, because the stop token
  // exists only there.
  auto body = [tx = app.jobs.job_tx, repaint = repaint_of(app), user_initiated,
               get = std::move(get)](std::stop_token stop) {
    update::check_for_update(
        [&tx](update::UpdateCheckMessage m) {
          tx.send(UpdateCheckDone{std::move(m.result), m.user_initiated});
        },
        repaint, user_initiated, fetch_for(get, std::move(stop)));
  };
  // The flag was set before the attempt so that a second request made meanwhile is dropped; it is
  // cleared here only because no thread will ever clear it.
  if (!update::start_update_thread(u.threads, start, std::move(body))) {
    u.update_check_in_flight = false;
    u.update_error = std::string(update::update_thread_error);
  }
}

void start_update_download_thread(App& app, std::string url, std::string sha256,
                                  std::string version, const update::ThreadStarter& start,
                                  update::HttpGetFn get) {
  // mutable lets the body move its own copies of the url, checksum and version into
  // download_update instead of copying them again.
  auto body = [tx = app.jobs.job_tx, repaint = repaint_of(app), url = std::move(url),
               sha256 = std::move(sha256), version = std::move(version),
               get = std::move(get)](std::stop_token stop) mutable {
    update::download_update(
        [&tx](update::UpdateInstallMessage m) { tx.send(UpdateInstallDone{std::move(m.result)}); },
        std::move(url), std::move(sha256), std::move(version), repaint,
        fetch_for(get, std::move(stop)));
  };
  // This function never sets update_install_in_flight; on a refused start it only clears the flag
  // the caller set.
  if (!update::start_update_thread(app.update.threads, start, std::move(body))) {
    app.update.update_install_in_flight = false;
    app.update.update_error = std::string(update::update_thread_error);
  }
}

void install_update_threads(ShellHooks& hooks) {
  // The hooks pass no starter and no fetch, so the App's thread owner and the real HTTP fetch are
  // used.
  hooks.spawn_update_check = [](App& app, bool user_initiated) {
    spawn_update_check(app, user_initiated);
  };
  hooks.start_update_download = [](App& app, std::string url, std::string sha256,
                                   std::string version) {
    start_update_download_thread(app, std::move(url), std::move(sha256), std::move(version));
  };
}

}  // namespace vorlane::ui::shell
