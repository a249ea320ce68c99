// Test main: gives each test a fresh TMPDIR and APPDATA of its own, so tests
// that write files never see each other's files, whether ctest runs each
// test in a process of its own or the suite runs as one process; removes
// them all at the end. A real-time guard that sees a forbidden call fails
// the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/realtime_checks.hpp"

namespace vorlane::test {
void set_temp_dir(std::filesystem::path p);
}

namespace {

/// Before each test: new folders under the process's root, named by the
/// test's number in the run, as TMPDIR and APPDATA.
class FoldersPerTest : public testing::EmptyTestEventListener {
 public:
  explicit FoldersPerTest(std::filesystem::path root) : root_(std::move(root)) {}

  void OnTestStart(const testing::TestInfo&) override {
    const std::filesystem::path test = root_ / std::to_string(++count_);
    const std::filesystem::path tmp = test / "tmp";
    const std::filesystem::path appdata = test / "appdata";
    std::error_code ec;
    std::filesystem::create_directories(tmp, ec);
    setenv("TMPDIR", tmp.c_str(), 1);
    setenv("APPDATA", appdata.c_str(), 1);
    vorlane::test::set_temp_dir(tmp);
  }

 private:
  std::filesystem::path root_;
  unsigned long count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  vorlane::test::install_realtime_checks();
  testing::InitGoogleTest(&argc, argv);
  const char* base = std::getenv("TMPDIR");
  std::string tmpl =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vorlane-test-XXXXXX";
  std::filesystem::path root;
  if (char* made = mkdtemp(tmpl.data())) {
    root = made;
  }
  testing::UnitTest::GetInstance()->listeners().Append(new FoldersPerTest(root));
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return rc;
}
