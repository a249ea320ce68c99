#include "support/test_env.hpp"

#include "core/settings.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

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
    // A link is no file left behind, and one the kernel will not follow
    // (another user's, in a sticky folder) must not end the count.
    std::error_code type_ec;
    if (e.symlink_status(type_ec).type() == std::filesystem::file_type::regular &&
        name.size() >= suffix.size() &&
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

ScopedUmask::ScopedUmask(mode_t mask) : old_(::umask(mask)) {}

ScopedUmask::~ScopedUmask() {
  ::umask(old_);
}

mode_t file_mode(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool backdate_file(const std::filesystem::path& path, std::chrono::seconds age) {
  timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
  ::clock_gettime(CLOCK_REALTIME, &times[1]);
  times[1].tv_sec -= age.count();
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<gid_t> another_group() {
  if (::geteuid() == 0) {
    return gid_t{12345};
  }
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
  if (count > 0 && ::getgroups(count, groups.data()) == count) {
    for (const gid_t g : groups) {
      if (g != ::getegid()) {
        return g;
      }
    }
  }
  return std::nullopt;
}

bool become_plain_user(uid_t user, const std::filesystem::path& folder) {
  if (::chdir(folder.c_str()) != 0) {
    return false;
  }
  if (::geteuid() != 0) {
    return true;
  }
  // The process's own root folder is private (mkdtemp): let the user pass
  // through it, and through the test's folders under it, to `folder`, so
  // that a path the code under test makes absolute reaches it too.
  const std::filesystem::path root = temp_dir().parent_path().parent_path();
  const std::filesystem::path below = folder.lexically_relative(root);
  if (!below.empty() && *below.begin() != "..") {
    for (std::filesystem::path p = folder;; p = p.parent_path()) {
      struct stat st {};
      if (::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) == 0) {
        ::chmod(p.c_str(), (st.st_mode & 07777) | S_IXOTH);
      }
      if (p == root) {
        break;
      }
    }
  }
  return ::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0;
}

namespace {

// A script in the temp folder with the FIFOs it talks through.
ScriptTool make_tool(const std::string& name, const std::string& after_start) {
  ScriptTool t{temp_dir() / name, temp_dir() / (name + ".started"),
               temp_dir() / (name + ".answer")};
  for (const auto& fifo : {t.started, t.answer}) {
    std::filesystem::remove(fifo);
    ::mkfifo(fifo.c_str(), 0600);
  }
  // The answer FIFO is opened for reading and writing, which never waits,
  // before the tool says it started: the test's write then finds a reader.
  std::ofstream(t.script) << "#!/bin/sh\nexec 3<>'" << t.answer.string() << "'\necho $$ > '"
                          << t.started.string() << "'\n"
                          << after_start;
  ::chmod(t.script.c_str(), 0755);
  return t;
}

}  // namespace

ScriptTool make_silent_tool(const std::string& name) {
  return make_tool(name, "exec sleep 100000\n");
}

ScriptTool make_waiting_tool(const std::string& name) {
  return make_tool(name, "IFS= read -r line <&3\nprintf '%s\\n' \"$line\"\n");
}

pid_t started_tool(const ScriptTool& tool, std::chrono::milliseconds bound) {
  // Not blocking: a tool that never starts must not hang the test.
  const int fd = ::open(tool.started.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return 0;
  }
  std::string text;
  const auto until = std::chrono::steady_clock::now() + bound;
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      break;
    }
    char buf[32];
    const ssize_t n = ::read(fd, buf, sizeof(buf));
    if (n > 0) {
      text.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EAGAIN) {
      break;  // written and closed without a line, or an error
    }
  }
  ::close(fd);
  return text.find('\n') == std::string::npos ? 0 : static_cast<pid_t>(std::atoi(text.c_str()));
}

bool answer_tool(const ScriptTool& tool, std::string_view text) {
  // The tool holds the FIFO open for reading since before it started, so
  // this open does not wait.
  const int fd = ::open(tool.answer.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const std::string line = std::string(text) + "\n";
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return ok;
}

bool process_gone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace vorlane::test
