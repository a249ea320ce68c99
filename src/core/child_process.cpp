#include "core/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <vector>

#include "core/file_io.hpp"

extern char** environ;

namespace vorlane::core {
namespace {

/// How long the output is still read once the child has ended.
constexpr std::chrono::milliseconds kAfterEndGrace{250};
/// How often the child's end is looked for where no pidfd can wake the read.
constexpr std::chrono::milliseconds kEndCheckPeriod{50};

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
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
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

/// What the child of `spawn_tied` does between vfork and exec: everything
/// prepared by the parent, so the child only makes system calls.
struct TiedExec {
  const char* file;
  char* const* argv;
  char* const* envp;
  int in_fd;   ///< standard input
  int out_fd;  ///< standard output
  int err_fd;  ///< standard error
  pid_t parent;
  const sigset_t* mask;  ///< the parent thread's, restored right before the exec
  int error_fd;          ///< close-on-exec: gets the errno when the program cannot start
};

/// In the child: says why the program could not start, and ends.
[[noreturn]] void exec_failed(const TiedExec& e) noexcept {
  const int error = errno != 0 ? errno : ECHILD;
  (void)!::write(e.error_fd, &error, sizeof error);
  ::_exit(127);
}

[[noreturn]] void exec_tied(const TiedExec& e) noexcept {
  // Until it execs, the child runs in this process's memory: none of this
  // process's signal handlers may run in it, so every caught signal goes
  // back to its default before the signals are let through again.
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction sa {};
    if (::sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler != SIG_DFL &&
        sa.sa_handler != SIG_IGN) {
      sa = {};
      sa.sa_handler = SIG_DFL;
      ::sigaction(sig, &sa, nullptr);
    }
  }
  // The parent's end ends the child, however the parent ends; the check
  // after it covers a parent that ended before the call.
  if (::setpgid(0, 0) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != e.parent ||
      ::dup2(e.in_fd, 0) < 0 || ::dup2(e.out_fd, 1) < 0 || ::dup2(e.err_fd, 2) < 0) {
    exec_failed(e);
  }
  ::sigprocmask(SIG_SETMASK, e.mask, nullptr);
  ::execvpe(e.file, e.argv, e.envp);
  exec_failed(e);
}

/// As `spawn`, but the child leads a process group of its own (for
/// `ChildStop`) and is killed (SIGKILL) when the thread that started it
/// ends, so it cannot outlive the program however the program ends.
/// posix_spawn cannot ask for the latter: the child is started with vfork
/// and asks for it itself before the exec.
bool spawn_tied(std::span<const std::string> args, int out_fd, ChildErrors errors, pid_t& pid,
                const std::vector<std::string>* environment) {
  if (args.empty()) {
    return false;
  }
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) {
    return false;
  }
  // Closed by the exec, or written by a child that could not get there: the
  // read below tells which, whether the child ran in this memory until then
  // (vfork) or in a copy (a sanitizer's fork in its place).
  int error_pipe[2];
  if (::pipe2(error_pipe, O_CLOEXEC) != 0) {
    ::close(null_fd);
    return false;
  }
  const std::vector<char*> argv = argv_array(args);
  std::vector<char*> envp;
  if (environment != nullptr) {
    envp = argv_array(*environment);
  }
  sigset_t all;
  sigset_t mask;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &mask);
  const TiedExec e{argv[0],    argv.data(), environment != nullptr ? envp.data() : environ,
                   null_fd,    out_fd,      errors == ChildErrors::WithOutput ? out_fd : null_fd,
                   ::getpid(), &mask,       error_pipe[1]};
  const pid_t child = ::vfork();
  if (child == 0) {
    exec_tied(e);
  }
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  ::close(null_fd);
  ::close(error_pipe[1]);
  if (child < 0) {
    ::close(error_pipe[0]);
    return false;
  }
  // The group is made on both sides, so that it is there for a stop however
  // the two run (this call fails harmlessly once the child has exec'd).
  (void)::setpgid(child, child);
  int error = 0;
  const ssize_t n = read_some(error_pipe[0], &error, sizeof error);
  ::close(error_pipe[0]);
  if (n > 0) {
    wait_child(child);
    return false;
  }
  pid = child;
  return true;
}

/// Whether `pid` has ended (it is not reaped).
bool child_ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

/// Reads `fd` until its end into `out`, or, once `pid` has ended, for
/// `kAfterEndGrace` at most: a helper the child left behind (in a session
/// of its own, out of reach of a stop) may keep the pipe open for as long as
/// it lives. What the child wrote before it ended is in the pipe by then.
void read_until_end(int fd, pid_t pid, std::string& out) {
  using Clock = std::chrono::steady_clock;
  // Wakes the poll when the child ends; without it the end is looked for
  // at a short period.
  // (Through syscall: the C library's declaration of pidfd_open lacks C
  // linkage in C++.)
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  std::optional<Clock::time_point> deadline;
  char buf[4096];
  for (;;) {
    if (!deadline && child_ended(pid)) {
      deadline = Clock::now() + kAfterEndGrace;
    }
    int timeout = pidfd >= 0 ? -1 : static_cast<int>(kEndCheckPeriod.count());
    if (deadline) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) {
        break;
      }
      timeout = static_cast<int>(left);
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {pidfd, POLLIN, 0}};
    const nfds_t count = deadline || pidfd < 0 ? 1 : 2;
    const int ready = ::poll(fds, count, timeout);
    if (ready < 0 && errno != EINTR) {
      break;
    }
    if (ready > 0 && fds[0].revents != 0) {
      const ssize_t n = read_some(fd, buf, sizeof(buf));
      if (n <= 0) {
        break;
      }
      out.append(buf, static_cast<std::size_t>(n));
    }
  }
  if (pidfd >= 0) {
    ::close(pidfd);
  }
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
  const std::vector<std::string>* env = environment ? &*environment : nullptr;
  const bool started = stop != nullptr ? spawn_tied(argv, out_pipe[1], errors, pid, env)
                                       : spawn(argv, out_pipe[1], errors, pid, env);
  ::close(out_pipe[1]);
  if (!started) {
    ::close(out_pipe[0]);
    return result;
  }
  if (stop != nullptr) {
    stop->started(pid);
  }
  read_until_end(out_pipe[0], pid, result.output);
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
