#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "core/error.hpp"
#include "core/file_io.hpp"
#include "core/settings.hpp"
#include "support/file_access.hpp"
#include "support/realtime_checks.hpp"
#include "support/swapped_folders.hpp"
#include "support/test_env.hpp"

namespace vorlane::core {
namespace {

using test::ScopedEnv;

/// From here on every fsync and fdatasync of this process fails with EIO,
/// as on a disk whose flushes fail; false when the system refuses the
/// filter. For a forked copy of the test process only.
bool fail_disk_flushes() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fdatasync, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

/// A write that dies once the new value is in the temporary file, before
/// the rename: what a crash in the middle of a settings write leaves.
const WriteCall write_then_die = [](int fd, const void* data, std::size_t n) {
  const ssize_t written = ::write(fd, data, n);
  if (written > 0) {
    std::raise(SIGKILL);
  }
  return written;
};

/// What the default logger logs while this lives, as "level|message".
class CapturedLog {
 public:
  CapturedLog() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16)) {
    sink_->set_pattern("%l|%v");
    spdlog::default_logger()->sinks().push_back(sink_);
  }
  ~CapturedLog() { std::erase(spdlog::default_logger()->sinks(), sink_); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::vector<std::string> lines() const {
    std::vector<std::string> lines = sink_->last_formatted();
    for (std::string& line : lines) {
      line.erase(line.find_last_not_of("\r\n") + 1);
    }
    return lines;
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

TEST(CoreError, DisplayTexts) {
  EXPECT_EQ(CoreError::io("boom").display(), "I/O error: boom");
  EXPECT_EQ(CoreError::decode("x").display(), "Audio decode error: x");
  EXPECT_EQ(CoreError::encode("y").display(), "Audio encode error: y");
  EXPECT_EQ(CoreError::no_frames().display(), "Audio stream contains no frames");
  EXPECT_EQ(CoreError::invalid_edit("z").display(), "Invalid edit operation: z");
  EXPECT_EQ(CoreError::serialization("w").display(), "Serialization error: w");
}

TEST(CoreError, IoFromErrnoKeepsTheCode) {
  const CoreError e = CoreError::io_errno(ENOENT);
  EXPECT_EQ(e.kind(), CoreError::Kind::Io);
  EXPECT_EQ(e.os_errno(), ENOENT);
  EXPECT_EQ(e.display().rfind("I/O error: No such file or directory", 0), 0u) << e.display();
}

struct DirCase {
  const char* name;
  std::optional<std::string> appdata;
  std::optional<std::string> userprofile;
  std::optional<std::string> xdg;
  std::optional<std::string> home;
  std::optional<std::string> expected;
};

TEST(AppDataDir, FollowsTheEnvironmentInOrder) {
  const DirCase cases[] = {
      {"appdata wins", "/a", "/u", "/x", "/h", "/a/Vorlane"},
      {"empty appdata counts as set", "", "/u", "/x", "/h", "Vorlane"},
      {"userprofile", std::nullopt, "/u", "/x", "/h", "/u/AppData/Roaming/Vorlane"},
      {"empty userprofile counts as set", std::nullopt, "", "/x", "/h", "AppData/Roaming/Vorlane"},
      {"xdg config home", std::nullopt, std::nullopt, "/x", "/h", "/x/Vorlane"},
      {"empty xdg is unset", std::nullopt, std::nullopt, "", "/h", "/h/.config/Vorlane"},
      {"home", std::nullopt, std::nullopt, std::nullopt, "/h", "/h/.config/Vorlane"},
      {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    ScopedEnv a("APPDATA", c.appdata);
    ScopedEnv u("USERPROFILE", c.userprofile);
    ScopedEnv x("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv h("HOME", c.home);
    const auto dir = app_data_dir();
    if (c.expected) {
      ASSERT_TRUE(dir.has_value()) << c.name;
      EXPECT_EQ(dir->string(), *c.expected) << c.name;
    } else {
      EXPECT_FALSE(dir.has_value()) << c.name;
    }
  }
}

TEST(Settings, WriteCreatesFolderAndReadTrims) {
  ScopedEnv a("APPDATA", (test::temp_dir() / "deep" / "er").string());
  EXPECT_FALSE(read_setting("theme.txt").has_value());
  ASSERT_TRUE(write_setting("theme.txt", "dark"));
  std::ifstream in(test::temp_dir() / "deep" / "er" / "Vorlane" / "theme.txt");
  std::string raw((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(raw, "dark");  // no line end added
  ASSERT_TRUE(write_setting("theme.txt", "  light \r\n"));
  EXPECT_EQ(read_setting("theme.txt"), "light");
}

TEST(Settings, OnlyASmallRegularFileIsRead) {
  // A FIFO named language.txt hung start-up on a blank window, waiting for a
  // writer; a file of 200 MB took seconds to read. Both are absent now.
  const auto folder = test::temp_dir() / "odd-settings";
  ScopedEnv a("APPDATA", folder.string());
  const auto dir = folder / "Vorlane";
  std::filesystem::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir / "language.txt").c_str(), 0600), 0);
  EXPECT_FALSE(read_setting("language.txt").has_value());
  std::filesystem::create_directories(dir / "theme.txt");
  EXPECT_FALSE(read_setting("theme.txt").has_value());

  struct Case {
    std::uintmax_t size;
    bool read;
  };
  for (const Case c : {Case{kSettingFileMaxBytes, true}, Case{kSettingFileMaxBytes + 1, false},
                       Case{std::uintmax_t{200} << 20, false}}) {
    const auto file = dir / "keymap.txt";
    { std::ofstream(file) << "logic"; }
    std::filesystem::resize_file(file, c.size);  // sparse: nothing written
    const auto text = read_setting_file("keymap.txt");
    EXPECT_EQ(text.has_value(), c.read) << c.size;
    if (text) {
      EXPECT_EQ(text->size(), c.size);
      EXPECT_TRUE(text->starts_with("logic"));
    }
  }
}

TEST(Settings, AWriteNeverOpensWhatIsNotARegularFile) {
  // A FIFO named language.txt froze the window when the onboarding wrote
  // the chosen language: opening it for writing waits for a reader. Now the
  // value goes to a new file that replaces whatever had the name; a folder
  // cannot be replaced and is refused. (The test holds the FIFO's read end
  // open, so that a write into it would not wait but show in the pipe.)
  const auto folder = test::temp_dir() / "fifo-settings";
  ScopedEnv a("APPDATA", folder.string());
  const auto dir = folder / "Vorlane";
  std::filesystem::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir / "language.txt").c_str(), 0600), 0);
  const int reader = ::open((dir / "language.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(write_setting("language.txt", "ja"));
  char byte = 0;
  EXPECT_LE(::read(reader, &byte, 1), 0) << "written into the FIFO";
  ::close(reader);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "language.txt"));
  EXPECT_EQ(read_setting("language.txt"), "ja");

  std::filesystem::create_directories(dir / "theme.txt");
  EXPECT_FALSE(write_setting("theme.txt", "dark"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "theme.txt"));
  // Nothing half-made is left beside the settings.
  EXPECT_EQ(test::count_files(dir, ".tmp"), 0u);
}

TEST(Settings, ACrashBeforeTheNewValueIsInPlaceKeepsTheOldOne) {
  // The process dies after writing the new value and before it takes the
  // setting's name: the old value is read on the next start.
  const auto folder = test::temp_dir() / "crash-settings";
  ScopedEnv a("APPDATA", folder.string());
  ASSERT_TRUE(write_setting("theme.txt", "light"));
  EXPECT_EXIT(write_setting("theme.txt", "dark", write_then_die),
              ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(read_setting("theme.txt"), "light");
  // Without the crash the same write goes through.
  EXPECT_TRUE(write_setting("theme.txt", "dark"));
  EXPECT_EQ(read_setting("theme.txt"), "dark");
}

TEST(Settings, NoFolderReadsNothingAndWritesNothing) {
  ScopedEnv a("APPDATA", std::nullopt);
  ScopedEnv u("USERPROFILE", std::nullopt);
  ScopedEnv x("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv h("HOME", std::nullopt);
  EXPECT_FALSE(write_setting("language.txt", "en"));
  EXPECT_FALSE(read_setting("language.txt").has_value());
}

TEST(Settings, NewFilesFollowTheUmaskAndALinkedFileKeepsItsLink) {
  // Settings were made 0644 whatever the umask, and a settings file linked
  // in from elsewhere was replaced by a plain file while the linked one kept
  // the old value.
  const auto folder = test::temp_dir() / "mode-settings";
  ScopedEnv a("APPDATA", folder.string());
  const auto dir = folder / "Vorlane";
  {
    const test::ScopedUmask mask(077);
    ASSERT_TRUE(write_setting("theme.txt", "dark"));
  }
  {
    const test::ScopedUmask mask(022);
    ASSERT_TRUE(write_setting("keymap.txt", "logic"));
  }
  EXPECT_EQ(test::file_mode(dir / "theme.txt"), 0600u);
  EXPECT_EQ(test::file_mode(dir / "keymap.txt"), 0644u);

  const auto kept = test::temp_dir() / "dotfiles" / "language.txt";
  std::filesystem::create_directories(kept.parent_path());
  std::ofstream(kept) << "en";
  std::filesystem::create_symlink(kept, dir / "language.txt");
  ASSERT_TRUE(write_setting("language.txt", "ja"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "language.txt"));
  EXPECT_EQ(test::read_file(kept), "ja");
  EXPECT_EQ(read_setting("language.txt"), "ja");
}

// Writes "dark" to the setting named as `target`, whose folder is the
// settings folder, through `calls`: a write over a file, as the checks of
// replacing files run it.
CoreResult<void> write_setting_at(const std::filesystem::path& target,
                                  const NewFileCalls& calls = NewFileCalls::system()) {
  ScopedEnv a("APPDATA", target.parent_path().parent_path().string());
  const CapturedLog log;
  if (!write_setting(target.filename().string(), "dark", ::write, calls)) {
    // Why, as the log tells it.
    const std::vector<std::string> lines = log.lines();
    return std::unexpected(CoreError::io(lines.empty() ? "not written" : lines.back()));
  }
  return {};
}

// The system's calls, with a folder that refuses every new file (errno
// `err`).
NewFileCalls refusing(int err) {
  NewFileCalls calls = NewFileCalls::system();
  calls.open = [err](int, const char*, int, mode_t) {
    errno = err;
    return -1;
  };
  return calls;
}

// A settings file kept in a folder of dotfiles and linked into the settings
// folder below `app_data`: the link's path and the file's.
std::pair<std::filesystem::path, std::filesystem::path> link_setting_from_elsewhere(
    const std::filesystem::path& app_data, std::string_view name) {
  const auto link = app_data / "Vorlane" / name;
  const auto kept = test::temp_dir() / "read-only-dotfiles" / name;
  std::filesystem::create_directories(link.parent_path());
  std::filesystem::create_directories(kept.parent_path());
  std::filesystem::create_symlink(kept, link);
  return {link, kept};
}

TEST(Settings, AFolderThatRefusesANewFileGetsTheValueWrittenInPlace) {
  // A setting linked to a writable file in a folder the user cannot write
  // was not saved at all: the new file beside it was refused. A folder that
  // refuses it (no right, a read-only disk) now has the value written into
  // the file itself, through the link; any other failure writes nothing.
  struct Case {
    int refused_with;
    std::string_view kept_text;
  };
  const Case cases[] = {{EACCES, "dark"}, {EPERM, "dark"}, {EROFS, "dark"}, {ENOSPC, "light"}};
  const auto folder = test::temp_dir() / "refusing-settings";
  ScopedEnv a("APPDATA", folder.string());
  const auto [link, kept] = link_setting_from_elsewhere(folder, "theme.txt");
  for (const Case& c : cases) {
    std::ofstream(kept) << "light";  // longer than the new value
    EXPECT_EQ(write_setting("theme.txt", "dark", ::write, refusing(c.refused_with)),
              c.kept_text == "dark")
        << c.refused_with;
    EXPECT_EQ(test::read_file(kept), c.kept_text) << c.refused_with;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.refused_with;
  }
}

TEST(Settings, NoLinkAnotherUserPlantedIsWrittenThrough) {
  // In a settings folder anyone may write, another user's link named like a
  // setting sent the value into the file it named: a private file of the
  // user's, or (written in place where the folder took no new file) a file
  // of the other user's that the user may write.
  test::check_planted_links(
      test::temp_dir() / "planted-settings", "theme.txt",
      [](const std::filesystem::path& target) { return write_setting_at(target); });
  if (::geteuid() != 0) {
    return;
  }
  const auto folder = test::temp_dir() / "planted-in-place";
  ScopedEnv a("APPDATA", folder.string());
  const auto [link, kept] = link_setting_from_elsewhere(folder, "theme.txt");
  ASSERT_EQ(::chmod(link.parent_path().c_str(), 0777), 0);
  ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
  std::ofstream(kept) << "light";
  ASSERT_EQ(::chown(kept.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(kept.c_str(), 0666), 0);
  EXPECT_FALSE(write_setting("theme.txt", "dark", ::write, refusing(EACCES)));
  EXPECT_EQ(test::read_file(kept), "light");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST(Settings, ASettingGoesWhereTheNameLedWhenItWasLookedAt) {
  // Another user who exchanged the setting's name with their link, just
  // after it was looked at, had the value written over a private file of
  // the user's.
  test::check_swapped_names(test::temp_dir() / "swapped-settings", "theme.txt",
                            [](const std::filesystem::path& target, const NewFileCalls& calls) {
                              return write_setting_at(target, calls);
                            });
}

TEST(Settings, AFolderSwappedAfterTheLookMovesNothing) {
  // The setting's folder was found again by its path after the look:
  // another user who may rename it swapped it for their link to the user's
  // home, and the value replaced the user's private file there.
  test::check_swapped_folders(test::temp_dir() / "swapped-folders", "theme.txt",
                              [](const std::filesystem::path& target, const NewFileCalls& calls) {
                                return write_setting_at(target, calls);
                              });
}

TEST(Settings, AnotherUsersLinkOnTheWayIsNotFollowed) {
  // A settings folder that was the folder owner's link to the user's home
  // had the value written over the user's private file of that name there.
  test::check_links_on_the_way(
      test::temp_dir() / "links-on-the-way", "theme.txt",
      [](const std::filesystem::path& target) { return write_setting_at(target); });
}

TEST(Settings, NoOneTheOldSettingKnewGainsWhereItsOwnerOrGroupChanges) {
  // Where every group entry of the carried list came out empty, the
  // system read no list: a setting over another user's 0606 file of their
  // group granted that group's members reading and writing.
  test::check_owner_and_group_changes(
      test::temp_dir() / "owner-changes", "theme.txt",
      [](const std::filesystem::path& target, const NewFileCalls& calls) {
        return write_setting_at(target, calls);
      },
      test::UnwritableFile::kLeftAsItIs);
}

TEST(Settings, ASettingWorksWithoutProc) {
  // Where /proc is not mounted no choice was kept: every write failed.
  test::check_without_proc(test::temp_dir() / "no-proc", "theme.txt",
                           [](const std::filesystem::path& target, const NewFileCalls& calls) {
                             return write_setting_at(target, calls);
                           });
}

TEST(Settings, ALookThatFailsOnTheWayWritesNothing) {
  // Out of descriptors part way along the user's own link, the link itself
  // was replaced by a file holding the value.
  test::check_descriptor_limits(test::temp_dir() / "descriptors", "theme.txt",
                                [](const std::filesystem::path& target, const NewFileCalls& calls) {
                                  return write_setting_at(target, calls);
                                });
}

TEST(Settings, ARefusedLookOnTheWayKeepsTheUsersLink) {
  // Past a folder the user may not search, their own linked setting was
  // replaced by a plain file holding the value.
  test::check_refused_looks(
      test::temp_dir() / "refused-looks", "theme.txt",
      [](const std::filesystem::path& target) { return write_setting_at(target); });
}

TEST(Settings, TheReadOnlyCheckGuardsTheFileThatIsWritten) {
  // The read-only check and the new file each looked at the name: the
  // user's link moved in between to a file made read-only, and that file
  // was replaced, while the check had passed the one the link left.
  const auto folder = test::temp_dir() / "moved-link";
  ScopedEnv a("APPDATA", folder.string());
  const auto [link, writable] = link_setting_from_elsewhere(folder, "theme.txt");
  const auto read_only = writable.parent_path() / "read-only.txt";
  std::ofstream(writable) << "light";
  std::ofstream(read_only) << "classic";
  ASSERT_EQ(::chmod(read_only.c_str(), 0444), 0);
  // Moved right after the file the link leads to was looked at: a second
  // look, wherever it comes, then finds the read-only file.
  NewFileCalls move_link = NewFileCalls::system();
  bool moved = false;
  move_link.at_step = [&](ReplaceStep step, const std::filesystem::path& name) {
    if (!moved && step == ReplaceStep::kLookedAt && name == writable) {
      moved = true;
      const auto moving = link.parent_path() / "moved";
      std::filesystem::create_symlink(read_only, moving);
      std::filesystem::rename(moving, link);
    }
  };
  EXPECT_TRUE(write_setting("theme.txt", "dark", ::write, move_link));
  EXPECT_TRUE(moved);
  EXPECT_EQ(test::read_file(read_only), "classic");
  EXPECT_EQ(test::file_mode(read_only), 0444u);
  EXPECT_EQ(test::read_file(writable), "dark");
}

TEST(Settings, AValueWrittenInPlaceGoesIntoTheFolderLookedAt) {
  // Where the folder takes no new file, the file found at the look takes
  // the value, whatever folder took that one's name since: another user who
  // swapped it for their link to the user's home must not steer the value
  // into the user's file there.
  const auto folder = test::temp_dir() / "in-place-swapped";
  ScopedEnv a("APPDATA", folder.string());
  const auto [link, kept] = link_setting_from_elsewhere(folder, "theme.txt");
  std::ofstream(kept) << "light";
  const auto home = test::temp_dir() / "home";
  std::filesystem::create_directories(home);
  std::ofstream(home / "theme.txt") << "private";
  const auto decoy = test::temp_dir() / "decoy";
  std::filesystem::create_symlink(home, decoy);
  NewFileCalls swap_then_refuse = refusing(EACCES);
  swap_then_refuse.at_step = [&](ReplaceStep step, const std::filesystem::path&) {
    if (step == ReplaceStep::kCreating) {
      ASSERT_EQ(::renameat2(AT_FDCWD, kept.parent_path().c_str(), AT_FDCWD, decoy.c_str(),
                            RENAME_EXCHANGE),
                0);
    }
  };
  EXPECT_TRUE(write_setting("theme.txt", "dark", ::write, swap_then_refuse));
  EXPECT_EQ(test::read_file(decoy / "theme.txt"), "dark");
  EXPECT_EQ(test::read_file(home / "theme.txt"), "private");
}

TEST(Settings, AValueWrittenInPlaceGoesOnlyIntoTheFileLookedAt) {
  // Where the folder takes no new file the value is written into the file
  // found at the name; what another user who may write the folder put at
  // the name after it was looked at must not take the value: a link (to the
  // file it names), or another file renamed over it.
  const auto folder = test::temp_dir() / "swapped-in-place";
  ScopedEnv a("APPDATA", folder.string());
  const auto [link, kept] = link_setting_from_elsewhere(folder, "theme.txt");
  const auto victim = test::temp_dir() / "private.txt";
  for (const bool planted_link : {true, false}) {
    std::ofstream(kept) << "light";
    std::ofstream(victim) << "old";
    NewFileCalls swap_then_refuse = refusing(EACCES);
    swap_then_refuse.at_step = [&](ReplaceStep step, const std::filesystem::path&) {
      if (step == ReplaceStep::kCreating) {
        const auto planted = kept.parent_path() / "planted";
        if (planted_link) {
          std::filesystem::create_symlink(victim, planted);
        } else {
          std::ofstream(planted) << "another file";
        }
        std::filesystem::rename(planted, kept);
      }
    };
    EXPECT_FALSE(write_setting("theme.txt", "dark", ::write, swap_then_refuse)) << planted_link;
    EXPECT_EQ(test::read_file(victim), "old") << planted_link;
    if (!planted_link) {
      EXPECT_EQ(test::read_file(kept), "another file");
    }
    std::filesystem::remove(kept);
  }
}

TEST(Settings, AValueWrittenInPlaceThatCannotBeWrittenWholeLeavesTheOldOne) {
  // The write in place emptied the file before it wrote: a write that then
  // failed (a quota, a full disk) left part of the new value ("default"
  // became "cl"), and a second running copy could read an empty file. The
  // new value now goes over the old one, which is put back when the new one
  // cannot be written whole.
  struct Case {
    std::string_view old_value;
    std::string_view value;
    std::size_t fits;  // bytes the disk takes before it is full
  };
  const Case cases[] = {
      {"default", "classic", 2}, {"default", "classic", 0}, {"en", "vietnamese", 5},
      {"light", "dark", 3},      {"light", "dark", 4},
  };
  const auto folder = test::temp_dir() / "full-settings";
  ScopedEnv a("APPDATA", folder.string());
  const auto [link, kept] = link_setting_from_elsewhere(folder, "keymap.txt");
  const NewFileCalls refuse = refusing(EACCES);
  for (const Case& c : cases) {
    std::ofstream(kept) << c.old_value;
    std::size_t room = c.fits;
    std::optional<std::string> seen_at_write;
    const WriteCall fill = [&](int fd, const void* data, std::size_t n) -> ssize_t {
      if (!seen_at_write) {
        seen_at_write = test::read_file(kept);  // what a second copy reads meanwhile
      }
      if (room == 0) {
        errno = ENOSPC;
        return -1;
      }
      const ssize_t written = ::write(fd, data, std::min(n, room));
      room -= written > 0 ? static_cast<std::size_t>(written) : 0;
      return written;
    };
    const bool whole = c.fits >= c.value.size();
    EXPECT_EQ(write_setting("keymap.txt", c.value, fill, refuse), whole) << c.value << c.fits;
    EXPECT_EQ(test::read_file(kept), whole ? c.value : c.old_value) << c.value << c.fits;
    EXPECT_EQ(seen_at_write, std::string(c.old_value)) << c.value << c.fits;
  }
}

TEST(Settings, AFolderThatTakesNoNewFileIsNamedWhenThereIsNoFileEither) {
  // With a read-only settings folder and no settings file yet, the log said
  // "could not be written: No such file or directory", which named neither
  // the folder that refused nor why.
  const auto folder = test::temp_dir() / "locked-settings";
  ScopedEnv a("APPDATA", folder.string());
  const auto dir = folder / "Vorlane";
  for (const int refused_with : {EACCES, EROFS}) {
    const CapturedLog log;
    EXPECT_FALSE(write_setting("theme.txt", "dark", ::write, refusing(refused_with)));
    const std::vector<std::string> expected{
        fmt::format("warning|settings file {} could not be written: the folder {} takes no new "
                    "file: {}",
                    (dir / "theme.txt").string(), dir.string(), std::strerror(refused_with))};
    EXPECT_EQ(log.lines(), expected);
  }
}

TEST(Settings, AFileTheUserMadeReadOnlyKeepsItsValue) {
  // A settings file the user made read-only (0444, in a folder the user may
  // write) was replaced by a new file all the same. A write the user's
  // rights refuse is refused now, and logged as other failed writes are;
  // root's rights take the file, as they would take its truncation. The
  // rights are those of the file the setting is written to: behind the
  // user's own link, the file it leads to.
  const auto folder = test::temp_dir() / "read-only-settings";
  const auto dir = folder / "Vorlane";
  const auto file = dir / "theme.txt";
  const auto kept = folder / "dotfiles" / "language.txt";
  std::filesystem::create_directories(dir);
  std::filesystem::create_directories(kept.parent_path());
  std::ofstream(file) << "light";
  std::ofstream(kept) << "en";
  std::filesystem::create_symlink("../dotfiles/language.txt", dir / "language.txt");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
  const bool root = ::geteuid() == 0;
  const uid_t user = 65534;  // nobody
  if (root) {
    for (const auto& path : {folder, dir, file, kept.parent_path(), kept, dir / "language.txt"}) {
      ASSERT_EQ(::lchown(path.c_str(), user, user), 0) << path;
    }
  }
  // In a copy of this process with a plain user's rights, working from
  // within the settings folder's parent.
  EXPECT_EXIT(
      {
        if (!test::become_plain_user(user, folder) || ::setenv("APPDATA", ".", 1) != 0) {
          std::fprintf(stderr, "no plain user");
          std::_Exit(2);
        }
        const CapturedLog log;
        const bool written = write_setting("theme.txt", "dark");
        const bool linked_written = write_setting("language.txt", "ja");
        std::vector<std::string> expected;
        for (const char* name : {"theme.txt", "language.txt"}) {
          expected.push_back(
              fmt::format("warning|settings file ./Vorlane/{} could not be "
                          "written: {}",
                          name, CoreError::io_errno(EACCES).display()));
        }
        std::fprintf(stderr, "written %d %d, logged %d", written, linked_written,
                     log.lines() == expected);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "written 0 0, logged 1");
  EXPECT_EQ(test::read_file(file), "light");
  EXPECT_EQ(test::file_mode(file), 0444u);
  EXPECT_EQ(test::read_file(kept), "en");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "language.txt"));
  EXPECT_EQ(test::count_files(dir, ".tmp"), 0u);
  EXPECT_EQ(test::count_files(kept.parent_path(), ".tmp"), 0u);
  if (root) {
    ScopedEnv a("APPDATA", folder.string());
    EXPECT_TRUE(write_setting("theme.txt", "dark"));
    EXPECT_EQ(test::read_file(file), "dark");
    EXPECT_EQ(test::file_mode(file), 0444u);
  }
}

TEST(Settings, TheReadOnlyCheckLooksInTheFolderLookedAt) {
  // The check that the user may write the setting must read the folder
  // looked at: gone back to by its path, after another user swapped that
  // folder for a link to the user's home, it passed a writable file there
  // while the read-only one was replaced. Also where /proc is not mounted,
  // and the path is only the one given.
  for (const bool with_proc : {true, false}) {
    if (!with_proc && !test::can_leave_proc()) {
      continue;
    }
    const auto folder = test::temp_dir() / (with_proc ? "read-only-swapped" : "no-proc-swapped");
    const auto file = folder / "Vorlane" / "theme.txt";
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::create_directories(folder / "home");
    std::ofstream(file) << "light";
    std::ofstream(folder / "home" / "theme.txt") << "private";
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    std::filesystem::create_symlink("home", folder / "decoy");
    const uid_t user = 65534;
    if (::geteuid() == 0) {
      for (const auto& p : {folder, folder / "Vorlane", file, folder / "home",
                            folder / "home" / "theme.txt", folder / "decoy"}) {
        ASSERT_EQ(::lchown(p.c_str(), user, user), 0) << p;
      }
    }
    // With a plain user's rights: root's pass any check.
    EXPECT_EXIT(
        {
          if ((!with_proc && !test::leave_proc()) || !test::become_plain_user(user, folder) ||
              ::setenv("APPDATA", ".", 1) != 0) {
            std::fprintf(stderr, "no plain user");
            std::_Exit(2);
          }
          NewFileCalls swap = NewFileCalls::system();
          swap.at_step = [](ReplaceStep step, const std::filesystem::path& name) {
            if (step == ReplaceStep::kLookedAt && name.filename() == "theme.txt") {
              ::renameat2(AT_FDCWD, "Vorlane", AT_FDCWD, "decoy", RENAME_EXCHANGE);
            }
          };
          const bool written = write_setting("theme.txt", "dark", ::write, swap);
          std::fprintf(stderr, "written %d", written);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^written 0$")
        << with_proc;
    // The folder looked at is under the decoy's name now.
    EXPECT_EQ(test::read_file(folder / "decoy" / "theme.txt"), "light") << with_proc;
    EXPECT_EQ(test::file_mode(folder / "decoy" / "theme.txt"), 0444u) << with_proc;
    EXPECT_EQ(test::read_file(folder / "home" / "theme.txt"), "private") << with_proc;
    EXPECT_EQ(test::count_files(folder / "decoy", ".tmp"), 0u) << with_proc;
  }
}

TEST(Settings, AChoiceDoesNotWaitForTheDisk) {
  // Each choice forced the new file and its folder to disk on the window's
  // thread, which stalled the window while a recording wrote to the same
  // disk. A setting needs only its atomic replacement: here, in a copy of
  // this process whose every disk flush fails, settings are still written,
  // while an export, which does wait for the disk, reports the failure.
  const auto folder = test::temp_dir() / "flush-settings";
  ScopedEnv a("APPDATA", folder.string());
  ASSERT_TRUE(write_setting("theme.txt", "light"));
  const auto exported = test::temp_dir() / "export.wav";
  EXPECT_EXIT(
      {
        if (!fail_disk_flushes()) {
          std::fprintf(stderr, "no seccomp filter");
          std::_Exit(2);
        }
        const bool setting =
            write_setting("theme.txt", "dark") && read_setting("theme.txt") == "dark";
        auto file = ReplacingFile::create(exported);
        const bool export_done = file && file->commit();
        std::fprintf(stderr, "setting written %d, export done %d", setting, export_done);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "setting written 1, export done 0");
}

/// Moves the modification time of every file in `dir` but `live` two
/// minutes back.
void age_files_but(const std::filesystem::path& dir, const std::filesystem::path& live) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path() != live) {
      ASSERT_TRUE(test::backdate_file(entry.path(), std::chrono::minutes(2))) << entry.path();
    }
  }
}

TEST(Settings, OurOwnStaleTemporaryFilesAreSwept) {
  // A crash between writing a value and renaming it left a
  // "<name>.XXXXXX.tmp" beside the settings that nothing removed. Only ours
  // go: our names, our pattern, regular files, a minute old: the sweep took
  // the file a second running copy was writing, and its save failed.
  const auto folder = test::temp_dir() / "stale-settings";
  ScopedEnv a("APPDATA", folder.string());
  const auto dir = folder / "Vorlane";
  std::filesystem::create_directories(dir);
  const char* stale[] = {"language.txt.a1B2c3.tmp", "language.txt.ZZZZZZ.tmp",
                         "theme.txt.000000.tmp", "theme.txt.q9W8e7.tmp", "keymap.txt.Abcdef.tmp"};
  const char* others[] = {"language.txt",
                          "notes.txt.a1B2c3.tmp",
                          "language.txt.a1B2c.tmp",
                          "language.txt.a1B2c3d.tmp",
                          "language.txt.a1B2c3.tmp.bak",
                          "language.txt.a1-2c3.tmp",
                          "xlanguage.txt.a1B2c3.tmp"};
  for (const char* name : stale) {
    std::ofstream(dir / name) << "half";
  }
  for (const char* name : others) {
    std::ofstream(dir / name) << "keep";
  }
  std::filesystem::create_directory(dir / "theme.txt.F0lder.tmp");
  EXPECT_EXIT(write_setting("theme.txt", "dark", write_then_die),
              ::testing::KilledBySignal(SIGKILL), "");
  // A settings file linked in from elsewhere is written beside its target.
  const auto kept = test::temp_dir() / "dotfiles" / "keymap.txt";
  std::filesystem::create_directories(kept.parent_path());
  std::ofstream(kept) << "logic";
  std::filesystem::create_symlink(kept, dir / "keymap.txt");
  std::ofstream(kept.parent_path() / "keymap.txt.xY12zZ.tmp") << "half";
  std::ofstream(kept.parent_path() / "README.tmp") << "keep";
  const auto live = dir / "theme.txt.L1ve00.tmp";
  std::ofstream(live) << "being written";
  age_files_but(dir, live);
  age_files_but(kept.parent_path(), live);
  const std::size_t others_named_tmp = 5;
  ASSERT_EQ(test::count_files(dir, ".tmp"), std::size(stale) + others_named_tmp + 2);

  const std::string_view names[] = {"language.txt", "theme.txt", "keymap.txt"};
  remove_stale_setting_temps(names);
  for (const char* name : stale) {
    EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  }
  EXPECT_EQ(test::count_files(dir, ".tmp"), others_named_tmp + 1) << "the killed write's file went";
  EXPECT_EQ(test::read_file(live), "being written");
  EXPECT_FALSE(std::filesystem::exists(kept.parent_path() / "keymap.txt.xY12zZ.tmp"));
  EXPECT_TRUE(std::filesystem::exists(kept.parent_path() / "README.tmp"));
  for (const char* name : others) {
    EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "theme.txt.F0lder.tmp"));
}

TEST(Settings, TheSweepRemovesNothingFromAFolderSwappedInAfterTheLook) {
  // The sweep beside a linked settings file went back to that file's folder
  // by its path: another user who swapped the folder for their link to the
  // user's home, once it was looked at, had the user's files of those names
  // there removed.
  const auto folder = test::temp_dir() / "swapped-sweep";
  ScopedEnv a("APPDATA", folder.string());
  const auto [link, kept] = link_setting_from_elsewhere(folder, "keymap.txt");
  std::ofstream(kept) << "logic";
  const auto looked_at = kept.parent_path();
  const auto home = test::temp_dir() / "home";
  std::filesystem::create_directories(home);
  for (const auto& dir : {looked_at, home}) {
    std::ofstream(dir / "keymap.txt.xY12zZ.tmp") << "half";
    age_files_but(dir, {});
  }
  const auto decoy = test::temp_dir() / "decoy";
  std::filesystem::create_symlink(home, decoy);
  NewFileCalls swap = NewFileCalls::system();
  swap.at_step = [&](ReplaceStep step, const std::filesystem::path&) {
    if (step == ReplaceStep::kSweeping) {
      std::filesystem::rename(looked_at, looked_at.parent_path() / "moved");
      std::filesystem::rename(decoy, looked_at);
    }
  };
  const std::string_view names[] = {"keymap.txt"};
  remove_stale_setting_temps(names, swap);
  EXPECT_TRUE(std::filesystem::exists(home / "keymap.txt.xY12zZ.tmp"));
  EXPECT_FALSE(
      std::filesystem::exists(looked_at.parent_path() / "moved" / "keymap.txt.xY12zZ.tmp"));
}

TEST(Settings, TheSweepRemovesOnlyTheUsersOwnFiles) {
  // A setting linked into another user's folder that anyone may write (not
  // sticky): their hour-old file named like a leftover of the setting was
  // removed at start-up as if the user's own run had left it.
  if (::geteuid() != 0) {
    GTEST_SKIP() << "another user's file needs root";
  }
  const auto folder = test::temp_dir() / "shared-sweep";
  ScopedEnv a("APPDATA", folder.string());
  const auto shared = folder / "shared";
  std::filesystem::create_directories(shared);
  std::filesystem::create_directories(folder / "Vorlane");
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  ASSERT_EQ(::chown(shared.c_str(), test::kOtherUser, test::kOtherUser), 0);
  std::ofstream(shared / "theme.txt") << "light";
  std::filesystem::create_symlink(shared / "theme.txt", folder / "Vorlane" / "theme.txt");
  const auto theirs = shared / "theme.txt.Abc123.tmp";
  const auto mine = shared / "theme.txt.Mine12.tmp";
  const auto mine_in_settings = folder / "Vorlane" / "theme.txt.Mine34.tmp";
  for (const auto& p : {theirs, mine, mine_in_settings}) {
    std::ofstream(p) << "half";
  }
  ASSERT_EQ(::chown(theirs.c_str(), test::kOtherUser, test::kOtherUser), 0);
  for (const auto& p : {theirs, mine, mine_in_settings}) {
    ASSERT_TRUE(test::backdate_file(p, std::chrono::hours(1))) << p;
  }
  const std::string_view names[] = {kThemeFile};
  remove_stale_setting_temps(names);
  EXPECT_EQ(test::read_file(theirs), "half");
  EXPECT_FALSE(std::filesystem::exists(mine));
  EXPECT_FALSE(std::filesystem::exists(mine_in_settings));
}

TEST(Settings, TheSweepLetsGoOfItsFolderWhateverFailsOnTheWay) {
  // The folder's listing was closed only at the end of the sweep: an
  // allocation that failed on the way (a leftover's name noted for
  // removal) kept its descriptor open for the rest of the run.
  const auto folder = test::temp_dir() / "failing-sweep";
  ScopedEnv a("APPDATA", folder.string());
  const auto dir = folder / "Vorlane";
  std::filesystem::create_directories(dir);
  const auto open_descriptors = [] {
    const auto listed = std::filesystem::directory_iterator("/proc/self/fd");
    return std::distance(begin(listed), end(listed));
  };
  const std::string_view names[] = {kThemeFile};
  const auto before = open_descriptors();
  bool swept = false;
  for (std::uint64_t after = 0; !swept && after < 1000; ++after) {
    for (const char* name : {"theme.txt.a1B2c3.tmp", "theme.txt.q9W8e7.tmp"}) {
      std::ofstream(dir / name) << "half";
      ASSERT_TRUE(test::backdate_file(dir / name, std::chrono::minutes(2)));
    }
    try {
      const test::FailAllocation fail(after);
      remove_stale_setting_temps(names);
      swept = true;
    } catch (const std::bad_alloc&) {
    }
    ASSERT_EQ(open_descriptors(), before) << "the allocation after " << after << " failed";
  }
  EXPECT_TRUE(swept);
}

TEST(Settings, TheSweepTakesATemporaryFileDatedAheadOfTheClock) {
  // A temporary file dated in the future (a clock set back, a folder copied
  // from a machine whose clock ran ahead) stayed until the clock caught up.
  // Only one within a minute of now, either side, may be a save in progress.
  struct Case {
    const char* name;
    std::chrono::seconds age;  // negative: ahead of the clock
    bool stays;
  };
  const Case cases[] = {
      {"theme.txt.Ago2mn.tmp", std::chrono::minutes(2), false},
      {"theme.txt.Ago30s.tmp", std::chrono::seconds(30), true},
      {"theme.txt.In30sX.tmp", std::chrono::seconds(-30), true},
      {"theme.txt.In2mnX.tmp", std::chrono::minutes(-2), false},
      {"theme.txt.In1day.tmp", std::chrono::hours(-24), false},
  };
  const auto folder = test::temp_dir() / "clock-settings";
  ScopedEnv a("APPDATA", folder.string());
  const auto dir = folder / "Vorlane";
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    std::ofstream(dir / c.name) << "half";
    ASSERT_TRUE(test::backdate_file(dir / c.name, c.age)) << c.name;
  }
  const std::string_view names[] = {kThemeFile};
  remove_stale_setting_temps(names);
  for (const Case& c : cases) {
    EXPECT_EQ(std::filesystem::exists(dir / c.name), c.stays) << c.name;
  }
}

}  // namespace
}  // namespace vorlane::core
