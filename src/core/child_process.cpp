#include "core/child_process.hpp"

#include <fcntl.h>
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
/// `environment`: the child's, or null for this process's.
bool spawn(std::span<const std::string> args, int out_fd, ChildErrors errors, pid_t& pid,
           const std::vector<std::string>* environment = nullptr) {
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
  std::vector<char*> argv = argv_array(args);
  std::vector<char*> envp;
  if (environment != nullptr) {
    envp = argv_array(*environment);
  }
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(),
                              environment != nullptr ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0;
}

}  // namespace

ChildResult run_capturing(std::span<const std::string> argv, ChildErrors errors,
                          const std::optional<std::vector<std::string>>& environment) {
  ChildResult result;
  int out_pipe[2];
  // Close-on-exec, so that no other child started meanwhile keeps the write
  // end open and the read below waits for it.
  if (argv.empty() || ::pipe2(out_pipe, O_CLOEXEC) != 0) {
    return result;
  }
  pid_t pid = 0;
  const bool started = spawn(argv, out_pipe[1], errors, pid, environment ? &*environment : nullptr);
  ::close(out_pipe[1]);
  if (!started) {
    ::close(out_pipe[0]);
    return result;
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
