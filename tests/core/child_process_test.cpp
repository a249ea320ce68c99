// Starting other programs: what comes back of their exit status and their
// output, with standard error kept apart or beside it.

#include "core/child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/test_env.hpp"

namespace vorlane::core {
namespace {

/// What the forked copy `program` of this process wrote to `report` (the
/// read end of a pipe) before it ended. Bounded, so that a copy that hangs
/// fails the test instead of holding it; the copy is ended and reaped.
std::string report_of(pid_t program, int report) {
  std::string got;
  char buf[256];
  pollfd readable{report, POLLIN, 0};
  while (::poll(&readable, 1, 10000) == 1) {
    const ssize_t n = ::read(report, buf, sizeof buf);
    if (n <= 0) {
      break;
    }
    got.append(buf, static_cast<std::size_t>(n));
  }
  ::close(report);
  ::kill(program, SIGKILL);
  int status = 0;
  ::waitpid(program, &status, 0);
  return got;
}

/// What `body` returns when run in a forked copy of this process; `body`
/// gets the write end of the report pipe. Bounded as `report_of` is.
std::string in_forked_copy(const std::function<std::string(int report)>& body) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    return "no pipe";
  }
  const pid_t program = ::fork();
  if (program < 0) {
    return "no fork";
  }
  if (program == 0) {
    const std::string got = body(report[1]);
    (void)!::write(report[1], got.data(), got.size());
    ::_exit(0);
  }
  ::close(report[1]);
  return report_of(program, report[0]);
}

TEST(ChildProcess, ExitStatusAndOutput) {
  struct Case {
    std::vector<std::string> argv;
    ChildErrors errors;
    int status;
    std::string output;
  };
  const std::vector<Case> cases{
      {{"printf", "a\nb"}, ChildErrors::Discard, 0, "a\nb"},
      {{"false"}, ChildErrors::Discard, 1, ""},
      // ls's complaint goes to standard error: dropped, or kept with the output.
      {{"ls", "/no/such/place"}, ChildErrors::Discard, 2, ""},
      {{"printf", "%s", "x"}, ChildErrors::WithOutput, 0, "x"},
      // Outside text stays one argument: no shell sees it.
      {{"printf", "%s", "$HOME; rm -rf x"}, ChildErrors::Discard, 0, "$HOME; rm -rf x"},
      {{"vorlane-no-such-program"}, ChildErrors::WithOutput, -1, ""},
      {{}, ChildErrors::Discard, -1, ""},
  };
  for (const Case& c : cases) {
    const ChildResult r = run_capturing(c.argv, c.errors);
    const std::string name = c.argv.empty() ? "(empty)" : c.argv[0];
    EXPECT_EQ(r.exit_status, c.status) << name;
    EXPECT_EQ(r.output, c.output) << name;
  }
  const ChildResult err =
      run_capturing(std::vector<std::string>{"ls", "/no/such/place"}, ChildErrors::WithOutput);
  EXPECT_EQ(err.exit_status, 2);
  EXPECT_NE(err.output.find("/no/such/place"), std::string::npos) << err.output;
}

TEST(ChildProcess, TakesTheEnvironmentItIsGiven) {
  const std::vector<std::string> argv{"sh", "-c", "printf '%s|%s' \"$A\" \"${HOME-unset}\""};
  const ChildResult r =
      run_capturing(argv, ChildErrors::Discard, std::vector<std::string>{"A=x y"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.output, "x y|unset");
}

TEST(ChildProcess, ReadsMoreThanThePipeHolds) {
  // The child blocks on a full pipe until the parent reads; waiting first
  // would hang here.
  const ChildResult r = run_capturing(std::vector<std::string>{"head", "-c", "300000", "/dev/zero"},
                                      ChildErrors::Discard);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.output.size(), 300000u);
}

TEST(ChildProcess, AnAnswerReadSlowlyComesBackWhole) {
  // On a loaded machine the reader fell behind the child: once the child had
  // ended it stopped reading after a short grace, and a 60,000-byte answer
  // came back cut with exit status 0. What the child left in the pipe is
  // read to its end, however slowly. The answer fits in the pipe, so the
  // child ends at once; each read here takes 40 ms.
  const ReadCall slow_read = [](int fd, void* data, std::size_t n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    return ::read(fd, data, n);
  };
  const std::vector<std::string> argv{"head", "-c", "60000", "/dev/zero"};
  for (const bool stoppable : {false, true}) {
    ChildStop stop;
    const ChildResult r = run_capturing(argv, ChildErrors::Discard, std::nullopt,
                                        stoppable ? &stop : nullptr, slow_read);
    EXPECT_EQ(r.exit_status, 0) << "stoppable " << stoppable;
    EXPECT_EQ(r.output.size(), 60000u) << "stoppable " << stoppable;
  }
}

TEST(ChildProcess, AnswersComeBackWhenTheProgramStartedWithoutStandardStreams) {
  // Some launchers start the program with descriptors 0-2 closed: the output
  // pipe then gets 0 and 1, and the child's standard output must still be
  // the pipe's write end (and stay open across the exec). A forked copy of
  // this process closes them and reports what came back through a pipe
  // opened before.
  EXPECT_EQ(in_forked_copy([](int) {
              ::close(0);
              ::close(1);
              ::close(2);
              std::string got;
              for (const ChildErrors errors : {ChildErrors::Discard, ChildErrors::WithOutput}) {
                for (const bool stoppable : {false, true}) {
                  ChildStop stop;
                  const ChildResult r = run_capturing(
                      std::vector<std::string>{"sh", "-c", "printf out; printf err >&2"}, errors,
                      std::nullopt, stoppable ? &stop : nullptr);
                  got += std::to_string(r.exit_status) + ":" + r.output + ";";
                }
              }
              return got;
            }),
            "0:out;0:out;0:outerr;0:outerr;");
}

TEST(ChildProcess, StandardStreamsAreOpenedWhereClosed) {
  // Closed 0 and 2 get /dev/null (inherited by children, as standard
  // streams are); an open 1 stays what it was.
  EXPECT_EQ(in_forked_copy([](int report) {
              ::close(0);
              ::close(2);
              ::dup2(report, 1);
              open_standard_streams();
              struct stat null_st {};
              ::stat("/dev/null", &null_st);
              std::string got;
              for (int fd = 0; fd <= 2; ++fd) {
                struct stat st {};
                const bool open = ::fstat(fd, &st) == 0;
                const bool is_null = open && S_ISCHR(st.st_mode) && st.st_rdev == null_st.st_rdev;
                const bool inherited = open && (::fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0;
                got += std::to_string(fd) +
                       (is_null ? "null"
                        : open  ? "open"
                                : "closed") +
                       (inherited ? "" : "-cloexec") + ";";
              }
              return got;
            }),
            "0null;1open;2null;");
}

TEST(ChildProcess, StartedSilentlyAndReapedLater) {
  const auto pid = start_silent(std::vector<std::string>{"false"});
  ASSERT_TRUE(pid);
  EXPECT_EQ(wait_child(*pid), 1);
  // Reaped once: a second wait, or one for a process that is not our child,
  // is a failure, never a success.
  EXPECT_EQ(wait_child(*pid), -1);
  EXPECT_EQ(wait_child(::getpid()), -1);
  EXPECT_FALSE(start_silent(std::vector<std::string>{"vorlane-no-such-program"}));
  EXPECT_FALSE(start_silent(std::vector<std::string>{}));
}

TEST(ChildProcess, AStopEndsTheChildAndWhatItStarted) {
  // A dialog left open held the program's end: nothing could end the child
  // the reader waited for. The child here starts a helper that keeps the
  // output pipe open, then says so; the reader returns only once both are
  // gone.
  test::ScriptTool tool{
      test::temp_dir() / "starts-a-helper", test::temp_dir() / "helper-started", {}};
  std::filesystem::remove(tool.started);
  ASSERT_EQ(::mkfifo(tool.started.c_str(), 0600), 0);
  const std::vector<std::string> argv{"sh", "-c", "sleep 100000 & echo $! > \"$0\"; wait",
                                      tool.started.string()};
  ChildStop stop;
  ChildResult r;
  std::thread reader([&] { r = run_capturing(argv, ChildErrors::Discard, std::nullopt, &stop); });
  EXPECT_GT(test::started_tool(tool), 0);
  stop.stop();
  reader.join();
  EXPECT_EQ(r.exit_status, -1);
  EXPECT_TRUE(stop.stopped());

  // Stopped before it starts: it is ended at once.
  ChildStop early;
  early.stop();
  const ChildResult e = run_capturing(std::vector<std::string>{"sleep", "100000"},
                                      ChildErrors::Discard, std::nullopt, &early);
  EXPECT_EQ(e.exit_status, -1);

  // Never stopped: it runs to its end as without a stop.
  ChildStop unused;
  const ChildResult done = run_capturing(std::vector<std::string>{"sh", "-c", "echo hi; exit 3"},
                                         ChildErrors::Discard, std::nullopt, &unused);
  EXPECT_EQ(done.exit_status, 3);
  EXPECT_EQ(done.output, "hi\n");
}

TEST(ChildProcess, AHelperHoldingTheOutputDoesNotHoldTheReader) {
  // A dialog tool may start a helper in a session of its own that keeps the
  // output pipe open: neither the tool's end nor a stop (whose kill does not
  // reach another session) may leave the reader waiting for the helper.
  struct Case {
    const char* name;
    const char* script;  // $0: the FIFO the helper's id goes to
    bool stop;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {"the tool ends", "setsid sleep 100000 & echo $! > \"$0\"; echo picked", false, 0,
       "picked\n"},
      {"the tool is stopped", "setsid sleep 100000 & echo $! > \"$0\"; wait", true, -1, ""},
  };
  for (const Case& c : cases) {
    test::ScriptTool tool{test::temp_dir() / "leaves-a-helper", test::temp_dir() / "helper", {}};
    std::filesystem::remove(tool.started);
    ASSERT_EQ(::mkfifo(tool.started.c_str(), 0600), 0);
    const std::vector<std::string> argv{"sh", "-c", c.script, tool.started.string()};
    ChildStop stop;
    ChildResult r;
    std::promise<void> read;
    std::future<void> done = read.get_future();
    std::thread reader([&] {
      r = run_capturing(argv, ChildErrors::Discard, std::nullopt, &stop);
      read.set_value();
    });
    const pid_t helper = test::started_tool(tool);
    EXPECT_GT(helper, 0) << c.name;
    if (c.stop) {
      stop.stop();
    }
    // The reader returns while the helper still runs. Should it wait for
    // the helper instead, the helper's end (which closes the pipe) lets it
    // go, so that the test fails here in seconds rather than hangs.
    const bool returned = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(returned) << c.name << ": the reader still waited 10 s after the tool's end";
    if (!returned) {
      stop.stop();
      if (helper > 0) {
        ::kill(helper, SIGKILL);
      }
    }
    reader.join();
    EXPECT_EQ(r.exit_status, c.status) << c.name;
    EXPECT_EQ(r.output, c.output) << c.name;
    if (helper > 0) {
      EXPECT_FALSE(test::process_gone(helper)) << c.name;
      ::kill(helper, SIGKILL);
    }
  }
}

TEST(ChildProcess, AStoppableChildEndsWithTheProgram) {
  // A program that ends without its quit path (a crash, a kill) must not
  // leave its dialog on screen. Here a forked copy of this process is the
  // program; this process takes in its orphans, so it can reap the dialog.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  test::ScriptTool tool{test::temp_dir() / "dialog", test::temp_dir() / "dialog-started", {}};
  std::filesystem::remove(tool.started);
  ASSERT_EQ(::mkfifo(tool.started.c_str(), 0600), 0);
  const std::vector<std::string> argv{"sh", "-c", "echo $$ > \"$0\"; exec sleep 100000",
                                      tool.started.string()};
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    ChildStop stop;
    run_capturing(argv, ChildErrors::Discard, std::nullopt, &stop);
    ::_exit(0);
  }
  const pid_t dialog = test::started_tool(tool);
  ::kill(program, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);
  ASSERT_GT(dialog, 0);
  // Bounded only so that a dialog that lives on fails the test instead of
  // hanging it.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, dialog, 0));
  ASSERT_GE(pidfd, 0);
  pollfd ended{pidfd, POLLIN, 0};
  const bool gone = ::poll(&ended, 1, 60000) == 1;
  ::close(pidfd);
  if (!gone) {
    ::kill(dialog, SIGKILL);
  }
  ASSERT_EQ(::waitpid(dialog, &status, 0), dialog);
  EXPECT_TRUE(gone);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
}

}  // namespace
}  // namespace vorlane::core
