#pragma once
// The updater's state as the shell keeps it, and the two operations that
// start its threads. Both run on the UI thread, which alone changes
// `UpdateState`; the threads touch none of it and answer through one message
// each (update_check.hpp, update_install.hpp).

#include <functional>
#include <optional>
#include <string>

#include "update/http_client.hpp"
#include "update/update_check.hpp"
#include "update/update_install.hpp"

namespace vorlane::update {

struct UpdateState {
  bool update_checking = false;                    ///< a check thread runs
  bool update_downloading = false;                 ///< a download-and-install thread runs
  std::optional<UpdateCheckResult> update_result;  ///< of the last successful check
  std::optional<std::string> update_error;         ///< of the last failed check or download
  std::optional<std::string> update_notice;        ///< reports the last install outcome
  bool update_auto_checked = false;                ///< the automatic check has started
};

/// Starts a thread running `body`. The default starts a detached
/// std::thread; tests run the body in place.
using ThreadStarter = std::function<void(std::function<void()> body)>;

/// Text stored in `update_error` when the system refuses to start a thread.
inline constexpr std::string_view update_thread_error = "Could not start the updater thread.";

/// Starts a check unless one runs (then the request is dropped, its
/// `user_initiated` with it): sets `update_checking`, clears `update_error`
/// and starts `check_for_update`. Returns whether a check started.
bool spawn_update_check(UpdateState& state, UpdateCheckSink send, RepaintFn repaint,
                        bool user_initiated, const ThreadStarter& start = {},
                        HttpGetFn get = default_http_get());

/// Starts the download of the package named by `update_result` unless a
/// download runs or there is no result: sets `update_downloading`, clears
/// `update_error` and `update_notice` and starts `download_update`. Returns
/// whether a download started.
bool spawn_update_download(UpdateState& state, UpdateInstallSink send, RepaintFn repaint,
                           const ThreadStarter& start = {}, HttpGetFn get = default_http_get());

}  // namespace vorlane::update
