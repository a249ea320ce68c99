// Test main: gives each test process a fresh TMPDIR and APPDATA of its own,
// so tests that write files never see each other's files, and removes them
// afterwards; a real-time guard that sees a forbidden call fails the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/realtime_checks.hpp"

namespace vorlane::test {
void set_temp_dir(std::filesystem::path p);
}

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
  const std::filesystem::path tmp = root / "tmp";
  const std::filesystem::path appdata = root / "appdata";
  std::filesystem::create_directories(tmp);
  setenv("TMPDIR", tmp.c_str(), 1);
  setenv("APPDATA", appdata.c_str(), 1);
  vorlane::test::set_temp_dir(tmp);
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return rc;
}
