/*
 * Start-up helpers on Linux facilities: the executable's path from /proc/self/exe, deletion of the
 * ".old" file beside it, lifting the soft open-file limit, and ignoring SIGXFSZ.
 * remove_update_leftover takes running_executable's result; the other calls stand alone.
 */
#include "ui/platform/process.hpp"

#include <sys/resource.h>

#include <csignal>

#include <system_error>

namespace vorlane::ui::platform {

std::optional<std::filesystem::path> running_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) {
    return std::nullopt;
  }
  return p;
}

bool remove_update_leftover(const std::optional<std::filesystem::path>& exe) {
  if (!exe || exe->empty()) {
    return false;
  }
  std::filesystem::path old = *exe;
  old += ".old";
  std::error_code ec;
  // Only a file: a folder of that name is nothing the updater left.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(old, ec)) &&
      !std::filesystem::is_symlink(std::filesystem::symlink_status(old, ec))) {
    return false;
  }
  // False both when nothing was removed and when removal reported an error in ec.
  return std::filesystem::remove(old, ec) && !ec;
}

std::optional<FileLimit> raise_open_file_limit() {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) {
    return std::nullopt;
  }
  if (lim.rlim_cur < lim.rlim_max) {
    rlimit want = lim;
    want.rlim_cur = lim.rlim_max;
    // On refusal lim keeps the values read before, so the result always reports the limits
    // actually in force.
    if (setrlimit(RLIMIT_NOFILE, &want) == 0) {
      lim = want;
    }
  }
  return FileLimit{static_cast<unsigned long long>(lim.rlim_cur),
                   static_cast<unsigned long long>(lim.rlim_max)};
}

void ignore_file_size_signal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace vorlane::ui::platform
