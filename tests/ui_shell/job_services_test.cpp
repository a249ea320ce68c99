// The worker pool on a machine that gives the program one CPU (a one-vCPU
// machine, a container's cpuset, taskset): oneTBB then starts no worker for
// jobs it is merely given to run, and once started jobs waited for the end
// of the program. The pool is only sized when oneTBB starts, so the check
// runs in a fresh copy of this test program started on one CPU. So does the
// check of a job that throws, which used to end the program that ran it.
// Last, what the pool tells the shell's end.

#include <gtest/gtest.h>
#include <sched.h>
#include <tbb/info.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "jobs_fixture.hpp"
#include "support/run_tool.hpp"
#include "ui/platform/file_dialog.hpp"
#include "ui/shell/frame/shell_window_client.hpp"
#include "ui/shell/jobs/job_services.hpp"

namespace vorlane::ui::shell::testing {
namespace {

constexpr char kProbeVariable[] = "VORLANE_JOBS_PROBE";

/// A probe (a test that runs only in a copy of this program) as a copy ran
/// it: its exit code, whether it passed, and its output as a failure message
/// may show it.
struct ProbeRun {
  int exit_code = -1;
  bool passed = false;
  std::string output;
};

/// The copy's output with gtest's skip mark defused: ctest counts a test
/// whose output holds the mark as skipped, and a failure message that quoted
/// a copy which skipped its probe turned this very failure into a pass.
std::string defused(std::string output) {
  constexpr std::string_view kMark = "[  SKIPPED ]";
  constexpr std::string_view kShown = "[ skipped in the copy ]";
  for (std::size_t at = output.find(kMark); at != std::string::npos;
       at = output.find(kMark, at + kShown.size())) {
    output.replace(at, kMark.size(), kShown);
  }
  return output;
}

/// Runs the probe `name` in a fresh copy of this test program, under
/// `launcher` (taskset) when given, with the probe's variable set.
ProbeRun run_probe(const std::string& name, std::vector<std::string> launcher = {}) {
  std::vector<std::string> argv = std::move(launcher);
  argv.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
  argv.push_back("--gtest_filter=" + name);
  ::setenv(kProbeVariable, "1", 1);
  const test::ToolResult copy = test::run_tool(argv);
  ::unsetenv(kProbeVariable);
  return {copy.exit_code, copy.output.find("[       OK ] " + name) != std::string::npos,
          defused(copy.output)};
}

// Whether `flag` is raised within `limit`, looking every millisecond.
bool raised_within(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!flag.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() >= until) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Run by `EveryJobRunsOnOneCpu` in the copy it starts; skipped anywhere else.
TEST(PoolJobsOnOneCpu, Probe) {
  if (std::getenv(kProbeVariable) == nullptr) {
    GTEST_SKIP() << "runs in the copy that PoolJobsOnOneCpu.EveryJobRuns starts on one CPU";
  }
  ASSERT_EQ(tbb::info::default_concurrency(), 1) << "the copy was not held to one CPU";
  auto services = make_pool_job_services(nullptr, std::make_shared<platform::FakeFileDialogs>());

  std::atomic<bool> ran{false};
  services->start_job([&ran] { ran.store(true, std::memory_order_release); });
  EXPECT_TRUE(raised_within(ran, std::chrono::seconds(2))) << "a started job did not run";

  // A job that waits (as a recording's finish waits for a slow disk) must
  // not hold the one worker a save or an import started after it needs.
  std::promise<void> let_go;
  std::shared_future<void> released = let_go.get_future().share();
  std::atomic<bool> waiting{false};
  services->start_waiting_job([released, &waiting] {
    waiting.store(true, std::memory_order_release);
    released.wait();
  });
  ASSERT_TRUE(raised_within(waiting, std::chrono::seconds(2))) << "the waiting job never started";
  std::atomic<bool> next{false};
  services->start_job([&next] { next.store(true, std::memory_order_release); });
  EXPECT_TRUE(raised_within(next, std::chrono::seconds(2)))
      << "a job started behind a waiting one did not run";
  let_go.set_value();
  services.reset();  // waits for both
}

TEST(PoolJobsOnOneCpu, EveryJobRuns) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int cpu = 0;
  while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed)) {
    ++cpu;
  }
  ASSERT_LT(cpu, CPU_SETSIZE);
  const ProbeRun copy = run_probe("PoolJobsOnOneCpu.Probe", {"taskset", "-c", std::to_string(cpu)});
  EXPECT_EQ(copy.exit_code, 0) << copy.output;
  EXPECT_TRUE(copy.passed) << copy.output;
}

/// A repaint sink whose request throws, as a job's reply then does.
class ThrowingRepaint final : public platform::RepaintSink {
 public:
  void request_repaint() override { throw 7; }
};

// Run by `LaterJobsRunAndTheEndHolds` in the copy it starts; skipped anywhere else.
TEST(PoolJobsAfterAThrow, Probe) {
  if (std::getenv(kProbeVariable) == nullptr) {
    GTEST_SKIP() << "runs in the copy that PoolJobsAfterAThrow.LaterJobsRunAndTheEndHolds starts";
  }
  auto [tx, rx] = make_job_channel();
  const JobReply reply{tx, std::make_shared<ThrowingRepaint>()};
  const std::vector<std::pair<const char*, std::function<void()>>> throwers{
      {"an int", [] { throw 42; }},
      {"an exception", [] { throw std::runtime_error("the disk is gone"); }},
      {"the reply's send", [reply] { reply.send(ExportDone{}); }},
  };
  auto services = make_pool_job_services(nullptr, std::make_shared<platform::FakeFileDialogs>());
  std::atomic<int> later{0};
  const auto count = [&later] { later.fetch_add(1, std::memory_order_relaxed); };
  for (const auto& thrower : throwers) {
    services->start_job(thrower.second);
    services->start_job(count);
    services->start_waiting_job(thrower.second);
    services->start_waiting_job(count);
  }
  // Waits for every job: a throw let through the pool ended the program
  // here, in a destructor, or at once on a waiting job's thread.
  services.reset();
  EXPECT_EQ(later.load(), 2 * static_cast<int>(throwers.size()))
      << "a job started after one that threw did not run";
}

TEST(PoolJobsAfterAThrow, LaterJobsRunAndTheEndHolds) {
  const ProbeRun copy = run_probe("PoolJobsAfterAThrow.Probe");
  EXPECT_EQ(copy.exit_code, 0) << copy.output;
  EXPECT_TRUE(copy.passed) << copy.output;
}

TEST_F(JobsTest, TheEndWouldWaitWhileAPoolJobRuns) {
  // A second close ended the window's loop during an export; letting the
  // App go then waited for the export on the UI thread, with no frame drawn.
  using Start = bool (*)(App&, std::function<void(const JobReply&)>, JobFailure);
  const std::vector<std::pair<const char*, Start>> starts{
      {"a job", &start_job},
      {"a waiting job", &start_waiting_job},
  };
  for (const auto& [what, start] : starts) {
    SCOPED_TRACE(what);
    auto pool = make_pool_job_services(repaint, dialogs);
    app->hooks.job_services = pool;
    EXPECT_FALSE(app_end_would_wait(*app));
    std::promise<void> let_go;
    std::shared_future<void> released = let_go.get_future().share();
    ASSERT_TRUE(start(
        *app, [released](const JobReply&) { released.wait(); }, export_failure()));
    EXPECT_TRUE(app_end_would_wait(*app));
    let_go.set_value();
    app->hooks.job_services.reset();
    pool.reset();  // the last reference: waits for the job
  }
}

TEST_F(JobsTest, TheWindowClientAnswersFromTheAppsJobs) {
  // The window keeps drawing through a second close only when the client
  // says its stop would wait; a client that did not ask the App's jobs let
  // the window go undrawn until an export was written.
  app->hooks.job_services = make_pool_job_services(repaint, dialogs);
  ShellWindowClient client(std::move(app));
  EXPECT_FALSE(client.stop_would_wait()) << "no job runs";
  std::promise<void> let_go;
  std::shared_future<void> released = let_go.get_future().share();
  ASSERT_TRUE(start_job(
      *client.app(), [released](const JobReply&) { released.wait(); }, export_failure()));
  EXPECT_TRUE(client.stop_would_wait());
  let_go.set_value();
}  // the client's App goes last, and its pool waits for the job

}  // namespace
}  // namespace vorlane::ui::shell::testing
