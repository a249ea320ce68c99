#include "update/updater.hpp"

#include <system_error>
#include <thread>
#include <utility>

namespace vorlane::update {

namespace {

// False when the thread could not be started.
bool start_thread(const ThreadStarter& start, std::function<void()> body) {
  try {
    if (start) {
      start(std::move(body));
    } else {
      std::thread(std::move(body)).detach();
    }
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

bool spawn_update_check(UpdateState& state, UpdateCheckSink send, RepaintFn repaint,
                        bool user_initiated, const ThreadStarter& start, HttpGetFn get) {
  if (state.update_checking) {
    return false;
  }
  state.update_checking = true;
  state.update_error.reset();
  auto body = [send = std::move(send), repaint = std::move(repaint), user_initiated,
               get = std::move(get)] { check_for_update(send, repaint, user_initiated, get); };
  if (!start_thread(start, std::move(body))) {
    // No thread means no message would ever clear the flag.
    state.update_checking = false;
    state.update_error = std::string(update_thread_error);
    return false;
  }
  return true;
}

bool spawn_update_download(UpdateState& state, UpdateInstallSink send, RepaintFn repaint,
                           const ThreadStarter& start, HttpGetFn get) {
  if (state.update_downloading || !state.update_result) {
    return false;
  }
  state.update_downloading = true;
  state.update_error.reset();
  state.update_notice.reset();
  const UpdateCheckResult& r = *state.update_result;
  auto body = [send = std::move(send), repaint = std::move(repaint), get = std::move(get),
               url = r.download_url, sha = r.sha256, version = r.latest_version] {
    download_update(send, url, sha, version, repaint, get);
  };
  if (!start_thread(start, std::move(body))) {
    state.update_downloading = false;
    state.update_error = std::string(update_thread_error);
    return false;
  }
  return true;
}

}  // namespace vorlane::update
