#pragma once
// Starting another program: posix_spawn with an argv array (never a shell
// string), argv[0] looked up on PATH, standard input from /dev/null. The one
// home of the spawn, the pipe read and the wait (each retried on EINTR) for
// the file dialogs, the updater's file manager and the tests' peer tools.
//
// Design notes:
// - The output is read until the pipe's end. Once the child has ended,
//   what it left in the pipe is read to the last byte, and new output is
//   waited for a short grace at most: a helper the child started in a
//   session of its own may hold the pipe open for as long as it lives, and
//   nothing the child wrote comes after its end.
// - The pipe and the other descriptors a child's standard streams are
//   copied from lie above 0-2, also in a program started with those closed.
// - A child that can be stopped (a dialog) is started with vfork instead of
//   posix_spawn, which cannot ask for it: before its exec the child makes
//   itself the leader of a process group (for the stop) and asks to be
//   killed when the thread that started it ends, so no dialog is left on
//   screen when the program ends without its quit path (a crash, a kill).
//   That thread waits for the child in `run_capturing`, so only the
//   program's end can end it first.

#include <sys/types.h>

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/file_io.hpp"

namespace vorlane::core {

/// Where a captured child's standard error goes.
enum class ChildErrors {
  Discard,     ///< to /dev/null
  WithOutput,  ///< into the captured output, interleaved with standard output
};

struct ChildResult {
  int exit_status = -1;  ///< -1 when it could not be started or did not end normally
  std::string output;    ///< what it wrote to standard output (and error, with WithOutput)
};

/// Lets another thread end a child that `run_capturing` waits for (a dialog
/// the user left open when the program is asked to quit). Such a child leads
/// a process group of its own, and `stop` kills the whole group; a helper it
/// started in a session of its own is out of reach, but its open pipe holds
/// the reader only for the grace after the child's end. A child that starts
/// after `stop` is killed at once. Once stopped, stays stopped.
class ChildStop {
 public:
  ChildStop() = default;
  ChildStop(const ChildStop&) = delete;
  ChildStop& operator=(const ChildStop&) = delete;
  /// Any thread.
  void stop();
  bool stopped() const;

  // For run_capturing: the child `pid` started (killed at once when already
  // stopped); the child has ended but is not reaped yet, so its id cannot
  // have gone to another process while `stop` may still use it.
  void started(pid_t pid);
  void ended();

 private:
  mutable std::mutex mutex_;
  pid_t pid_ = 0;  ///< the running child's, 0 when none
  bool stopped_ = false;
};

/// Runs `argv` to its end with its standard output read through a pipe.
/// An empty `argv` starts nothing. `environment` ("NAME=value" entries) is
/// the child's whole environment; none: this process's. argv[0] is looked up
/// on this process's PATH either way. With `stop`, another thread can end
/// the child (its exit status is then -1), and the child ends with the
/// program. Returns once the child has ended and its output is read (see the
/// design notes).
ChildResult run_capturing(std::span<const std::string> argv, ChildErrors errors,
                          const std::optional<std::vector<std::string>>& environment = std::nullopt,
                          ChildStop* stop = nullptr);
/// The same with the output read through `read` in place of read(2).
ChildResult run_capturing(std::span<const std::string> argv, ChildErrors errors,
                          const std::optional<std::vector<std::string>>& environment,
                          ChildStop* stop, const ReadCall& read);

/// Starts `argv` with all three standard streams on /dev/null and returns at
/// once: the child's id, to be reaped with `wait_child`, or none when it could
/// not be started.
std::optional<pid_t> start_silent(std::span<const std::string> argv);

/// Waits for `pid` to end: its exit status, or -1 when it did not end
/// normally or could not be waited for.
int wait_child(pid_t pid);

/// Opens /dev/null on each of descriptors 0-2 that is closed. Some launchers
/// start a program with them closed; left so, the next files and pipes the
/// program opens take those numbers, and whatever writes to standard output
/// or error (a library's warning, a child's standard stream) lands in them.
/// For the program's start, before anything else opens a file.
void open_standard_streams();

}  // namespace vorlane::core
