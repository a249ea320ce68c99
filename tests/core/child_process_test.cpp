// Starting other programs: what comes back of their exit status and their
// output, with standard error kept apart or beside it.

#include "core/child_process.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_env.hpp"

namespace vorlane::core {
namespace {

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

}  // namespace
}  // namespace vorlane::core
