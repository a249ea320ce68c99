#include "support/test_env.hpp"

#include "core/settings.hpp"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace vorlane::test {

namespace {
std::filesystem::path g_temp_dir;
}

void set_temp_dir(std::filesystem::path p) {
  g_temp_dir = std::move(p);
}

const std::filesystem::path& temp_dir() {
  return g_temp_dir;
}

std::size_t count_files(const std::filesystem::path& dir, const std::string& suffix) {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      ++n;
    }
  }
  return n;
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<std::string> setting_text(std::string_view name) {
  const auto dir = core::app_data_dir();
  if (!dir) {
    return std::nullopt;
  }
  const std::filesystem::path file = *dir / std::filesystem::path(name);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    return std::nullopt;
  }
  return read_file(file);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  if (const char* v = std::getenv(name_.c_str())) {
    old_ = v;
  }
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

SilentTool make_silent_tool(const std::string& name) {
  SilentTool t{temp_dir() / name, temp_dir() / (name + ".started")};
  std::filesystem::remove(t.fifo);
  ::mkfifo(t.fifo.c_str(), 0600);
  std::ofstream(t.script) << "#!/bin/sh\necho $$ > '" << t.fifo.string()
                          << "'\nexec sleep 100000\n";
  ::chmod(t.script.c_str(), 0755);
  return t;
}

pid_t started_tool(const SilentTool& tool) {
  pid_t pid = 0;
  std::ifstream(tool.fifo) >> pid;
  return pid;
}

bool process_gone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace vorlane::test
