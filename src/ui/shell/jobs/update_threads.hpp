#pragma once
// The update check and the update download as the shell starts them: one
// check and one download at a time, each on a thread of its own that sends
// exactly one message on a clone of the job sender and asks for a repaint.
//
// Design notes:
// - The flags (`update_check_in_flight`, `update_install_in_flight`) are set
//   here on the UI thread and cleared only when the thread's message is
//   handled (job_messages.cpp), or here when no thread could be started:
//   a flag left set with no thread would block every later request.
// - The threads hold copies only (the sender, the repaint sink, the texts),
//   never the App. They run on the App's `UpdateThreads`, which asks them to
//   stop and joins them when the App goes; a message sent then is dropped.
// - `start` and `get` are the seams tests replace: a starter that keeps the
//   thread body to run it by hand, an HTTP fetch that answers from a table.
//   Empty, they are the App's thread owner and the real fetch, which gives up
//   when its thread is asked to stop.

#include <string>

#include "ui/shell/app/app.hpp"
#include "ui/shell/app/shell_hooks.hpp"
#include "update/http_client.hpp"
#include "update/updater.hpp"

namespace vorlane::ui::shell {

/// Starts an update check unless one runs (the request, and its
/// `user_initiated`, is then dropped): sets `update_check_in_flight`, clears
/// `update_error` and starts the check thread. A refused thread leaves the
/// flag clear and `update::update_thread_error` in `update_error`.
void spawn_update_check(App& app, bool user_initiated, const update::ThreadStarter& start = {},
                        update::HttpGetFn get = {});

/// Starts the download-and-install thread for the package at `url` (the
/// modal layer has checked the request and set `update_install_in_flight`).
/// A refused thread clears the flag and stores `update::update_thread_error`.
void start_update_download_thread(App& app, std::string url, std::string sha256,
                                  std::string version, const update::ThreadStarter& start = {},
                                  update::HttpGetFn get = {});

/// Fills `spawn_update_check` and `start_update_download` with the real
/// threads.
void install_update_threads(ShellHooks& hooks);

}  // namespace vorlane::ui::shell
