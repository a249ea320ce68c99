#include "core/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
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

/// How long new output is still waited for once the child has ended (what
/// the child itself wrote is read whatever the time).
constexpr std::chrono::milliseconds kAfterEndGrace{250};
/// How often the child's end is looked for where no pidfd can wake the read.
constexpr std::chrono::milliseconds kEndCheckPeriod{50};

/// `fd` moved above the standard streams (close-on-exec); -1, with `fd`
/// closed, when it cannot be. A program started with descriptors 0-2 closed
/// hands those numbers out first, and a child's standard streams are made
/// by copying onto 0-2: a copy onto its own number keeps close-on-exec (the
/// stream is closed at the exec), and a copy onto 0 or 1 may close a source
/// that a later copy still needs.
int above_standard_streams(int fd) {
  if (fd < 0 || fd > 2) {
    return fd;
  }
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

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
  const int null_fd = above_standard_streams(::open("/dev/null", O_RDWR | O_CLOEXEC));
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
  error_pipe[0] = above_standard_streams(error_pipe[0]);
  error_pipe[1] = above_standard_streams(error_pipe[1]);
  if (error_pipe[0] < 0 || error_pipe[1] < 0) {
    ::close(null_fd);
    ::close(error_pipe[0]);
    ::close(error_pipe[1]);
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

/// Reads `fd` until its end into `out`. Once `pid` has ended, what it left
/// in the pipe is read to the last byte however slowly the reads go (a
/// loaded machine); new output is then waited for `kAfterEndGrace` at most
/// from the child's end: a helper the child left behind (in a session of its
/// own, out of reach of a stop) may keep the pipe open for as long as it
/// lives.
void read_until_end(int fd, pid_t pid, std::string& out, const ReadCall& read) {
  using Clock = std::chrono::steady_clock;
  // Wakes the poll when the child ends; without it the end is looked for
  // at a short period.
  // (Through syscall: the C library's declaration of pidfd_open lacks C
  // linkage in C++.)
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  std::optional<Clock::time_point> deadline;
  // Bytes in the pipe when the child's end was seen: the child's own
  // output, complete by then (a write to a pipe is in it when the call
  // returns), read without a time limit. Counted rather than read until the
  // pipe is empty, so that a helper that keeps writing cannot hold the
  // reader.
  std::size_t owed = 0;
  char buf[4096];
  for (;;) {
    if (!deadline && child_ended(pid)) {
      deadline = Clock::now() + kAfterEndGrace;
      int queued = 0;
      if (::ioctl(fd, FIONREAD, &queued) == 0 && queued > 0) {
        owed = static_cast<std::size_t>(queued);
      }
    }
    if (owed > 0) {
      const ssize_t n = read_some(fd, buf, sizeof(buf), read);
      if (n <= 0) {
        break;
      }
      out.append(buf, static_cast<std::size_t>(n));
      owed -= std::min(owed, static_cast<std::size_t>(n));
      continue;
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
      const ssize_t n = read_some(fd, buf, sizeof(buf), read);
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
  return run_capturing(argv, errors, environment, stop, ::read);
}

ChildResult run_capturing(std::span<const std::string> argv, ChildErrors errors,
                          const std::optional<std::vector<std::string>>& environment,
                          ChildStop* stop, const ReadCall& read) {
  ChildResult result;
  int out_pipe[2];
  // Close-on-exec, so that no other child started meanwhile keeps the write
  // end open and the read below waits for it.
  if (argv.empty() || ::pipe2(out_pipe, O_CLOEXEC) != 0) {
    return result;
  }
  out_pipe[0] = above_standard_streams(out_pipe[0]);
  out_pipe[1] = above_standard_streams(out_pipe[1]);
  if (out_pipe[0] < 0 || out_pipe[1] < 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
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
  read_until_end(out_pipe[0], pid, result.output, read);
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

void open_standard_streams() {
  // open takes the lowest free number: each closed one of 0-2 in turn, then
  // one above them, which is not needed.
  for (;;) {
    const int fd = ::open("/dev/null", O_RDWR);
    if (fd < 0) {
      return;
    }
    if (fd > 2) {
      ::close(fd);
      return;
    }
  }
}

}  // namespace vorlane::core
