#include "core/file_io.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/file_access.hpp"
#include "support/swapped_folders.hpp"
#include "support/test_env.hpp"

namespace vorlane::core {
namespace {

namespace fs = std::filesystem;

// A write call that plays a script: each step either takes up to that many
// bytes (>0), takes nothing (0) or fails with the given errno (<0); after the
// script it takes everything. Records what reached the "file".
struct ScriptedWrite {
  explicit ScriptedWrite(std::vector<int> s) : script(std::move(s)) {}
  std::vector<int> script;
  std::size_t calls = 0;
  std::string written;
  WriteCall call() {
    return [this](int, const void* data, std::size_t n) -> ssize_t {
      const std::size_t i = calls++;
      const int step = i < script.size() ? script[i] : static_cast<int>(n);
      if (step < 0) {
        errno = -step;
        return -1;
      }
      const std::size_t take = std::min<std::size_t>(n, static_cast<std::size_t>(step));
      written.append(static_cast<const char*>(data), take);
      return static_cast<ssize_t>(take);
    };
  }
  // The same script as one writev call: a step takes bytes across pieces.
  WritevCall writev_call() {
    return [this](int, const iovec* pieces, int count) -> ssize_t {
      std::string joined;
      for (int i = 0; i < count; ++i) {
        joined.append(static_cast<const char*>(pieces[i].iov_base), pieces[i].iov_len);
      }
      return call()(0, joined.data(), joined.size());
    };
  }
};

std::span<const std::byte> bytes_of(const std::string& s) {
  return std::as_bytes(std::span(s.data(), s.size()));
}

TEST(WriteAll, InterruptedAndShortWritesGoOnUntilEverythingIsWritten) {
  const std::string text = "0123456789abcdef";
  ScriptedWrite w({-EINTR, 3, -EINTR, 1, -EINTR, -EINTR, 5});
  ASSERT_TRUE(write_all(0, bytes_of(text), w.call()));
  EXPECT_EQ(w.written, text);
}

TEST(WriteAll, FailuresAreErrorsAndAWriteOfNothingNeverSpins) {
  const std::string text = "0123456789";
  struct Case {
    std::vector<int> script;
    std::string error;
  };
  const Case cases[] = {
      {{-EIO}, CoreError::io_errno(EIO).display()},
      {{4, -ENOSPC}, CoreError::io_errno(ENOSPC).display()},
      // Nothing taken, then a script that would fail on the next try: the
      // helper must stop at the empty write, not retry it.
      {{4, 0, -EBADF}, "I/O error: failed to write whole buffer"},
      {{0, 0, -EBADF}, "I/O error: failed to write whole buffer"},
  };
  for (const Case& c : cases) {
    ScriptedWrite w(c.script);
    auto r = write_all(0, bytes_of(text), w.call());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), c.error);
    EXPECT_LE(w.calls, c.script.size());
  }
}

TEST(WriteAll, TwoPiecesJoinedGoOnAcrossShortWritesAndStopAtFailures) {
  const std::string first = "0123456789";
  const std::string second = "abcdef";
  struct Case {
    const char* what;
    std::vector<int> script;
    std::string written;
    std::string error;  // empty: succeeds
  };
  const Case cases[] = {
      {"in one call", {}, first + second, ""},
      {"short inside the first piece, then across both", {3, -EINTR, 9, 2}, first + second, ""},
      {"ending exactly at the join", {10, 6}, first + second, ""},
      {"a failure mid-way", {12, -ENOSPC}, "0123456789ab", CoreError::io_errno(ENOSPC).display()},
      {"nothing taken", {4, 0, -EBADF}, "0123", "I/O error: failed to write whole buffer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedWrite w(c.script);
    auto r = write_all_joined(0, bytes_of(first), bytes_of(second), w.writev_call());
    EXPECT_EQ(r.has_value(), c.error.empty());
    if (!r) {
      EXPECT_EQ(r.error().display(), c.error);
    }
    EXPECT_EQ(w.written, c.written);
  }
  // Empty pieces cost no call.
  ScriptedWrite none({});
  ASSERT_TRUE(write_all_joined(0, {}, {}, none.writev_call()));
  EXPECT_EQ(none.calls, 0u);
}

TEST(CreateReplacing, ReplacesAFileButNeverFollowsOrRemovesAnythingElse) {
  const fs::path dir = test::temp_dir() / "create";
  fs::create_directories(dir);
  const fs::path victim = dir / "victim";
  std::ofstream(victim) << "precious";
  const fs::path name = dir / "song.vorlane.tmp";

  // A stale regular file is replaced by a new, empty one.
  std::ofstream(name) << "stale";
  auto fd = create_replacing(name, 0600);
  ASSERT_TRUE(fd) << fd.error().display();
  ::close(*fd);
  EXPECT_EQ(fs::file_size(name), 0u);
  fs::remove(name);

  // A link at the name, dangling or not, a folder and a pipe are refused and
  // stay as they were; the link's target is untouched.
  fs::create_symlink(victim, name);
  auto linked = create_replacing(name, 0600);
  ASSERT_FALSE(linked);
  EXPECT_NE(linked.error().display().find("not a regular file"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(name));
  std::string content;
  std::getline(std::ifstream(victim), content);
  EXPECT_EQ(content, "precious");
  fs::remove(name);

  fs::create_symlink(dir / "nowhere", name);
  EXPECT_FALSE(create_replacing(name, 0600));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  fs::remove(name);

  fs::create_directory(name);
  EXPECT_FALSE(create_replacing(name, 0600));
  EXPECT_TRUE(fs::is_directory(name));
  fs::remove(name);

  ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
  EXPECT_FALSE(create_replacing(name, 0600));
  EXPECT_TRUE(fs::is_fifo(name));
}

/// Replaces `target` with `text` through a ReplacingFile.
CoreResult<void> replace_with(const fs::path& target, const std::string& text,
                              const NewFileCalls& calls = NewFileCalls::system(),
                              ReplacingFile::Wait wait = ReplacingFile::Wait::ForDisk) {
  auto file = ReplacingFile::create(target, calls);
  if (!file) {
    return std::unexpected(file.error());
  }
  if (auto w = write_all(file->fd(), bytes_of(text)); !w) {
    return w;
  }
  return file->commit(wait);
}

TEST(ReplacingFile, ANewFileTakesTheUmaskAnExistingOneKeepsItsMode) {
  // New files were made 0644 whatever the umask: with umask 077 an export or
  // a setting others were not meant to read was open to them.
  struct Case {
    mode_t umask;
    mode_t existing;  // 0: no file there yet
    mode_t mode;
  };
  const Case cases[] = {
      {077, 0, 0600}, {022, 0, 0644}, {002, 0, 0664}, {077, 0640, 0640}, {022, 0600, 0600},
  };
  const fs::path dir = test::temp_dir() / "modes";
  fs::create_directories(dir);
  for (const Case& c : cases) {
    const fs::path target = dir / "song.wav";
    fs::remove(target);
    if (c.existing != 0) {
      std::ofstream(target) << "old";
      ::chmod(target.c_str(), c.existing);
    }
    {
      const test::ScopedUmask mask(c.umask);
      ASSERT_TRUE(replace_with(target, "new"));
    }
    EXPECT_EQ(test::file_mode(target), c.mode)
        << std::oct << "umask " << c.umask << " existing " << c.existing;
    EXPECT_EQ(test::read_file(target), "new");
  }
}

TEST(ReplacingFile, TheNewFileNeverGrantsAnyoneMoreThanTheOneItReplaces) {
  // The temporary file was made with 0666 less the umask and only then
  // given the replaced file's mode: another user who watched the folder and
  // opened it in between kept reading access, and read a private export or
  // setting whole. A file of another group became one of the user's group,
  // so its bits granted reading to that group instead. An access list was
  // dropped, so its mask became the group's bits; a group or owner the user
  // could not keep passed its bits, and set-ID bits, to the user's.
  test::check_replacements(test::temp_dir() / "replaced",
                           [](const fs::path& target, const NewFileCalls& calls) {
                             return replace_with(target, "new", calls);
                           });
}

TEST(ReplacingFile, NoOneTheOldFileKnewGainsWhereItsOwnerOrGroupChanges) {
  // Over another user's file whose group the user is not in, the new file
  // took the user's group: the old group's members counted as everyone
  // else and read what their group had been refused, and a list that
  // refused the user's group had that group's own entry grant it.
  test::check_owner_and_group_changes(test::temp_dir() / "owner-changes", "mix.wav",
                                      [](const fs::path& target, const NewFileCalls& calls) {
                                        return replace_with(target, "new", calls);
                                      });
}

TEST(ReplacingFile, NoOneAnyOldFileKnewGainsOrLosesWhereItsOwnerOrGroupChanges) {
  // Where every group entry of the carried list came out empty, so did its
  // mask, and the system, which then reads no list, gave whom it refused
  // what everyone gets. The old owner, in the old group, got what the entry
  // naming that group granted instead of what they had.
  test::check_every_owner_and_group_change(
      test::temp_dir() / "owner-sweep", [](const fs::path& target, const NewFileCalls& calls) {
        // Thousands of files: none is waited for on the disk.
        return replace_with(target, "new", calls, ReplacingFile::Wait::None);
      });
}

TEST(ReplacingFile, WritesThroughALinkToARegularFile) {
  // A file kept elsewhere and linked in (as dotfile managers do) was
  // replaced by a plain file, and the linked file kept the old text. Now the
  // link stays and the file it leads to (through any chain of links,
  // relative or absolute) gets the new text, keeping its mode.
  const fs::path dir = test::temp_dir() / "links";
  const fs::path real = dir / "kept" / "theme.txt";
  fs::create_directories(real.parent_path());
  fs::create_directories(dir / "config");
  std::ofstream(real) << "light";
  ::chmod(real.c_str(), 0640);
  fs::create_symlink("../kept/theme.txt", dir / "config" / "relative.txt");
  fs::create_symlink(real, dir / "config" / "absolute.txt");
  fs::create_symlink(dir / "config" / "relative.txt", dir / "config" / "chain.txt");
  for (const char* name : {"relative.txt", "absolute.txt", "chain.txt"}) {
    const fs::path link = dir / "config" / name;
    const std::string text = std::string("dark via ") + name;
    ASSERT_TRUE(replace_with(link, text)) << name;
    EXPECT_TRUE(fs::is_symlink(link)) << name;
    EXPECT_EQ(test::read_file(real), text) << name;
    EXPECT_EQ(test::file_mode(real), 0640u) << name;
  }
  EXPECT_EQ(test::count_files(dir / "kept", ".tmp"), 0u);
  EXPECT_EQ(test::count_files(dir / "config", ".tmp"), 0u);

  // A link to what is not a regular file (a FIFO, a dangling link) is
  // replaced by a regular file as before; what it led to is untouched.
  const fs::path fifo = dir / "kept" / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, dir / "config" / "to-fifo.txt");
  fs::create_symlink(dir / "kept" / "nowhere", dir / "config" / "dangling.txt");
  for (const char* name : {"to-fifo.txt", "dangling.txt"}) {
    const fs::path link = dir / "config" / name;
    ASSERT_TRUE(replace_with(link, "plain")) << name;
    EXPECT_FALSE(fs::is_symlink(link)) << name;
    EXPECT_EQ(test::read_file(link), "plain") << name;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_FALSE(fs::exists(dir / "kept" / "nowhere"));
}

TEST(ReplacingFile, WritesThroughNoLinkAnotherUserPlanted) {
  // Any link was written through, whoever made it: in a folder anyone may
  // write, another user's link named like the user's export or setting sent
  // the write into the user's private file (or a file of theirs the user
  // may write), and the link stayed.
  // The folder owner's link was written through wherever it led: in their
  // folder anyone may write, it sent the user's write into the user's own
  // private files elsewhere.
  struct Case {
    uid_t link_owner;
    uid_t folder_owner;
    uid_t file_owner;
    uid_t user;
    bool through;
  };
  const Case cases[] = {
      // The user's own link, in their folder and in another user's.
      {1000, 1000, 1000, 1000, true},
      {1000, 2000, 1000, 1000, true},
      {1000, 2000, 2000, 1000, true},
      // Root's, to anyone's file.
      {0, 1000, 4242, 1000, true},
      {0, 0, 0, 0, true},
      // The folder owner's: to a file of theirs only.
      {65534, 65534, 65534, 1000, true},
      {65534, 65534, 1000, 1000, false},
      {65534, 65534, 4242, 1000, false},
      {1000, 1000, 1000, 0, true},
      {1000, 1000, 0, 0, false},
      // Anyone else's.
      {65534, 1000, 1000, 1000, false},
      {65534, 0, 65534, 1000, false},
      {65534, 0, 0, 0, false},
      {1000, 0, 1000, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(may_write_through_link(c.link_owner, c.folder_owner, c.file_owner, c.user), c.through)
        << c.link_owner << " " << c.folder_owner << " " << c.file_owner << " " << c.user;
  }
  test::check_planted_links(test::temp_dir() / "planted", "theme.txt",
                            [](const fs::path& target) { return replace_with(target, "dark"); });
}

TEST(ReplacingFile, ANameChangedAfterItWasLookedAtIsNotFollowed) {
  // The name was looked at, then followed again to find the real file: in a
  // folder another user may write, they exchanged it with their link to a
  // private file of the user's in between, and the export was made beside
  // that file and renamed over it.
  test::check_swapped_names(test::temp_dir() / "swapped", "mix.wav",
                            [](const fs::path& target, const NewFileCalls& calls) {
                              return replace_with(target, "new", calls);
                            });
}

TEST(ReplacingFile, AFolderSwappedAfterTheLookMovesNothing) {
  // The look handed back a path, and every later step went back to the
  // folder by it: another user who may rename a folder on the way swapped
  // it for their link to the user's home, and the export replaced the
  // user's private file there, leaving it with the mode of the file looked
  // at.
  test::check_swapped_folders(test::temp_dir() / "swapped-folders", "mix.wav",
                              [](const fs::path& target, const NewFileCalls& calls) {
                                return replace_with(target, "new", calls);
                              });
}

TEST(ReplacingFile, AnotherUsersLinkOnTheWayIsNotFollowed) {
  // The folders of the path were left to the kernel, which follows any
  // link: the owner of a folder anyone may write made a name in it their
  // link to the user's home, and the export replaced the user's private
  // file of that name there.
  test::check_links_on_the_way(test::temp_dir() / "links-on-the-way", "mix.wav",
                               [](const fs::path& target) { return replace_with(target, "new"); });
}

TEST(ReplacingFile, TheAccessListTakenOverIsTheOneOfTheFileLookedAt) {
  // The replaced file's list is read through a handle opened anew: a file
  // shared with another user that took the name after the look must not
  // lend its list to the private file's replacement.
  const fs::path dir = test::temp_dir() / "list-swapped";
  fs::create_directories(dir);
  const fs::path target = dir / "mix.wav";
  const fs::path shared = dir / "shared.wav";
  std::ofstream(target) << "private";
  std::ofstream(shared) << "shared";
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  AccessList list;
  list.entries = {{AccessList::kOwner, 06},
                  {AccessList::kNamedUser, 06, 12345},
                  {AccessList::kOwningGroup, 0},
                  {AccessList::kMask, 06},
                  {AccessList::kOther, 0}};
  if (!test::set_access_list(shared, list)) {
    GTEST_SKIP() << "no access lists here";
  }
  const test::FileAccess old = test::FileAccess::of_path(target);
  NewFileCalls swap = NewFileCalls::system();
  swap.at_step = [&](ReplaceStep step, const fs::path& name) {
    if (step == ReplaceStep::kLookedAt && name == target) {
      ASSERT_EQ(::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, shared.c_str(), RENAME_EXCHANGE),
                0);
    }
  };
  ASSERT_TRUE(replace_with(target, "new", swap));
  EXPECT_EQ(test::grants_beyond(test::FileAccess::of_path(target), old), "");
}

TEST(ReplacingFile, ALinkChainLongerThanTheSystemFollowsOrALoopLeadsToNoFile) {
  // The user's own links, up to as many as the system follows, are written
  // through; one more, or a loop, is a name that held nothing: replaced
  // itself, in a bounded number of looks.
  const fs::path dir = test::temp_dir() / "chains";
  fs::create_directories(dir);
  const auto chain = [&dir](const std::string& name, int links) {
    const fs::path end = dir / (name + ".end");
    std::ofstream(end) << "old";
    for (int i = links - 1; i >= 0; --i) {
      const fs::path to =
          i == links - 1 ? end.filename() : fs::path(fmt::format("{}.{}", name, i + 1));
      fs::create_symlink(to, dir / fmt::format("{}.{}", name, i));
    }
    return std::pair{dir / (name + ".0"), end};
  };
  struct Case {
    int links;
    bool through;
  };
  for (const Case c : {Case{kMaxLinksFollowed, true}, Case{kMaxLinksFollowed + 1, false}}) {
    const auto [first, end] = chain(fmt::format("chain{}", c.links), c.links);
    ASSERT_TRUE(replace_with(first, "new")) << c.links;
    EXPECT_EQ(test::read_file(end), c.through ? "new" : "old") << c.links;
    EXPECT_EQ(fs::is_symlink(first), c.through) << c.links;
    EXPECT_EQ(test::read_file(first), "new") << c.links;
  }
  fs::create_symlink("loop.b", dir / "loop.a");
  fs::create_symlink("loop.a", dir / "loop.b");
  NewFileCalls count = NewFileCalls::system();
  int looks = 0;
  count.at_step = [&looks](ReplaceStep step, const fs::path&) {
    looks += step == ReplaceStep::kLookedAt ? 1 : 0;
  };
  ASSERT_TRUE(replace_with(dir / "loop.a", "new", count));
  EXPECT_LE(looks, kMaxLinksFollowed + 1);
  EXPECT_EQ(test::read_file(dir / "loop.a"), "new");
  EXPECT_TRUE(fs::is_symlink(dir / "loop.b"));
  EXPECT_EQ(test::count_files(dir, ".tmp"), 0u);
}

TEST(ReplacingFile, ALookThatFailsOnTheWayFailsTheWrite) {
  // Only the first look's failure was reported: a later one (no descriptor
  // left, no memory, a failing disk) ended the chain at the user's own
  // link, which was then replaced by a plain file while the file it led to
  // kept its old bytes, and the export reported success.
  test::check_descriptor_limits(test::temp_dir() / "descriptors", "mix.wav",
                                [](const fs::path& target, const NewFileCalls& calls) {
                                  return replace_with(target, "new", calls);
                                });
}

TEST(ReplacingFile, ARefusedLookOnTheWayKeepsTheUsersLink) {
  // No right to look was taken as a chain that leads nowhere: past a folder
  // the user may not search, their own link was replaced by a plain file,
  // the file it led to kept the old bytes, and the export reported success.
  test::check_refused_looks(test::temp_dir() / "refused-looks", "mix.wav",
                            [](const fs::path& target) { return replace_with(target, "new"); });
}

TEST(ReplacingFile, AFolderThatCannotBeLookedIntoIsNamed) {
  // A folder gone by the time of the look (removed, renamed away) failed the
  // export with "No such file or directory" alone, naming nothing.
  const fs::path dir = test::temp_dir() / "unreachable";
  fs::create_directories(dir);
  std::ofstream(dir / "file.txt") << "a file";
  struct Case {
    fs::path target;
    fs::path named;
    int err;
  };
  const Case cases[] = {
      {dir / "gone" / "mix.wav", dir / "gone", ENOENT},
      {dir / "gone" / "deeper" / "mix.wav", dir / "gone" / "deeper", ENOENT},
      {dir / "file.txt" / "mix.wav", dir / "file.txt", ENOTDIR},
  };
  for (const Case& c : cases) {
    auto file = ReplacingFile::create(c.target);
    ASSERT_FALSE(file) << c.target;
    EXPECT_EQ(file.error().display(),
              fmt::format("I/O error: could not look into the folder {}: {} (os error {})",
                          c.named.string(), std::strerror(c.err), c.err));
    EXPECT_EQ(file.error().os_errno(), c.err);
  }
  EXPECT_EQ(test::read_file(dir / "file.txt"), "a file");
}

TEST(ReplacingFile, AFileWhoseAccessListCannotBeReadGrantsOnlyItsOwner) {
  // Where the replaced file's list could not be read, the new file kept the
  // owner's and everyone's bits: a list that refused a named user what
  // everyone may read lost that refusal.
  const fs::path dir = test::temp_dir() / "unknown-list";
  fs::create_directories(dir);
  std::ofstream(dir / "mix.wav") << "old";
  ASSERT_EQ(::chmod((dir / "mix.wav").c_str(), 0644), 0);
  auto where = replacement_target(dir / "mix.wav");
  ASSERT_TRUE(where);
  ASSERT_TRUE(where->replaced);
  where->replaced->access_list_known = false;
  test::WatchedFileCalls watched;
  const test::ScopedUmask mask(0);
  auto fd = create_replacing(*where, "mix.wav.new", 0666, watched.calls());
  ASSERT_TRUE(fd) << fd.error().display();
  ::close(*fd);
  EXPECT_EQ(test::file_mode(dir / "mix.wav.new"), 0600u);
  EXPECT_FALSE(test::FileAccess::of_path(dir / "mix.wav.new").list);
}

TEST(ReplacingFile, AnExportWorksWithoutProc) {
  // The folder's path was read through /proc: where it is not mounted (a
  // container, a chroot) every export failed with "No such file or
  // directory", naming nothing.
  test::check_without_proc(test::temp_dir() / "no-proc", "mix.wav",
                           [](const fs::path& target, const NewFileCalls& calls) {
                             return replace_with(target, "new", calls);
                           });
}

TEST(ReplacingFile, ANameAStickyFolderKeepsForAnotherUserIsNamed) {
  // Another user's link or file at the name, in a folder like /tmp, failed
  // the export with "Operation not permitted" alone, which gave no reason.
  test::check_refused_in_sticky_folder(
      test::temp_dir() / "sticky", "mix.wav",
      [](const fs::path& target) { return replace_with(target, "new"); });
}

TEST(ReplacingFile, AFolderThatTakesNoNewFileIsNamed) {
  // A file the user may write, in a folder that takes no new file beside
  // it, failed with the system's text alone ("Permission denied"), which
  // gave no reason: the file itself was writable. Out of descriptors when
  // the new file was made, "Too many open files" named no folder either.
  const fs::path dir = test::temp_dir() / "refusing";
  fs::create_directories(dir / "kept");
  fs::create_directories(dir / "config");
  std::ofstream(dir / "kept" / "theme.txt") << "light";
  fs::create_symlink(dir / "kept" / "theme.txt", dir / "config" / "theme.txt");
  struct Case {
    int err;
    const char* said;
  };
  const std::string folder = fs::canonical(dir / "kept").string();
  const Case cases[] = {
      {EACCES, "the folder {} took no new file"},
      {EMFILE, "could not make a new file in the folder {}"},
  };
  for (const Case& c : cases) {
    NewFileCalls refuse = NewFileCalls::system();
    refuse.open = [&c](int, const char*, int, mode_t) {
      errno = c.err;
      return -1;
    };
    const std::string named =
        fmt::format("I/O error: {}: {} (os error {})", fmt::format(fmt::runtime(c.said), folder),
                    std::strerror(c.err), c.err);
    auto file = ReplacingFile::create(dir / "config" / "theme.txt", refuse);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().display(), named);
    EXPECT_EQ(file.error().os_errno(), c.err);
    const auto kept = replacement_target(dir / "kept" / "theme.txt");
    ASSERT_TRUE(kept);
    auto fd = create_replacing(*kept, "theme.txt.tmp", 0600, refuse);
    ASSERT_FALSE(fd);
    EXPECT_EQ(fd.error().display(), named);
    EXPECT_EQ(test::read_file(dir / "kept" / "theme.txt"), "light");
  }
}

}  // namespace
}  // namespace vorlane::core
