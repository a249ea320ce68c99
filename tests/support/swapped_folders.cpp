/*
 * Builds folder layouts as root, partly owned by another user, and checks that a write made
 * through the given callback never touches or follows into the user's private home.
 * check_swapped_folders swaps the target folder with a link to the home at a chosen ReplaceStep,
 * using NewFileCalls::at_step. It then checks, with an inotify watch and inode and mode
 * comparisons, that the home was left alone and that the swapped folder got a newly renamed file
 * with the old mode. check_links_on_the_way puts a link named Vorlane in a world-writable folder,
 * runs the writes as the plain user, and checks which owners' links were followed. Both skip
 * without root and check that no .tmp file is left.
 */
#include "support/swapped_folders.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include <fmt/format.h>

#include "support/test_env.hpp"

namespace vorlane::test {

namespace {

// One run of check_swapped_folders: its label, how the name is reached, the ReplaceStep at which
// the swap happens, and whether the rename is then made to fail.
struct SwappedFolderCase {
  const char* name;
  /// The name is their link into a folder of theirs (else their file,
  /// right in the folder that is exchanged).
  bool through_link = false;
  core::ReplaceStep step = core::ReplaceStep::kCreating;
  /// Once the folder is exchanged, a folder takes the name in the folder
  /// looked at, so the rename fails and the temporary file must go.
  bool refuse_rename = false;
};

/// Watches the folder `dir` itself for anything done in it or to it,
/// opening it included (a sync of the folder opens it).
class FolderWatch {
 public:
  // If inotify_init1 fails, fd_ stays negative; events() then returns "no watch", which fails the
  // comparison with "".
  explicit FolderWatch(const std::filesystem::path& dir)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) {
      ::inotify_add_watch(fd_, dir.c_str(), IN_ALL_EVENTS | IN_EXCL_UNLINK);
    }
  }
  ~FolderWatch() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  /// What was done since the watch began, in words ("" for nothing). The
  /// system queues each event as the call that makes it returns, so after
  /// the write nothing is late.
  std::string events() const {
    if (fd_ < 0) {
      return "no watch";
    }
    std::string out;
    alignas(inotify_event) char buf[4096];
    for (;;) {
      // The descriptor is non-blocking, so read returns -1 once the queue is empty and the loop
      // ends instead of waiting.
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) {
        return out;
      }
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        // Each event is written as its mask in hex plus its name inside the folder, or "." for the
        // folder itself; the next event starts after the header plus len name bytes.
        out += fmt::format("{:#x} {}; ", e->mask, e->len > 0 ? e->name : ".");
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }

 private:
  int fd_;
};

// An ASSERT inside a helper returns only from the helper, so the calling test goes on after a
// failure.
void own(const std::filesystem::path& path, uid_t user) {
  ASSERT_EQ(::lchown(path.c_str(), user, user), 0) << path << ": " << std::strerror(errno);
}

}  // namespace

void check_swapped_folders(const std::filesystem::path& folder, const std::string& file_name,
                           const ReplaceThrough& write) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "another user's folders and links need root";
  }
  // Eight cases: both layouts at each of the three steps, then both layouts with the rename
  // refused at kRenaming.
  std::vector<SwappedFolderCase> cases;
  for (const core::ReplaceStep step :
       {core::ReplaceStep::kLookedAt, core::ReplaceStep::kCreating, core::ReplaceStep::kRenaming}) {
    cases.push_back({.name = "the folder owner's link into a folder of theirs",
                     .through_link = true,
                     .step = step});
    cases.push_back({.name = "their folder the user writes into", .step = step});
  }
  cases.push_back({.name = "the folder owner's link into a folder of theirs, the rename refused",
                   .through_link = true,
                   .step = core::ReplaceStep::kRenaming,
                   .refuse_rename = true});
  cases.push_back({.name = "their folder the user writes into, the rename refused",
                   .step = core::ReplaceStep::kRenaming,
                   .refuse_rename = true});
  int n = 0;
  for (const SwappedFolderCase& c : cases) {
    const std::string what =
        fmt::format("{}, exchanged at step {}", c.name, static_cast<int>(c.step));
    // Each case gets its own numbered folder (1, 2, ...), so what one case leaves behind cannot
    // affect the next.
    const std::filesystem::path base = folder / std::to_string(++n);
    const std::filesystem::path home = base / "home";
    const std::filesystem::path open_folder = base / "Vorlane";
    // The folder that is exchanged, the name of their link to the home
    // beside it, and the name of the file in it.
    const std::filesystem::path swapped =
        c.through_link ? open_folder / "x" / "stuff" : open_folder;
    // A link owned by the other user that points at the home, placed beside the swapped folder;
    // RENAME_EXCHANGE later swaps the two names atomically, so the writer's path then leads into
    // the home.
    const std::filesystem::path decoy = swapped.parent_path() / "decoy";
    // In the link layout the file is thesis.txt inside x/stuff, reached by a relative link named
    // file_name in the open folder.
    const std::string end_name = c.through_link ? "thesis.txt" : file_name;
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(swapped);
    // Both folders are world-writable so the write can create its temporary file there, even
    // though the open folder belongs to the other user.
    ASSERT_EQ(::chmod(base.c_str(), 0777), 0) << what;
    ASSERT_EQ(::chmod(open_folder.c_str(), 0777), 0) << what;
    own(open_folder, kOtherUser);
    if (c.through_link) {
      own(open_folder / "x", kOtherUser);
      own(swapped, kOtherUser);
      std::filesystem::create_symlink(std::filesystem::path("x") / "stuff" / end_name,
                                      open_folder / file_name);
      own(open_folder / file_name, kOtherUser);
    }
    const std::filesystem::path theirs = swapped / end_name;
    std::ofstream(theirs) << "theirs";
    own(theirs, kOtherUser);
    // Their file is 0666 in the link layout and 0644 otherwise; the written file must keep that
    // same mode even under umask 022, as checked below.
    ASSERT_EQ(::chmod(theirs.c_str(), c.through_link ? 0666 : 0644), 0) << what;
    const std::filesystem::path mine = home / end_name;
    std::ofstream(mine) << "private";
    ASSERT_EQ(::chmod(mine.c_str(), 0600), 0) << what;
    std::filesystem::create_symlink(home, decoy);
    own(decoy, kOtherUser);
    // Inode and mode are recorded before the write, so a replacement can be told apart from an
    // edit in place.
    const struct stat mine_before = lstat_of(mine);
    const struct stat theirs_before = lstat_of(theirs);

    core::NewFileCalls calls = core::NewFileCalls::system();
    bool exchanged = false;
    // Swaps only once, at the case's step; at kLookedAt only when the name looked at ends in the
    // end file.
    calls.at_step = [&](core::ReplaceStep step, const std::filesystem::path& name) {
      if (!exchanged && step == c.step &&
          (step != core::ReplaceStep::kLookedAt || name.filename() == end_name)) {
        exchanged = true;
        EXPECT_EQ(::renameat2(AT_FDCWD, swapped.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE),
                  0)
            << what << ": " << std::strerror(errno);
        if (c.refuse_rename) {
          // The folder looked at is at the decoy's name now.
          std::filesystem::remove(decoy / end_name);
          // A non-empty directory now stands where the file was, so renaming the temporary file
          // onto it fails.
          std::filesystem::create_directories(decoy / end_name / "full");
        }
      }
    };
    {
      // The watch on the home and the 022 umask apply only to the write; both end with this block.
      const FolderWatch watch(home);
      const ScopedUmask mask(022);
      const auto done = write(open_folder / file_name, calls);
      // Read before anything of the test's own looks into the home.
      EXPECT_EQ(watch.events(), "") << what << ": the write went into the home";
      if (c.refuse_rename) {
        EXPECT_FALSE(done) << what << ": a rename over a folder succeeded";
      } else {
        // done.error() is read only when done is false; in the refused-rename cases a failure is
        // the expected result.
        ASSERT_TRUE(done) << what << ": " << done.error().display();
      }
    }
    EXPECT_TRUE(exchanged) << what << ": the step never came";
    // The user's home, behind the link that took the folder's name.
    const struct stat mine_after = lstat_of(mine);
    EXPECT_EQ(read_file(mine), "private") << what << ": the file in the home was written";
    // The same inode and mode show the home file was neither replaced nor had its permissions
    // changed.
    EXPECT_EQ(mine_after.st_ino, mine_before.st_ino) << what;
    EXPECT_EQ(mine_after.st_mode, mine_before.st_mode)
        << what << std::oct << ": " << mine_after.st_mode;
    EXPECT_EQ(count_files(home, ".tmp"), 0u) << what;
    // The folder that was looked at, under the decoy's name now.
    EXPECT_EQ(count_files(decoy, ".tmp"), 0u) << what;
    const std::filesystem::path looked_at = decoy / end_name;
    // With the rename refused, the directory made in at_step must still stand, and no written file
    // exists to check.
    if (c.refuse_rename) {
      EXPECT_TRUE(std::filesystem::is_directory(looked_at)) << what;
      continue;
    }
    // lstat makes a link left at the name fail S_ISREG; a new inode shows the file was replaced by
    // a rename, not written in place.
    const struct stat written = lstat_of(looked_at);
    EXPECT_TRUE(S_ISREG(written.st_mode)) << what;
    EXPECT_NE(written.st_ino, theirs_before.st_ino) << what << ": not replaced";
    EXPECT_NE(read_file(looked_at), "theirs") << what << ": not written";
    EXPECT_EQ(written.st_mode, theirs_before.st_mode)
        << what << std::oct << ": " << written.st_mode;
    // The link in the open folder must still be a link, not replaced by a file.
    if (c.through_link) {
      EXPECT_TRUE(std::filesystem::is_symlink(open_folder / file_name)) << what;
    }
  }
}

// ---- links on the way ------------------------------------------------------------

namespace {

struct LinkOnTheWayCase {
  const char* name;
  uid_t folder_owner;  ///< of "pub", which anyone may write
  uid_t link_owner;    ///< of "pub/Vorlane"
  bool to_theirs;      ///< the link leads to a folder of the other user's, else to the user's home
  // The expected outcome: whether the write is to go through this link.
  bool followed;
};

}  // namespace

void check_links_on_the_way(const std::filesystem::path& folder, const std::string& file_name,
                            const WriteOver& write) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "another user's links need root";
  }
  // Expected: another user's link is followed only in the third case, where the folder owner's
  // link leads to a folder of their own; the user's own link in the fourth case is followed too.
  const LinkOnTheWayCase cases[] = {
      {"the folder owner's link to the user's home", kOtherUser, kOtherUser, false, false},
      {"another user's link in root's folder to the user's home", 0, kOtherUser, false, false},
      {"the folder owner's link to a folder of theirs", kOtherUser, kOtherUser, true, true},
      {"the user's own link to their home", kOtherUser, kPlainUser, false, true},
  };
  // Bases are numbered from 1, so the later loops find each case's folder again by its index.
  const auto base_of = [&](std::size_t i) { return folder / std::to_string(i + 1); };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const LinkOnTheWayCase& c = cases[i];
    const std::filesystem::path base = base_of(i);
    for (const char* sub : {"pub", "home", "theirs"}) {
      std::filesystem::create_directories(base / sub);
    }
    std::ofstream(base / "home" / file_name) << "private";
    ASSERT_EQ(::chmod((base / "home" / file_name).c_str(), 0600), 0) << c.name;
    ASSERT_EQ(::chown((base / "home" / file_name).c_str(), kPlainUser, kPlainUser), 0) << c.name;
    ASSERT_EQ(::chown((base / "home").c_str(), kPlainUser, kPlainUser), 0) << c.name;
    // Home and file belong to the plain user, with modes 0700 and 0600.
    ASSERT_EQ(::chmod((base / "home").c_str(), 0700), 0) << c.name;
    ASSERT_EQ(::chown((base / "theirs").c_str(), kOtherUser, kOtherUser), 0) << c.name;
    ASSERT_EQ(::chmod((base / "theirs").c_str(), 0777), 0) << c.name;
    ASSERT_EQ(::chown((base / "pub").c_str(), c.folder_owner, c.folder_owner), 0) << c.name;
    // pub and theirs are world-writable, so a write through a followed link can create files
    // there.
    ASSERT_EQ(::chmod((base / "pub").c_str(), 0777), 0) << c.name;
    const std::filesystem::path link = base / "pub" / "Vorlane";
    std::filesystem::create_symlink(c.to_theirs ? "../theirs" : "../home", link);
    // lchown changes the owner of the link itself, not of the folder it leads to.
    ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0) << c.name;
  }
  // The writes run as the plain user. Each case's result goes to outcome_otherwise with its
  // expected followed flag and the refusal message, and their texts are joined into the returned
  // string.
  expect_as_plain_user(folder, [&] {
    std::string failed;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const std::filesystem::path target = base_of(i) / "pub" / "Vorlane" / file_name;
      const std::string named =
          fmt::format("the folder {} is reached through another user's link, which is not followed",
                      target.parent_path().string());
      failed += outcome_otherwise(cases[i].name, write(target), cases[i].followed, named);
    }
    return failed;
  });
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const LinkOnTheWayCase& c = cases[i];
    const std::filesystem::path base = base_of(i);
    // The home file changes only in the fourth case, where the user's own link to the home is
    // followed.
    const bool home_written = c.followed && !c.to_theirs;
    EXPECT_EQ(read_file(base / "home" / file_name) == "private", !home_written) << c.name;
    // A file appears in theirs only when a link to it was followed, which happens in the third
    // case.
    EXPECT_EQ(std::filesystem::exists(base / "theirs" / file_name), c.followed && c.to_theirs)
        << c.name;
    // The link must survive every write, whether followed or not.
    EXPECT_TRUE(std::filesystem::is_symlink(base / "pub" / "Vorlane")) << c.name;
    for (const char* sub : {"pub", "home", "theirs"}) {
      // No temporary file may remain in any of the three folders.
      EXPECT_EQ(count_files(base / sub, ".tmp"), 0u) << c.name << " " << sub;
    }
  }
}

}  // namespace vorlane::test
