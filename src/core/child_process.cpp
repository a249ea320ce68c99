#include "core/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/file_io.hpp"

extern char** environ;

namespace vorlane::core {
namespace {

/// The argv array posix_spawn wants: pointers into `args`, ended by null.
std::vector<char*> argv_array(std::span<const std::string> args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  return argv;
}

/// Standard input from /dev/null; standard output to `out_fd`, or to
/// /dev/null when it is -1; standard error to /dev/null or beside the output.
/// Runs the spawn and releases the actions; false when nothing started.
/// `environment`: the child's, or null for this process's. `own_group`: the
/// child leads a new process group.
bool spawn(std::span<const std::string> args, int out_fd, ChildErrors errors, pid_t& pid,
           const std::vector<std::string>* environment = nullptr, bool own_group = false) {
  if (args.empty()) {
    return false;
  }
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    return false;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (out_fd >= 0 && errors == ChildErrors::WithOutput) {
    posix_spawn_file_actions_adddup2(&actions, out_fd, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  if (own_group) {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
  }
  std::vector<char*> argv = argv_array(args);
  std::vector<char*> envp;
  if (environment != nullptr) {
    envp = argv_array(*environment);
  }
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(),
                              environment != nullptr ? envp.data() : environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0;
}

/// Waits until `pid` has ended without reaping it.
void wait_unreaped(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
}

}  // namespace

void ChildStop::stop() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
  }
}

bool ChildStop::stopped() const {
  const std::lock_guard lock(mutex_);
  return stopped_;
}

void ChildStop::started(pid_t pid) {
  const std::lock_guard lock(mutex_);
  pid_ = pid;
  if (stopped_) {
    ::kill(-pid_, SIGKILL);
  }
}

void ChildStop::ended() {
  const std::lock_guard lock(mutex_);
  pid_ = 0;
}

ChildResult run_capturing(std::span<const std::string> argv, ChildErrors errors,
                          const std::optional<std::vector<std::string>>& environment,
                          ChildStop* stop) {
  ChildResult result;
  int out_pipe[2];
  // Close-on-exec, so that no other child started meanwhile keeps the write
  // end open and the read below waits for it.
  if (argv.empty() || ::pipe2(out_pipe, O_CLOEXEC) != 0) {
    return result;
  }
  pid_t pid = 0;
  const bool started =
      spawn(argv, out_pipe[1], errors, pid, environment ? &*environment : nullptr, stop != nullptr);
  ::close(out_pipe[1]);
  if (!started) {
    ::close(out_pipe[0]);
    return result;
  }
  if (stop != nullptr) {
    stop->started(pid);
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = read_some(out_pipe[0], buf, sizeof(buf));
    if (n <= 0) {
      break;
    }
    result.output.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out_pipe[0]);
  if (stop != nullptr) {
    // The child stays known to `stop` until it has ended; only then may it
    // be reaped and its id go to another process.
    wait_unreaped(pid);
    stop->ended();
  }
  result.exit_status = wait_child(pid);
  return result;
}

std::optional<pid_t> start_silent(std::span<const std::string> argv) {
  pid_t pid = 0;
  if (!spawn(argv, -1, ChildErrors::Discard, pid)) {
    return std::nullopt;
  }
  return pid;
}

int wait_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return -1;
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vorlane::core
