/*
 * Tests the process-level helpers: parsing the log filter text and falling back to a default, the
 * colour switch, removing an update leftover beside the executable, raising the open-file limit,
 * and turning a file-size overrun into a write error. Each test builds its own files or limits and
 * puts changed permissions and limits back. The file-size case runs in forked children, so their
 * lowered limits and signal settings never reach the test process.
 */
#include "ui/platform/logging.hpp"
#include "ui/platform/process.hpp"

#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <fstream>

namespace vorlane::ui::platform {
namespace {

using spdlog::level::level_enum;

TEST(LogFilter, TableOfFiltersAndTargets) {
  struct Case {
    const char* filter;  // null: variable unset
    const char* target;
    level_enum want;
  };
  // An unset or invalid filter gives the default: info for vorlane and its children, warn
  // elsewhere. A more specific target wins in either order, a bare target means trace for it and
  // off for all others, and spaces and case are tolerated.
  const Case cases[] = {
      // Default: warnings everywhere, information from our own targets.
      {nullptr, "vorlane", spdlog::level::info},
      {nullptr, "vorlane::engine::playback", spdlog::level::info},
      {nullptr, "sdl", spdlog::level::warn},
      // Invalid texts fall back to the default.
      {"", "sdl", spdlog::level::warn},
      {"info!", "vorlane", spdlog::level::info},
      {"vorlane=shout", "vorlane", spdlog::level::info},
      {"=info", "vorlane", spdlog::level::info},
      {"a=b=c", "vorlane", spdlog::level::info},
      {"vor lane=debug", "vorlane", spdlog::level::info},
      // Valid ones.
      {"debug", "anything", spdlog::level::debug},
      {"error,vorlane::engine=trace", "vorlane::engine::recorder", spdlog::level::trace},
      {"error,vorlane::engine=trace", "vorlane::ui", spdlog::level::err},
      {"vorlane=warn,vorlane::engine=debug", "vorlane::engine", spdlog::level::debug},
      {"vorlane::engine=debug,vorlane=warn", "vorlane::engine", spdlog::level::debug},
      {"vorlane=off", "vorlane", spdlog::level::off},
      {"vorlane", "vorlane::x", spdlog::level::trace},  // bare target: everything
      {"vorlane", "other", spdlog::level::off},
      {" WARN , vorlane = Info ", "vorlane", spdlog::level::info},
  };
  for (const Case& c : cases) {
    const LogFilter f = log_filter_from_env(c.filter);
    EXPECT_EQ(f.level_for(c.target), c.want)
        << (c.filter ? c.filter : "(unset)") << " / " << c.target;
  }
  // Unlike log_filter_from_env, parse_log_filter reports invalid text as no value instead of
  // falling back.
  EXPECT_FALSE(parse_log_filter("loud!").has_value());
  EXPECT_FALSE(parse_log_filter(",,").has_value());
  EXPECT_EQ(parse_log_filter(kDefaultLogFilter)->lowest(), spdlog::level::info);
}

TEST(LogColour, OnUnlessNoColorIsNonEmpty) {
  EXPECT_TRUE(log_colour_enabled(nullptr));
  // An empty value counts as unset, so colour stays on.
  EXPECT_TRUE(log_colour_enabled(""));
  EXPECT_FALSE(log_colour_enabled("1"));
}

// Each test gets a temp "bin" folder holding a file named as the executable; the leftover is that
// name plus ".old" beside it.
class Leftover : public ::testing::Test {
 protected:
  std::filesystem::path dir = vorlane::test::temp_dir() / "bin";
  std::filesystem::path exe = dir / "vorlane";
  void SetUp() override {
    std::filesystem::create_directories(dir);
    std::ofstream(exe) << "new";
  }
};

TEST_F(Leftover, PresentIsRemovedAbsentIsQuiet) {
  std::ofstream(dir / "vorlane.old") << "old";
  // True only when a file was actually removed; the executable itself stays.
  EXPECT_TRUE(remove_update_leftover(exe));
  EXPECT_FALSE(std::filesystem::exists(dir / "vorlane.old"));
  EXPECT_TRUE(std::filesystem::exists(exe));
  EXPECT_FALSE(remove_update_leftover(exe));  // nothing there now
  EXPECT_FALSE(remove_update_leftover(std::nullopt));
  EXPECT_FALSE(remove_update_leftover(std::filesystem::path()));
}

TEST_F(Leftover, UndeletableIsIgnored) {
  // A folder of that name is nothing the updater left; it stays.
  std::filesystem::create_directories(dir / "vorlane.old" / "inner");
  // A directory is not removed, and the call still returns false.
  EXPECT_FALSE(remove_update_leftover(exe));
  EXPECT_TRUE(std::filesystem::exists(dir / "vorlane.old" / "inner"));
  // Root ignores directory permissions, so the refused-delete case runs only for other users.
  if (geteuid() != 0) {
    std::filesystem::remove_all(dir / "vorlane.old");
    std::ofstream(dir / "vorlane.old") << "old";
    // Without write permission on the folder, the file cannot be unlinked.
    std::filesystem::permissions(
        dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(remove_update_leftover(exe));  // refused: no error escapes
    // Restored so the temp folder can be cleaned up.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  }
}

TEST(OpenFileLimit, SoftIsRaisedToHard) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  // Start low so there is something to raise.
  rlimit low = before;
  // The soft limit may not exceed the hard one, hence the min.
  low.rlim_cur = std::min<rlim_t>(before.rlim_max, 256);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const auto after = raise_open_file_limit();
  ASSERT_TRUE(after.has_value());
  rlimit now{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
  EXPECT_EQ(now.rlim_cur, before.rlim_max);
  EXPECT_EQ(after->soft, static_cast<unsigned long long>(now.rlim_cur));
  // Puts the process's original limits back for later tests.
  setrlimit(RLIMIT_NOFILE, &before);
}

TEST(FileSizeLimit, AWritePastItIsAnErrorNotTheEndOfTheProcess) {
  // A recording that reached the file-size limit once ended the program
  // (SIGXFSZ) with the user's unsaved work; the write must fail with EFBIG
  // like one on a full disk. Tried in a child, which owns its limit.
  const std::filesystem::path file = test::temp_dir() / "limited.bin";
  // In both runs the first write stops short at the limit. With the default handling the second
  // write kills the child with SIGXFSZ. Once ignore_file_size_signal has run, it fails with EFBIG.
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "signal ignored" : "default");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Resets any inherited disposition so the default run really is default.
      std::signal(SIGXFSZ, SIG_DFL);
      // Keeps the signal death from writing a core file.
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      if (ignored) {
        ignore_file_size_signal();
      }
      const rlimit limit{4096, RLIM_INFINITY};
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      char block[8192] = {};
      // Exit code 2 marks a setup failure, distinct from a wrong write result (1).
      if (fd < 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        ::_exit(2);
      }
      // The first write stops short at the limit; the next one fails.
      const ssize_t first = ::write(fd, block, sizeof block);
      // With a 4096-byte limit and 8192-byte blocks, this write starts at offset 4096, at the
      // limit.
      const ssize_t second = ::write(fd, block, sizeof block);
      ::_exit(first == 4096 && second < 0 && errno == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (ignored) {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
      // Without the ignore, the child must die from the signal, not exit.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    }
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace vorlane::ui::platform
