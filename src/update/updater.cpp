#include "update/updater.hpp"

#include <system_error>
#include <thread>
#include <utility>

namespace vorlane::update {

bool start_update_thread(const ThreadStarter& start, std::function<void()> body) {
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

}  // namespace vorlane::update
