#include "ui/platform/process.hpp"

#include <sys/resource.h>

#include <clocale>
#include <csignal>
#include <cstdlib>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "ui/platform/file_dialog.hpp"

extern char** environ;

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

void use_utf8_character_types() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  const std::vector<std::string> wanted = dialog_environment(environment);
  for (const std::string& entry : wanted) {
    if (std::find(environment.begin(), environment.end(), entry) != environment.end()) {
      continue;
    }
    const std::size_t eq = entry.find('=');
    if (eq != std::string::npos) {
      ::setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
    }
  }
  if (std::setlocale(LC_CTYPE, "") == nullptr) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

}  // namespace vorlane::ui::platform
