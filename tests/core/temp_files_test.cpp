// Our files in the temporary folder: made locked, and removed by a later run
// only once no live process holds them (a killed process's included).

#include "core/temp_files.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_env.hpp"

namespace vorlane::core {
namespace {

namespace fs = std::filesystem;

TEST(TempFiles, MadeInTheTempFolderUnderOurName) {
  auto made = create_locked_temp_file(".sf32");
  ASSERT_TRUE(made) << made.error().display();
  EXPECT_EQ(made->path.parent_path(), test::temp_dir());
  const std::string name = made->path.filename().string();
  ASSERT_EQ(name.size(), 4u + 6u + 13u) << name;
  EXPECT_TRUE(name.starts_with(".tmp") && name.ends_with(".vorlane.sf32")) << name;
  EXPECT_EQ(fs::status(made->path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  ::close(made->fd);
  fs::remove(made->path);
}

TEST(TempFiles, OnlyFilesNoLiveProcessHoldsAreRemoved) {
  const fs::path dir = test::temp_dir() / "sweep";
  fs::create_directories(dir);
  test::ScopedEnv tmpdir("TMPDIR", dir.string());
  // Ours, in use by this process: kept.
  auto live = create_locked_temp_file(".sf32");
  ASSERT_TRUE(live);
  auto live_wav = create_locked_temp_file(".wav");
  ASSERT_TRUE(live_wav);
  // Named like ours and held by nobody: a crashed run's. Removed.
  for (const char* name : {".tmpAb3dE9.vorlane.sf32", ".tmp000000.vorlane.wav"}) {
    std::ofstream(dir / name) << "left behind";
  }
  // Not ours by name (other programs' temporary files among them), or not a
  // plain file: kept.
  const char* others[] = {".tmpAb3dE9.sf32",          ".tmp000000.wav",
                          ".tmpAb3dE.vorlane.sf32",   ".tmpAb3dE99.vorlane.sf32",
                          "tmpAb3dE9.vorlane.sf32",   ".tmpAb-dE9.vorlane.sf32",
                          ".tmpAb3dE9.vorlane.sf32x", ".tmpAb3dE9.vorlane.flac",
                          ".tmpAb3dE9.vorlan.sf32",   ".tmpAb3dE9.other.vorlane.sf32"};
  for (const char* name : others) {
    std::ofstream(dir / name) << "someone else's";
  }
  std::ofstream(dir / "target") << "precious";
  fs::create_symlink(dir / "target", dir / ".tmpLinkEd.vorlane.sf32");
  fs::create_directory(dir / ".tmpFolder.vorlane.sf32");

  EXPECT_EQ(remove_orphan_temp_files(dir), 2u);
  EXPECT_TRUE(fs::exists(live->path));
  EXPECT_TRUE(fs::exists(live_wav->path));
  EXPECT_FALSE(fs::exists(dir / ".tmpAb3dE9.vorlane.sf32"));
  EXPECT_FALSE(fs::exists(dir / ".tmp000000.vorlane.wav"));
  for (const char* name : others) {
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  }
  EXPECT_TRUE(fs::is_symlink(dir / ".tmpLinkEd.vorlane.sf32"));
  EXPECT_TRUE(fs::is_directory(dir / ".tmpFolder.vorlane.sf32"));

  // Once its holder closes it, a file is an orphan too.
  ::close(live->fd);
  EXPECT_EQ(remove_orphan_temp_files(dir), 1u);
  EXPECT_FALSE(fs::exists(live->path));
  ::close(live_wav->fd);
  fs::remove(live_wav->path);
}

TEST(TempFiles, AKilledProcesssFileIsRemovedByTheNextRun) {
  const fs::path dir = test::temp_dir() / "killed";
  fs::create_directories(dir);
  test::ScopedEnv tmpdir("TMPDIR", dir.string());
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other process: makes its cache file, says so, and waits to die.
    auto made = create_locked_temp_file(".sf32");
    const char ok = made ? 'y' : 'n';
    (void)::write(ready[1], &ok, 1);
    for (;;) {
      ::pause();
    }
  }
  ::close(ready[1]);
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(ok, 'y');
  EXPECT_EQ(test::count_files(dir, ".sf32"), 1u);
  EXPECT_EQ(remove_orphan_temp_files(dir), 0u) << "its process still runs";
  EXPECT_EQ(test::count_files(dir, ".sf32"), 1u);

  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(remove_orphan_temp_files(dir), 1u);
  EXPECT_EQ(test::count_files(dir, ".sf32"), 0u);
}

}  // namespace
}  // namespace vorlane::core
