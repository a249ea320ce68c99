#include "support/file_access.hpp"

// Sections:
// - what a file grants: FileAccess, grants_beyond, WatchedFileCalls
// - replacements of many files: check_replacements
// - who gains where the owner or group changes: check_owner_and_group_changes,
//   check_every_owner_and_group_change
// - other users' links and names: check_planted_links, check_swapped_names
// - sticky folders: check_refused_in_sticky_folder
// - without /proc: check_without_proc
// - out of descriptors: check_descriptor_limits
// - a refused look on the way: check_refused_looks

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "support/test_env.hpp"

namespace vorlane::test {

namespace {

// ---- what a file grants --------------------------------------------------------

FileAccess from_stat(const struct stat& st, std::optional<std::string> list) {
  FileAccess a;
  a.owner = st.st_uid;
  a.group = st.st_gid;
  a.mode = st.st_mode & 07777;
  if (list) {
    a.list = core::AccessList::parse(*list);
  }
  return a;
}

std::optional<std::string> list_of_fd(int fd) {
  std::string value(4096, '\0');
  const ssize_t n = ::fgetxattr(fd, core::kAccessListAttribute, value.data(), value.size());
  if (n < 0) {
    return std::nullopt;
  }
  value.resize(static_cast<std::size_t>(n));
  return value;
}

/// The list the system goes by: none where its mask, which the mode's group
/// bits show, is empty. The system then does not read it, and goes by the
/// bits alone.
const core::AccessList* obeyed_list(const FileAccess& a) {
  return a.list && (a.mode & 070) != 0 ? &*a.list : nullptr;
}

/// What the owning group may do.
unsigned group_access(const FileAccess& a) {
  const core::AccessList* list = obeyed_list(a);
  return list ? list->owning_group_access() : (a.mode >> 3) & 07;
}

/// What a named entry (`tag`, `id`) of the list may do, the mask applied.
std::optional<unsigned> named_access(const FileAccess& a, std::uint16_t tag, std::uint32_t id) {
  const core::AccessList* list = obeyed_list(a);
  if (list == nullptr) {
    return std::nullopt;
  }
  for (const core::AccessList::Entry& e : list->entries) {
    if (e.tag == tag && e.id == id) {
      return e.perm & list->perm_of(core::AccessList::kMask).value_or(07);
    }
  }
  return std::nullopt;
}

/// What the user `id` gets from `a`: as its owner, through an entry that
/// names them, or else everyone's (`in_group`: or the owning group's, were
/// they in it).
unsigned user_gets(const FileAccess& a, std::uint32_t id, bool in_group) {
  if (id == a.owner) {
    return (a.mode >> 6) & 07;
  }
  return named_access(a, core::AccessList::kNamedUser, id)
      .value_or((a.mode & 07) | (in_group ? group_access(a) : 0));
}

/// What a member of the group `id`, and of no other, gets from `a`: what
/// every group entry that matches them grants, or else everyone's.
unsigned member_gets(const FileAccess& a, std::uint32_t id) {
  std::optional<unsigned> matched;
  if (id == a.group) {
    matched = group_access(a);
  }
  if (const auto named = named_access(a, core::AccessList::kNamedGroup, id)) {
    matched = matched.value_or(0) | *named;
  }
  return matched.value_or(a.mode & 07);
}

std::string beyond(const char* who, unsigned now, unsigned old) {
  if ((now & ~old) == 0) {
    return "";
  }
  return fmt::format("{} gets {:o} where it had {:o}; ", who, now, old);
}

}  // namespace

struct stat lstat_of(const std::filesystem::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

FileAccess FileAccess::of_fd(int fd) {
  struct stat st {};
  ::fstat(fd, &st);
  return from_stat(st, list_of_fd(fd));
}

FileAccess FileAccess::of_path(const std::filesystem::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return from_stat(st, core::read_access_list(path));
}

std::string grants_beyond(const FileAccess& now, const FileAccess& old) {
  const unsigned old_other = old.mode & 07;
  std::string out;
  out += beyond("the owner", (now.mode >> 6) & 07, (old.mode >> 6) & 07);
  out += beyond(now.group == old.group ? "the group" : "another group", group_access(now),
                now.group == old.group ? group_access(old) : old_other);
  out += beyond("everyone", now.mode & 07, old_other);
  // Each user and group either list names, and the old owner and group
  // where the file is no longer theirs: where a list no longer names them
  // they get the owning group's bits (were they in it) or everyone's.
  std::vector<core::AccessList::Entry> named;
  if (now.owner != old.owner) {
    named.push_back({core::AccessList::kNamedUser, 0, old.owner});
  }
  if (now.group != old.group) {
    named.push_back({core::AccessList::kNamedGroup, 0, old.group});
  }
  for (const FileAccess* a : {&now, &old}) {
    if (!a->list) {
      continue;
    }
    for (const core::AccessList::Entry& e : a->list->entries) {
      const bool seen = std::any_of(named.begin(), named.end(),
                                    [&e](const auto& n) { return n.tag == e.tag && n.id == e.id; });
      if ((e.tag == core::AccessList::kNamedUser || e.tag == core::AccessList::kNamedGroup) &&
          !seen) {
        named.push_back(e);
      }
    }
  }
  for (const core::AccessList::Entry& e : named) {
    const bool user = e.tag == core::AccessList::kNamedUser;
    if (user && e.id == now.owner) {
      continue;  // the one who wrote the new file, which is theirs
    }
    const unsigned has = user ? user_gets(now, e.id, true) : member_gets(now, e.id);
    const unsigned had = user ? user_gets(old, e.id, false) : member_gets(old, e.id);
    out +=
        beyond(fmt::format("{} {}", e.tag == core::AccessList::kNamedUser ? "user" : "group", e.id)
                   .c_str(),
               has, had);
  }
  if ((now.mode & S_ISUID) != 0 && (now.owner != old.owner || (old.mode & S_ISUID) == 0)) {
    out += "set-user-ID for another owner; ";
  }
  if ((now.mode & S_ISGID) != 0 &&
      (now.group != old.group || now.owner != old.owner || (old.mode & S_ISGID) == 0)) {
    out += "set-group-ID for another group or owner; ";
  }
  return out;
}

bool set_access_list(const std::filesystem::path& path, const core::AccessList& list) {
  const std::string value = list.bytes();
  return ::setxattr(path.c_str(), core::kAccessListAttribute, value.data(), value.size(), 0) == 0;
}

core::NewFileCalls WatchedFileCalls::calls() {
  const core::NewFileCalls real = core::NewFileCalls::system();
  const auto note = [this](const char* call, int fd) {
    steps.push_back({call, FileAccess::of_fd(fd)});
  };
  return {
      .open =
          [real, note](int dir, const char* name, int flags, mode_t mode) {
            const int fd = real.open(dir, name, flags, mode);
            if (fd >= 0) {
              note("open", fd);
            }
            return fd;
          },
      .fchown =
          [this, real, note](int fd, uid_t owner, gid_t group) {
            if (refuse_chown) {
              errno = EPERM;
              return -1;
            }
            const int rc = real.fchown(fd, owner, group);
            note("fchown", fd);
            return rc;
          },
      .set_access_list =
          [this, real, note](int fd, const std::string& value) {
            if (refuse_access_list) {
              errno = EOPNOTSUPP;
              return -1;
            }
            const int rc = real.set_access_list(fd, value);
            note("set access list", fd);
            return rc;
          },
      .remove_access_list =
          [this, real, note](int fd) {
            if (refuse_remove_access_list) {
              errno = EPERM;
              return -1;
            }
            const int rc = real.remove_access_list(fd);
            note("remove access list", fd);
            return rc;
          },
      .fchmod =
          [real, note](int fd, mode_t mode) {
            const int rc = real.fchmod(fd, mode);
            note("fchmod", fd);
            return rc;
          },
      .at_step = {},
  };
}

void expect_as_plain_user(const std::filesystem::path& folder,
                          const std::function<std::string()>& writes) {
  EXPECT_EXIT(
      {
        if (!become_plain_user(kPlainUser, folder)) {
          std::fprintf(stderr, "no plain user");
          std::_Exit(2);
        }
        const std::string failed = writes();
        std::fprintf(stderr, "%s", failed.empty() ? "as expected" : failed.c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "^as expected$");
}

std::string outcome_otherwise(const std::string& name, const core::CoreResult<void>& done,
                              bool through, const std::string& named) {
  if (through ? done.has_value()
              : !done && done.error().display().find(named) != std::string::npos) {
    return "";
  }
  return fmt::format("{}: {}; ", name, done ? "written" : done.error().display());
}

std::string WatchedFileCalls::first_step_beyond(const FileAccess& old) const {
  for (const Step& s : steps) {
    if (std::string wider = grants_beyond(s.after, old); !wider.empty()) {
      return fmt::format("after {}: {}", s.call, wider);
    }
  }
  return "";
}

// ---- replacements of many files ----------------------------------------------

namespace {

using List = core::AccessList;

/// A list of the owner's, the owning group's and everyone's bits of `mode`,
/// with the named `extra` entries and a mask of `mask`.
List list_of(mode_t mode, std::vector<List::Entry> extra, std::uint16_t mask) {
  // The system takes named entries only in the order of their ids.
  std::sort(extra.begin(), extra.end(),
            [](const List::Entry& a, const List::Entry& b) { return a.id < b.id; });
  List l;
  l.entries.push_back({List::kOwner, static_cast<std::uint16_t>((mode >> 6) & 07)});
  for (const List::Entry& e : extra) {
    if (e.tag == List::kNamedUser) {
      l.entries.push_back(e);
    }
  }
  l.entries.push_back({List::kOwningGroup, static_cast<std::uint16_t>((mode >> 3) & 07)});
  for (const List::Entry& e : extra) {
    if (e.tag == List::kNamedGroup) {
      l.entries.push_back(e);
    }
  }
  l.entries.push_back({List::kMask, mask});
  l.entries.push_back({List::kOther, static_cast<std::uint16_t>(mode & 07)});
  return l;
}

struct ReplacementCase {
  const char* name;
  mode_t umask;
  mode_t mode;               ///< the replaced file's bits (the group's when it has a list)
  bool other_owner = false;  ///< owned by another user (needs root)
  bool other_group = false;  ///< of another group
  std::optional<List> list = std::nullopt;  ///< its access list
  bool folder_list = false;                 ///< the folder hands down a list it does not have
  bool refuse_chown = false;
  bool refuse_list = false;
  bool refuse_remove_list = false;
  // What the new file ends with.
  mode_t want_mode = 0;
  bool want_owner = true;  ///< the replaced file's owner
  bool want_group = true;  ///< the replaced file's group
  std::optional<List> want_list = std::nullopt;
};

const List::Entry kSharedUser{List::kNamedUser, 06, 12345};
/// A user a list refuses everything.
const List::Entry kRefusedUser{List::kNamedUser, 0, 4343};
/// The user a folder's list names, whom the replaced files do not.
const List::Entry kFolderUser{List::kNamedUser, 06, 999};

/// The cases, for a replaced file of another group (`other_group`) than
/// the one the user's new files get where they cannot keep it (`mine`).
std::vector<ReplacementCase> replacement_cases(gid_t other_group, gid_t mine) {
  const List shared = list_of(0600, {kSharedUser}, 06);       // shows as 0660
  const List shared_read = list_of(0640, {kSharedUser}, 06);  // group may read
  const List refusing = list_of(0644, {kRefusedUser}, 04);    // everyone may read
  // The old group, no longer the file's, named with what it had.
  const List::Entry old_group_reads{List::kNamedGroup, 04, other_group};
  const List::Entry old_group_refused{List::kNamedGroup, 0, other_group};
  return {
      {.name = "private", .umask = 022, .mode = 0600, .want_mode = 0600},
      {.name = "private, no umask", .umask = 000, .mode = 0600, .want_mode = 0600},
      {.name = "read-only", .umask = 002, .mode = 0400, .want_mode = 0400},
      {.name = "open, strict umask", .umask = 077, .mode = 0644, .want_mode = 0644},
      {.name = "group's", .umask = 022, .mode = 0640, .other_group = true, .want_mode = 0640},
      {.name = "group writes", .umask = 000, .mode = 0660, .other_group = true, .want_mode = 0660},
      {.name = "group refused",
       .umask = 022,
       .mode = 0640,
       .other_group = true,
       .refuse_chown = true,
       .want_mode = 0640,
       .want_group = false,
       .want_list = list_of(0600, {old_group_reads}, 04)},
      // The mask is everyone's, not the group entries' (all empty): with an
      // empty mask the system does not read the list, and the old group got
      // what everyone gets.
      {.name = "group refused what everyone may read, group refused",
       .umask = 022,
       .mode = 0604,
       .other_group = true,
       .refuse_chown = true,
       .want_mode = 0644,
       .want_group = false,
       .want_list = list_of(0604, {old_group_refused}, 04)},
      {.name = "group refused what everyone may read, group refused, no list possible",
       .umask = 022,
       .mode = 0604,
       .other_group = true,
       .refuse_chown = true,
       .refuse_list = true,
       .want_mode = 0600,
       .want_group = false},
      {.name = "a list that refuses the user's own group, group refused",
       .umask = 022,
       .mode = 0644,
       .other_group = true,
       .list = list_of(0644, {{List::kNamedGroup, 0, mine}}, 04),
       .refuse_chown = true,
       .want_mode = 0644,
       .want_group = false,
       .want_list = list_of(0604, {{List::kNamedGroup, 0, mine}, old_group_reads}, 04)},
      {.name = "group refused, all read",
       .umask = 022,
       .mode = 0644,
       .other_group = true,
       .refuse_chown = true,
       .want_mode = 0644,
       .want_group = false},
      {.name = "set-group-ID, group refused",
       .umask = 022,
       .mode = 02755,
       .other_group = true,
       .refuse_chown = true,
       .want_mode = 0755,
       .want_group = false},
      {.name = "shared with a user",
       .umask = 022,
       .mode = 0600,
       .list = shared,
       .want_mode = 0660,
       .want_list = shared},
      {.name = "shared, no list possible",
       .umask = 022,
       .mode = 0600,
       .list = shared,
       .refuse_list = true,
       .want_mode = 0600},
      {.name = "refuses a user what everyone may read, no list possible",
       .umask = 022,
       .mode = 0644,
       .list = refusing,
       .refuse_list = true,
       .want_mode = 0600},
      {.name = "shared, group refused",
       .umask = 022,
       .mode = 0640,
       .other_group = true,
       .list = shared_read,
       .refuse_chown = true,
       .want_mode = 0660,
       .want_group = false,
       .want_list = list_of(0600, {kSharedUser, old_group_reads}, 06)},
      // Without the list the named user falls back to everyone's bits, and
      // the mask, not their entry, says what they had.
      {.name = "a named user above the mask, no list possible",
       .umask = 022,
       .mode = 0646,
       .list = list_of(0646, {{List::kNamedUser, 06, 4343}}, 04),
       .refuse_list = true,
       .want_mode = 0644},
      {.name = "folder hands a list down",
       .umask = 022,
       .mode = 0640,
       .folder_list = true,
       .want_mode = 0640},
      {.name = "shared, no list possible, folder hands one down",
       .umask = 022,
       .mode = 0640,
       .list = shared_read,
       .folder_list = true,
       .refuse_list = true,
       .want_mode = 0640},
      {.name = "shared, folder's list can be neither replaced nor taken",
       .umask = 022,
       .mode = 0640,
       .list = shared_read,
       .folder_list = true,
       .refuse_list = true,
       .refuse_remove_list = true,
       .want_mode = 0600,
       .want_list = list_of(0600, {kFolderUser}, 0)},
      {.name = "another user's",
       .umask = 077,
       .mode = 0640,
       .other_owner = true,
       .other_group = true,
       .want_mode = 0640},
      // The old owner keeps what they had, by name.
      {.name = "another user's set-user-ID",
       .umask = 022,
       .mode = 04755,
       .other_owner = true,
       .refuse_chown = true,
       .want_mode = 0775,
       .want_owner = false,
       .want_list = list_of(0755, {{List::kNamedUser, 07, 12345}}, 07)},
  };
}

/// Makes the file a case replaces; false (and a note) when this test run
/// cannot.
bool make_replaced(const ReplacementCase& c, const std::filesystem::path& target,
                   std::optional<gid_t> group) {
  if ((c.other_owner && ::geteuid() != 0) || (c.other_group && !group)) {
    std::printf("case '%s' left out: needs root or another group\n", c.name);
    return false;
  }
  std::filesystem::create_directories(target.parent_path());
  if (c.folder_list) {
    const std::string value = list_of(0700, {kFolderUser}, 07).bytes();
    if (::setxattr(target.parent_path().c_str(), "system.posix_acl_default", value.data(),
                   value.size(), 0) != 0) {
      std::printf("case '%s' left out: no access lists here\n", c.name);
      return false;
    }
  }
  std::ofstream(target) << "old";
  ::removexattr(target.c_str(), core::kAccessListAttribute);  // the folder's
  EXPECT_EQ(::chmod(target.c_str(), c.mode), 0) << c.name;
  if (c.other_owner || c.other_group) {
    EXPECT_EQ(::chown(target.c_str(), c.other_owner ? 12345 : static_cast<uid_t>(-1),
                      c.other_group ? *group : static_cast<gid_t>(-1)),
              0)
        << c.name;
    EXPECT_EQ(::chmod(target.c_str(), c.mode), 0) << c.name;  // chown drops set-ID bits
  }
  if (c.list && !set_access_list(target, *c.list)) {
    std::printf("case '%s' left out: no access lists here\n", c.name);
    return false;
  }
  return true;
}

}  // namespace

void check_replacements(const std::filesystem::path& folder, const ReplaceThrough& replace) {
  const std::optional<gid_t> group = another_group();
  int run = 0;
  for (const ReplacementCase& c : replacement_cases(group.value_or(0), ::getegid())) {
    const std::filesystem::path target = folder / std::to_string(run + 1) / "song.vorlane";
    if (!make_replaced(c, target, group)) {
      continue;
    }
    ++run;
    const FileAccess old = FileAccess::of_path(target);
    WatchedFileCalls watch;
    watch.refuse_chown = c.refuse_chown;
    watch.refuse_access_list = c.refuse_list;
    watch.refuse_remove_access_list = c.refuse_remove_list;
    {
      const ScopedUmask mask(c.umask);
      const auto done = replace(target, watch.calls());
      ASSERT_TRUE(done) << c.name << ": " << done.error().display();
    }
    EXPECT_FALSE(watch.steps.empty()) << c.name << ": the file was made another way";
    EXPECT_EQ(watch.first_step_beyond(old), "") << c.name;
    const FileAccess now = FileAccess::of_path(target);
    EXPECT_EQ(now.mode, c.want_mode) << c.name << std::oct << ": " << now.mode;
    EXPECT_EQ(now.owner == old.owner, c.want_owner) << c.name;
    EXPECT_EQ(now.group == old.group, c.want_group) << c.name;
    EXPECT_EQ(now.list.has_value(), c.want_list.has_value()) << c.name;
    if (now.list && c.want_list) {
      EXPECT_EQ(now.list->entries, c.want_list->entries) << c.name;
    }
  }
  EXPECT_GT(run, 0);
}

// ---- who gains where the owner or group changes ----------------------------------

namespace {

/// Someone a replaced file knew, as the kernel sees them.
struct Identity {
  const char* name;
  uid_t uid;
  std::vector<gid_t> groups;  ///< the first is their own
  /// Where a list can be set, they keep what they had. The user's group's
  /// members cannot: the list cannot tell who among them was in the old
  /// group or everyone else.
  bool keeps = true;
};

constexpr unsigned kUnknownGrant = 0xFF;

/// What the kernel grants `who` on each file (a name of the folder held at
/// the descriptor) of `files` (read 4, write 2), asked in one copy of this
/// process that takes up their user and groups; `kUnknownGrant` for each
/// where it could not.
std::vector<unsigned> kernel_grants(const std::vector<std::pair<int, std::string>>& files,
                                    const Identity& who) {
  // Made before the copy, which allocates nothing.
  std::string got(files.size(), '\0');
  int ends[2];
  if (::pipe(ends) != 0) {
    return std::vector<unsigned>(files.size(), kUnknownGrant);
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    const gid_t own = who.groups.front();
    if (::setgroups(who.groups.size(), who.groups.data()) != 0 || ::setresgid(own, own, own) != 0 ||
        ::setresuid(who.uid, who.uid, who.uid) != 0) {
      std::_Exit(1);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
      const auto& [dir, name] = files[i];
      got[i] = static_cast<char>((::faccessat(dir, name.c_str(), R_OK, 0) == 0 ? 4 : 0) |
                                 (::faccessat(dir, name.c_str(), W_OK, 0) == 0 ? 2 : 0));
    }
    std::_Exit(core::write_all(ends[1], std::as_bytes(std::span(got))) ? 0 : 1);
  }
  ::close(ends[1]);
  std::size_t have = 0;
  while (have < got.size()) {
    const ssize_t n = core::read_some(ends[0], got.data() + have, got.size() - have);
    if (n <= 0) {
      break;
    }
    have += static_cast<std::size_t>(n);
  }
  ::close(ends[0]);
  int status = 0;
  const bool answered = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                        WEXITSTATUS(status) == 0 && have == got.size();
  std::vector<unsigned> out;
  for (const char g : got) {
    out.push_back(answered ? static_cast<unsigned char>(g) : kUnknownGrant);
  }
  return out;
}

/// What the kernel grants each of `identities` on each of `files`: by file,
/// then by identity.
std::vector<std::vector<unsigned>> kernel_grants(
    const std::vector<std::pair<int, std::string>>& files,
    const std::vector<Identity>& identities) {
  std::vector<std::vector<unsigned>> out(files.size());
  for (const Identity& who : identities) {
    const std::vector<unsigned> got = kernel_grants(files, who);
    for (std::size_t i = 0; i < files.size(); ++i) {
      out[i].push_back(got[i]);
    }
  }
  return out;
}

/// A group and a user the old files' lists name.
constexpr gid_t kNamedGroupId = 5000;
constexpr uid_t kNamedUserId = 4343;

/// Whom the checks below ask the kernel about: someone of the old file's
/// group, of the plain user's, of a group or a user a list names, or
/// everyone else; and the old owner, both in their own group and in the
/// plain user's, and in their own alone, since which groups they are in no
/// list can tell.
std::vector<Identity> identities_the_old_file_knew() {
  const gid_t users_group = kPlainUser;
  return {
      {.name = "its old owner, in the user's group too",
       .uid = kOtherUser,
       .groups = {kOtherUser, users_group}},
      {.name = "its old owner, in its old group alone", .uid = kOtherUser, .groups = {kOtherUser}},
      {.name = "a member of its old group", .uid = 5001, .groups = {5001, kOtherUser}},
      {.name = "a member of the user's group",
       .uid = 5002,
       .groups = {5002, users_group},
       .keeps = false},
      {.name = "a member of both groups",
       .uid = 5003,
       .groups = {5003, kOtherUser, users_group},
       .keeps = false},
      {.name = "a member of a group a list names", .uid = 5004, .groups = {5004, kNamedGroupId}},
      {.name = "a member of its old group and of a group a list names",
       .uid = 5006,
       .groups = {5006, kOtherUser, kNamedGroupId}},
      {.name = "a user a list names", .uid = kNamedUserId, .groups = {kNamedUserId}},
      {.name = "everyone else", .uid = 5005, .groups = {5005}},
  };
}

/// What the kernel grants `identities` after a file was replaced against
/// before (each by identity), in words ("" when as it should be): nobody
/// gains, and where `keeps`, the identities marked so keep all they had.
std::string kernel_changes(const std::vector<Identity>& identities,
                           const std::vector<unsigned>& before, const std::vector<unsigned>& after,
                           bool keeps) {
  std::string out;
  for (std::size_t who = 0; who < identities.size(); ++who) {
    const Identity& id = identities[who];
    if (before[who] == kUnknownGrant || after[who] == kUnknownGrant) {
      out += fmt::format("{}: not asked; ", id.name);
    } else if ((after[who] & ~before[who]) != 0) {
      out += fmt::format("{} gains: {:o} where they had {:o}; ", id.name, after[who], before[who]);
    } else if (keeps && id.keeps && after[who] != before[who]) {
      out += fmt::format("{} loses: {:o} where they had {:o}; ", id.name, after[who], before[who]);
    }
  }
  return out;
}

/// Makes the file `target` of another user's, or the plain user's, as
/// root; false where the file system holds no access list.
bool make_old_file(const std::filesystem::path& target, uid_t owner, gid_t group, mode_t mode,
                   const std::optional<List>& list) {
  std::ofstream(target) << "old";
  EXPECT_EQ(::chown(target.c_str(), owner, group), 0) << target;
  EXPECT_EQ(::chmod(target.c_str(), mode), 0) << target;
  return !list || set_access_list(target, *list);
}

struct OwnerChangeCase {
  const char* name;
  mode_t mode;
  uid_t owner = kOtherUser;  ///< the old file's owner (the user's own is kept)
  gid_t group = kOtherUser;  ///< the old file's group (the user's own is kept)
  std::optional<List> list = std::nullopt;
  bool refuse_list = false;  ///< setting a list fails, as on a file system without them
};

}  // namespace

void check_owner_and_group_changes(const std::filesystem::path& folder,
                                   const std::string& file_name, const ReplaceThrough& write,
                                   UnwritableFile unwritable) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "other users' files and identities need root";
  }
  const gid_t users_group = kPlainUser;
  const OwnerChangeCase kinds[] = {
      {.name = "its group refused what everyone may read", .mode = 0604},
      {.name = "its group refused what everyone may read, a user named",
       .mode = 0604,
       .list = list_of(0604, {{List::kNamedUser, 04, kNamedUserId}}, 04)},
      {.name = "its list refuses the user's group",
       .mode = 0666,
       .list = list_of(0644, {{List::kNamedGroup, 0, users_group}}, 04)},
      {.name = "its group may read", .mode = 0640},
      {.name = "a user named above its mask",
       .mode = 0640,
       .list = list_of(0640, {{List::kNamedUser, 06, kNamedUserId}}, 04)},
      {.name = "of the user's group", .mode = 0664, .group = users_group},
      {.name = "its owner may do less than its group", .mode = 0460, .group = users_group},
      {.name = "its owner may do what everyone may, less than its group",
       .mode = 0464,
       .group = users_group},
      // Every group entry of the new list comes out empty: with an empty
      // mask the system did not read the list, and whom it refused got
      // everyone's.
      {.name = "its group refused what everyone may read and write", .mode = 0606},
      {.name = "the user's own, its group refused what everyone may read",
       .mode = 0604,
       .owner = kPlainUser},
      {.name = "its list refuses a group what everyone may read and write",
       .mode = 0666,
       .list = list_of(0666, {{List::kNamedGroup, 0, kNamedGroupId}}, 06)},
      {.name = "of the user's group, which is refused what everyone may read",
       .mode = 0004,
       .group = users_group},
      // The old owner, in the old group, got what the entry naming that
      // group grants, not what they had.
      {.name = "everyone may read and write, a user named",
       .mode = 0606,
       .list = list_of(0606, {{List::kNamedUser, 04, kNamedUserId}}, 04)},
      {.name = "everyone may read and write, a user named above its mask",
       .mode = 0666,
       .list = list_of(0666, {{List::kNamedUser, 06, kNamedUserId}}, 04)},
  };
  std::vector<OwnerChangeCase> cases;
  for (const OwnerChangeCase& c : kinds) {
    cases.push_back(c);
    cases.push_back(c);
    cases.back().refuse_list = true;
  }
  const std::vector<Identity> identities = identities_the_old_file_knew();
  // Called "Vorlane", so that a setting can be written there too.
  const auto dir_of = [&](std::size_t i) { return folder / std::to_string(i + 1) / "Vorlane"; };
  const auto grants = [&] {
    std::vector<core::UniqueFd> dirs;
    std::vector<std::pair<int, std::string>> files;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      dirs.emplace_back(::open(dir_of(i).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      files.emplace_back(dirs.back().get(), file_name);
    }
    return kernel_grants(files, identities);
  };
  std::vector<ino_t> inodes;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const OwnerChangeCase& c = cases[i];
    // A folder of the user's own, which anyone may search.
    std::filesystem::create_directories(dir_of(i));
    ASSERT_EQ(::chown(dir_of(i).c_str(), kPlainUser, kPlainUser), 0);
    ASSERT_EQ(::chmod(dir_of(i).c_str(), 0755), 0);
    if (!make_old_file(dir_of(i) / file_name, c.owner, c.group, c.mode, c.list)) {
      GTEST_SKIP() << "no access lists here";
    }
    inodes.push_back(lstat_of(dir_of(i) / file_name).st_ino);
  }
  const std::vector<std::vector<unsigned>> before = grants();
  expect_as_plain_user(folder, [&] {
    std::string failed;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const std::filesystem::path target = dir_of(i) / file_name;
      const bool through = unwritable == UnwritableFile::kReplaced ||
                           ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
      WatchedFileCalls watch;
      watch.refuse_access_list = cases[i].refuse_list;
      const ScopedUmask mask(022);
      failed += outcome_otherwise(cases[i].name, write(target, watch.calls()), through);
    }
    return failed;
  });
  const std::vector<std::vector<unsigned>> after = grants();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const OwnerChangeCase& c = cases[i];
    const std::string label =
        fmt::format("{}{}", c.name, c.refuse_list ? ", no list possible" : "");
    const std::filesystem::path target = dir_of(i) / file_name;
    if (lstat_of(target).st_ino == inodes[i]) {
      // A file the user may not write, which this write leaves as it is.
      EXPECT_EQ(unwritable, UnwritableFile::kLeftAsItIs) << label;
      EXPECT_EQ(read_file(target), "old") << label;
    } else {
      EXPECT_EQ(lstat_of(target).st_uid, kPlainUser) << label;
      EXPECT_NE(read_file(target), "old") << label;
    }
    EXPECT_EQ(kernel_changes(identities, before[i], after[i], !c.refuse_list), "") << label;
  }
}

namespace {

/// Whether the kernel took `who` for everyone else on a file that grants
/// as `a` does: not its owner, nor named, nor in a group it names.
bool taken_for_everyone(const FileAccess& a, const Identity& who) {
  const auto in = [&who](gid_t g) {
    return std::find(who.groups.begin(), who.groups.end(), g) != who.groups.end();
  };
  if (who.uid == a.owner || in(a.group)) {
    return false;
  }
  const core::AccessList* list = obeyed_list(a);
  return list == nullptr ||
         std::none_of(list->entries.begin(), list->entries.end(), [&](const List::Entry& e) {
           return (e.tag == List::kNamedUser && e.id == who.uid) ||
                  (e.tag == List::kNamedGroup && in(e.id));
         });
}

}  // namespace

void check_every_owner_and_group_change(const std::filesystem::path& folder,
                                        const ReplaceThrough& write) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "other users' files and identities need root";
  }
  const gid_t users_group = kPlainUser;
  struct Owners {
    uid_t owner;
    gid_t group;
  };
  const Owners owners[] = {{kOtherUser, kOtherUser},    {kOtherUser, users_group},
                           {kOtherUser, kNamedGroupId}, {kPlainUser, kOtherUser},
                           {kPlainUser, kNamedGroupId}, {kPlainUser, users_group}};
  // Named entries, and the mask where it is not the most they and the
  // owning group may do (as a list tool makes it).
  struct Named {
    std::vector<List::Entry> entries;
    std::optional<std::uint16_t> mask = std::nullopt;
  };
  const Named lists[] = {
      {{{List::kNamedUser, 0, kNamedUserId}}},
      {{{List::kNamedUser, 06, kNamedUserId}}},
      {{{List::kNamedUser, 06, kNamedUserId}}, 04},
      {{{List::kNamedGroup, 0, kNamedGroupId}}},
      {{{List::kNamedGroup, 06, kNamedGroupId}}},
      {{{List::kNamedUser, 04, kNamedUserId}, {List::kNamedGroup, 0, users_group}}},
      {{{List::kNamedUser, 0, kNamedUserId}, {List::kNamedGroup, 04, kOtherUser}}},
  };
  struct SweepCase {
    std::string name;
    Owners owners;
    mode_t mode;
    std::optional<List> list;
    bool refuse_list;
  };
  std::vector<SweepCase> cases;
  const std::uint16_t bits[] = {0, 04, 06};
  for (const Owners& o : owners) {
    for (const std::uint16_t u : bits) {
      for (const std::uint16_t g : bits) {
        for (const std::uint16_t everyone : bits) {
          const auto mode = static_cast<mode_t>((u << 6) | (g << 3) | everyone);
          for (std::size_t k = 0; k <= std::size(lists); ++k) {
            std::optional<List> list;
            if (k > 0) {
              const Named& n = lists[k - 1];
              std::uint16_t all = g;
              for (const List::Entry& e : n.entries) {
                all |= e.perm;
              }
              list = list_of(mode, n.entries, n.mask.value_or(all));
            }
            for (const bool refuse : {false, true}) {
              cases.push_back({fmt::format("{}:{} {:04o}, list {}{}", o.owner, o.group, mode, k,
                                           refuse ? ", no list possible" : ""),
                               o, mode, list, refuse});
            }
          }
        }
      }
    }
  }
  // One folder of the user's, which anyone may search, holds them all.
  std::filesystem::create_directories(folder);
  ASSERT_EQ(::chown(folder.c_str(), kPlainUser, kPlainUser), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  const auto name_of = [](std::size_t i) { return fmt::format("{}.wav", i); };
  std::vector<FileAccess> old;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const SweepCase& c = cases[i];
    if (!make_old_file(folder / name_of(i), c.owners.owner, c.owners.group, c.mode, c.list)) {
      GTEST_SKIP() << "no access lists here";
    }
    old.push_back(FileAccess::of_path(folder / name_of(i)));
  }
  const core::UniqueFd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::vector<std::pair<int, std::string>> files;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    files.emplace_back(dir.get(), name_of(i));
  }
  const std::vector<Identity> identities = identities_the_old_file_knew();
  const std::vector<std::vector<unsigned>> before = kernel_grants(files, identities);
  expect_as_plain_user(folder, [&] {
    std::string failed;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      WatchedFileCalls watch;
      watch.refuse_access_list = cases[i].refuse_list;
      const ScopedUmask mask(022);
      failed += outcome_otherwise(cases[i].name, write(folder / name_of(i), watch.calls()), true);
    }
    return failed;
  });
  const std::vector<std::vector<unsigned>> after = kernel_grants(files, identities);
  int failures = 0;
  for (std::size_t i = 0; i < cases.size() && failures < 20; ++i) {
    const SweepCase& c = cases[i];
    // Where the group changes, the user's group's members whom the old file
    // took for everyone else get no more than the least anyone got: the
    // list cannot tell them from the old group's.
    std::vector<Identity> judged = identities;
    for (Identity& who : judged) {
      const bool in_users_group =
          std::find(who.groups.begin(), who.groups.end(), users_group) != who.groups.end();
      const bool unknowable =
          c.owners.group != users_group && in_users_group && taken_for_everyone(old[i], who);
      who.keeps = !c.refuse_list && !unknowable;
    }
    const std::string changes = kernel_changes(judged, before[i], after[i], true);
    EXPECT_EQ(changes, "") << c.name;
    failures += changes.empty() ? 0 : 1;
  }
}

// ---- other users' links and names ---------------------------------------------

namespace {

struct PlantedLinkCase {
  const char* name;
  bool planted_by_other = true;  ///< the link is another user's, not the user's
  bool folder_of_other = false;  ///< the folder anyone may write is that user's
  bool victim_of_other = false;  ///< the file linked to is that user's, 0666
  bool chained = false;          ///< reached through a link of the user's first
  bool sticky = false;           ///< the folder anyone may write is sticky (as /tmp)
  bool written_through = false;
};

}  // namespace

void check_planted_links(const std::filesystem::path& folder, const std::string& file_name,
                         const WriteOver& write) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "another user's links need root";
  }
  const PlantedLinkCase cases[] = {
      {.name = "another user's, to the user's private file"},
      {.name = "another user's, to their own open file", .victim_of_other = true},
      {.name = "another user's, after the user's own link", .chained = true},
      // The kernel refuses to follow the planted link here (where it
      // protects links): the user's own link must not be taken instead.
      {.name = "another user's, after the user's own link, in a sticky folder",
       .chained = true,
       .sticky = true},
      {.name = "the user's own", .planted_by_other = false, .written_through = true},
      {.name = "the folder owner's, to the user's private file", .folder_of_other = true},
      {.name = "the folder owner's, to their own file",
       .folder_of_other = true,
       .victim_of_other = true,
       .written_through = true},
  };
  const uid_t user = ::geteuid();
  int n = 0;
  for (const PlantedLinkCase& c : cases) {
    const std::filesystem::path base = folder / std::to_string(++n);
    // Named as the settings folder is, so that a setting can be written at
    // the name too.
    const std::filesystem::path open_folder = base / (c.chained ? "shared" : "Vorlane");
    const std::filesystem::path victim = base / "private" / "thesis.txt";
    std::filesystem::create_directories(open_folder);
    std::filesystem::create_directories(victim.parent_path());
    ASSERT_EQ(::chmod(open_folder.c_str(), c.sticky ? 01777 : 0777), 0) << c.name;
    if (c.folder_of_other) {
      ASSERT_EQ(::chown(open_folder.c_str(), kOtherUser, kOtherUser), 0) << c.name;
    }
    std::ofstream(victim) << "old";
    ASSERT_EQ(::chmod(victim.c_str(), c.victim_of_other ? 0666 : 0600), 0) << c.name;
    if (c.victim_of_other) {
      ASSERT_EQ(::chown(victim.c_str(), kOtherUser, kOtherUser), 0) << c.name;
      ASSERT_EQ(::chmod(victim.c_str(), 0666), 0) << c.name;
    }
    const std::filesystem::path link = open_folder / file_name;
    std::filesystem::create_symlink(victim, link);
    if (c.planted_by_other) {
      ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherUser), 0) << c.name;
    }
    std::filesystem::path target = link;
    if (c.chained) {
      target = base / "Vorlane" / file_name;
      std::filesystem::create_directories(target.parent_path());
      std::filesystem::create_symlink(std::filesystem::path("..") / "shared" / file_name, target);
    }
    const struct stat victim_before = lstat_of(victim);
    {
      const ScopedUmask mask(022);
      const auto done = write(target);
      ASSERT_TRUE(done) << c.name << ": " << done.error().display();
    }
    const struct stat victim_after = lstat_of(victim);
    const struct stat at_link = lstat_of(link);
    if (c.chained) {
      EXPECT_TRUE(S_ISLNK(lstat_of(target).st_mode)) << c.name << ": the user's own link stays";
    }
    if (c.written_through) {
      EXPECT_TRUE(S_ISLNK(at_link.st_mode)) << c.name;
      EXPECT_NE(read_file(victim), "old") << c.name;
      EXPECT_EQ(victim_after.st_mode, victim_before.st_mode) << c.name;
    } else {
      EXPECT_EQ(read_file(victim), "old") << c.name << ": the file the link named was written";
      EXPECT_EQ(victim_after.st_ino, victim_before.st_ino) << c.name;
      EXPECT_EQ(victim_after.st_mode, victim_before.st_mode) << c.name;
      EXPECT_EQ(victim_after.st_uid, victim_before.st_uid) << c.name;
      EXPECT_TRUE(S_ISREG(at_link.st_mode)) << c.name << ": the planted link stays";
      EXPECT_EQ(at_link.st_uid, user) << c.name;
      EXPECT_EQ(at_link.st_mode & 07777, 0644u) << c.name << std::oct << ": " << at_link.st_mode;
      EXPECT_NE(read_file(link), "old") << c.name;
    }
    for (const char* sub : {"Vorlane", "shared", "private"}) {
      EXPECT_EQ(count_files(base / sub, ".tmp"), 0u) << c.name << " " << sub;
    }
  }
}

namespace {

struct SwappedNameCase {
  const char* name;
  bool users_link = false;  ///< the user's own is a link to a file of theirs
  /// When the name is exchanged: just after it was looked at, or as soon as
  /// its entry was opened, before anything of it was read.
  core::ReplaceStep step = core::ReplaceStep::kLookedAt;
  /// The name holds the other user's link first, and the user's own comes
  /// in with the exchange.
  bool planted_first = false;
};

}  // namespace

void check_swapped_names(const std::filesystem::path& folder, const std::string& file_name,
                         const ReplaceThrough& write) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "another user's links need root";
  }
  const SwappedNameCase cases[] = {
      {.name = "the user's own file"},
      {.name = "the user's own link to a file of theirs", .users_link = true},
      // Read by name after the open, the entry's owner would be the user's
      // link's and its text the planted link's.
      {.name = "another user's link, exchanged for the user's own once opened",
       .users_link = true,
       .step = core::ReplaceStep::kEntryOpened,
       .planted_first = true},
  };
  int n = 0;
  for (const SwappedNameCase& c : cases) {
    const std::filesystem::path base = folder / std::to_string(++n);
    const std::filesystem::path open_folder = base / "Vorlane";
    const std::filesystem::path victim = base / "private" / "thesis.txt";
    const std::filesystem::path mine = base / "mine" / file_name;
    for (const auto& dir : {open_folder, victim.parent_path(), mine.parent_path()}) {
      std::filesystem::create_directories(dir);
    }
    ASSERT_EQ(::chmod(open_folder.c_str(), 0777), 0) << c.name;
    std::ofstream(victim) << "old";
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0) << c.name;
    // The user's own name and the other user's link, which they exchange.
    const std::filesystem::path name = open_folder / file_name;
    const std::filesystem::path other_name = open_folder / "planted";
    const std::filesystem::path users = c.planted_first ? other_name : name;
    const std::filesystem::path planted = c.planted_first ? name : other_name;
    std::ofstream(c.users_link ? mine : users) << "mine";
    ASSERT_EQ(::chmod((c.users_link ? mine : users).c_str(), 0600), 0) << c.name;
    if (c.users_link) {
      std::filesystem::create_symlink(mine, users);
    }
    std::filesystem::create_symlink(victim, planted);
    ASSERT_EQ(::lchown(planted.c_str(), kOtherUser, kOtherUser), 0) << c.name;
    const struct stat victim_before = lstat_of(victim);

    WatchedFileCalls watch;
    core::NewFileCalls calls = watch.calls();
    bool swapped = false;
    calls.at_step = [&](core::ReplaceStep step, const std::filesystem::path& looked) {
      if (!swapped && step == c.step && looked.filename() == file_name) {
        swapped = true;
        EXPECT_EQ(
            ::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, other_name.c_str(), RENAME_EXCHANGE), 0)
            << c.name << ": " << std::strerror(errno);
      }
    };
    {
      const ScopedUmask mask(022);
      const auto done = write(name, calls);
      ASSERT_TRUE(done) << c.name << ": " << done.error().display();
    }
    EXPECT_TRUE(swapped) << c.name << ": the name was never looked at";
    const struct stat victim_after = lstat_of(victim);
    EXPECT_TRUE(read_file(victim) == "old")
        << c.name << ": the file the swapped link named was written";
    EXPECT_EQ(victim_after.st_ino, victim_before.st_ino) << c.name;
    EXPECT_EQ(victim_after.st_mode, victim_before.st_mode) << c.name;
    // The write went where the name led when it was looked at, and took
    // after the file it found there; a link another user made led nowhere,
    // and the name holds a new file of the user's.
    const std::filesystem::path written = c.planted_first || !c.users_link ? name : mine;
    const struct stat at_written = lstat_of(written);
    EXPECT_TRUE(S_ISREG(at_written.st_mode)) << c.name;
    EXPECT_EQ(at_written.st_mode & 07777, c.planted_first ? 0644u : 0600u)
        << c.name << std::oct << ": " << at_written.st_mode;
    EXPECT_TRUE(read_file(written) != "mine") << c.name << ": not written";
    if (c.planted_first) {
      EXPECT_EQ(read_file(mine), "mine") << c.name;
    }
    for (const char* sub : {"Vorlane", "private", "mine"}) {
      EXPECT_EQ(count_files(base / sub, ".tmp"), 0u) << c.name << " " << sub;
    }
  }
}

// ---- sticky folders ------------------------------------------------------------

namespace {

struct StickyCase {
  const char* name;
  bool link = false;  ///< their link to a file of theirs, else their file itself
};

}  // namespace

void check_refused_in_sticky_folder(const std::filesystem::path& folder,
                                    const std::string& file_name, const WriteOver& write,
                                    const std::string& held_name) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "another user's link needs root";
  }
  const std::string held = held_name.empty() ? file_name : held_name;
  const StickyCase cases[] = {
      {.name = "their link", .link = true},
      {.name = "their file"},
  };
  for (const StickyCase& c : cases) {
    if (c.link && held != file_name) {
      continue;  // a link at another name than the target's is in the way, sticky or not
    }
    const std::filesystem::path sticky = folder / (c.link ? "link" : "file");
    std::filesystem::create_directories(sticky);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    // Their own file, which the user could write: followed, it would take
    // the user's write.
    const std::filesystem::path theirs = sticky / (c.link ? "theirs.txt" : held);
    std::ofstream(theirs) << "old";
    ASSERT_EQ(::chown(theirs.c_str(), kOtherUser, kOtherUser), 0) << c.name;
    ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0) << c.name;
    const std::filesystem::path at_name = sticky / held;
    if (c.link) {
      std::filesystem::create_symlink("theirs.txt", at_name);
      ASSERT_EQ(::lchown(at_name.c_str(), kOtherUser, kOtherUser), 0) << c.name;
    }
    const std::string named = fmt::format(
        "I/O error: another user's file holds the name {} in the folder {}: Operation not "
        "permitted (os error 1)",
        held, std::filesystem::canonical(sticky).string());
    EXPECT_EXIT(
        {
          if (!become_plain_user(4242, sticky)) {
            std::fprintf(stderr, "no plain user");
            std::_Exit(2);
          }
          const auto done = write(file_name);
          if (done) {
            std::fprintf(stderr, "written");
          } else {
            std::fprintf(
                stderr, "%s",
                done.error().display() == named ? "named" : done.error().display().c_str());
          }
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^named$")
        << c.name;
    EXPECT_EQ(read_file(theirs), "old") << c.name;
    EXPECT_EQ(std::filesystem::is_symlink(at_name), c.link) << c.name;
    EXPECT_EQ(count_files(sticky, ".tmp"), theirs.extension() == ".tmp" ? 1u : 0u) << c.name;
    if (held != file_name) {
      EXPECT_FALSE(std::filesystem::exists(sticky / file_name)) << c.name;
    }
  }
}

// ---- without /proc -------------------------------------------------------------

bool leave_proc() {
  if (::access("/proc/self/fd", F_OK) != 0) {
    return true;
  }
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::umount2("/proc", MNT_DETACH) == 0 && ::access("/proc/self/fd", F_OK) != 0;
}

bool can_leave_proc() {
  const pid_t child = ::fork();
  if (child == 0) {
    std::_Exit(leave_proc() ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

namespace {

struct WithoutProcCase {
  const char* name;
  bool existing = false;  ///< a file holds the name ("old")
  mode_t mode = 0640;
  bool shared = false;      ///< its access list names another user
  bool plain_user = false;  ///< written by its owner, a plain user who may not read it
  /// Its owner may neither read nor write it: whom its list names cannot be
  /// known, and the new file may grant less than it did.
  bool list_unknown = false;
  /// Another user's file, shared with a user, takes the name once it was
  /// looked at: the write fails, and their file is left as it is.
  bool swapped_in = false;
  /// Another process holds a read lease on the file: opening it for
  /// writing, the last way left to read its list, fails for now (it tells
  /// nothing of the list), so the write fails, naming the folder, and the
  /// file keeps its list.
  bool leased = false;
};

/// A read lease this process holds on a file, while it lives; the signal
/// that tells of a break is ignored meanwhile, which would end the process.
class ReadLease {
 public:
  explicit ReadLease(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)),
        old_action_(::signal(SIGIO, SIG_IGN)),
        held_(fd_.get() >= 0 && ::fcntl(fd_.get(), F_SETLEASE, F_RDLCK) == 0) {}
  ~ReadLease() {
    if (held_) {
      ::fcntl(fd_.get(), F_SETLEASE, F_UNLCK);
    }
    ::signal(SIGIO, old_action_);
  }
  ReadLease(const ReadLease&) = delete;
  ReadLease& operator=(const ReadLease&) = delete;
  bool held() const { return held_; }

 private:
  core::UniqueFd fd_;
  sighandler_t old_action_;
  bool held_;
};

}  // namespace

void check_without_proc(const std::filesystem::path& folder, const std::string& file_name,
                        const ReplaceThrough& write) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "a mount namespace of its own needs root";
  }
  if (!can_leave_proc()) {
    GTEST_SKIP() << "no mount namespace here";
  }
  const WithoutProcCase cases[] = {
      {.name = "nothing there"},
      {.name = "a plain file", .existing = true},
      {.name = "a file shared with a user", .existing = true, .shared = true},
      {.name = "the user's write-only file whose list refuses a user what everyone may read",
       .existing = true,
       .mode = 0204,
       .shared = true,
       .plain_user = true},
      {.name = "the user's file they may neither read nor write, whose list refuses a user what "
               "everyone may read",
       .existing = true,
       .mode = 0004,
       .shared = true,
       .plain_user = true,
       .list_unknown = true},
      {.name = "another user's file, shared with a user, put at the name after the look",
       .existing = true,
       .plain_user = true,
       .swapped_in = true},
      {.name = "the user's write-only file whose list refuses a user what everyone may read, "
               "under another's read lease",
       .existing = true,
       .mode = 0204,
       .shared = true,
       .plain_user = true,
       .leased = true},
  };
  // Made, and looked at, while /proc is there.
  std::vector<std::optional<FileAccess>> before;
  std::vector<ino_t> inodes;
  int n = 0;
  for (const WithoutProcCase& c : cases) {
    const std::filesystem::path target = folder / std::to_string(++n) / "Vorlane" / file_name;
    std::filesystem::create_directories(target.parent_path());
    before.emplace_back();
    inodes.push_back(0);
    if (!c.existing) {
      continue;
    }
    std::ofstream(target) << "old";
    ASSERT_EQ(::chmod(target.c_str(), c.mode), 0) << c.name;
    // The plain user's list refuses a user what everyone may read: a file
    // made without it grants them that.
    const List list = c.plain_user ? list_of(c.mode, {kRefusedUser}, c.mode & 07)
                                   : list_of(c.mode, {kSharedUser}, 06);
    if (c.shared && !set_access_list(target, list)) {
      GTEST_SKIP() << "no access lists here";
    }
    if (c.plain_user) {
      ASSERT_EQ(::chown(target.parent_path().c_str(), kPlainUser, kPlainUser), 0);
      ASSERT_EQ(::chown(target.c_str(), kPlainUser, kPlainUser), 0);
    }
    if (c.swapped_in) {
      // Theirs, which the user may read and write, beside it.
      const std::filesystem::path theirs = target.parent_path() / "theirs";
      std::ofstream(theirs) << "theirs";
      ASSERT_EQ(::chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
      ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
      if (!set_access_list(theirs, list_of(0666, {kSharedUser}, 06))) {
        GTEST_SKIP() << "no access lists here";
      }
    }
    before.back() = FileAccess::of_path(target);
    inodes.back() = lstat_of(target).st_ino;
  }
  std::optional<ReadLease> lease;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].leased) {
      lease.emplace(folder / std::to_string(i + 1) / "Vorlane" / file_name);
      if (!lease->held()) {
        GTEST_SKIP() << "no leases here";
      }
    }
  }
  EXPECT_EXIT(
      {
        if (!leave_proc()) {
          std::fprintf(stderr, "/proc is still there");
          std::_Exit(2);
        }
        std::string failed;
        n = 0;
        for (const WithoutProcCase& c : cases) {
          const std::filesystem::path dir = folder / std::to_string(++n) / "Vorlane";
          const std::filesystem::path target = dir / file_name;
          if (c.plain_user && !become_plain_user(kPlainUser, dir)) {
            failed += "no plain user; ";
            break;
          }
          core::NewFileCalls calls = core::NewFileCalls::system();
          if (c.swapped_in) {
            calls.at_step = [&](core::ReplaceStep step, const std::filesystem::path& looked) {
              if (step == core::ReplaceStep::kLookedAt && looked.filename() == file_name) {
                ::rename((dir / "theirs").c_str(), target.c_str());
              }
            };
          }
          const mode_t mask = ::umask(022);
          const auto done = write(target, calls);
          ::umask(mask);
          if (c.swapped_in) {
            const std::string named =
                fmt::format("another file took the name {} in the folder {} while it was looked at",
                            file_name, dir.string());
            if (done || done.error().display().find(named) == std::string::npos) {
              failed += fmt::format("{}: {}; ", c.name, done ? "written" : done.error().display());
            }
            if (read_file(target) != "theirs" || count_files(dir, ".tmp") != 0) {
              failed += fmt::format("{}: their file was replaced; ", c.name);
            }
            continue;
          }
          if (c.leased) {
            const std::string named = fmt::format("could not look into the folder {}: {}",
                                                  dir.string(), std::strerror(EAGAIN));
            if (done || done.error().display().find(named) == std::string::npos) {
              failed += fmt::format("{}: {}; ", c.name, done ? "written" : done.error().display());
            }
            // Theirs, which they may not read: its entry and its list tell.
            const auto at = static_cast<std::size_t>(n - 1);
            const FileAccess now = FileAccess::of_path(target);
            if (lstat_of(target).st_ino != inodes[at] || now.mode != before[at]->mode ||
                !now.list || now.list->entries != before[at]->list->entries ||
                count_files(dir, ".tmp") != 0) {
              failed += fmt::format("{}: the file was not left as it was; ", c.name);
            }
            continue;
          }
          if (!done && c.list_unknown &&
              lstat_of(target).st_ino == inodes[static_cast<std::size_t>(n - 1)]) {
            continue;  // a setting the user may not write is left as it is
          }
          if (!done) {
            failed += fmt::format("{}: {}; ", c.name, done.error().display());
            continue;
          }
          struct stat st {};
          if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
              read_file(target) == "old") {
            failed += fmt::format("{}: not written; ", c.name);
          }
          if (const auto& old = before[static_cast<std::size_t>(n - 1)]) {
            const FileAccess now = FileAccess::of_path(target);
            if (const std::string more = grants_beyond(now, *old); !more.empty()) {
              failed += fmt::format("{}: grants more to {}; ", c.name, more);
            }
            // Where the replaced file's list can be read, its users keep
            // their access too.
            if (const std::string less = grants_beyond(*old, now);
                !c.list_unknown && !less.empty()) {
              failed += fmt::format("{}: grants less to {}; ", c.name, less);
            }
          }
          if (count_files(dir, ".tmp") != 0) {
            failed += fmt::format("{}: a temporary file was left; ", c.name);
          }
        }
        std::fprintf(stderr, "%s", failed.empty() ? "kept" : failed.c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "^kept$");
}

// ---- out of descriptors -----------------------------------------------------------

namespace {

/// The descriptors this process has open, by number: asked of each number
/// below the limit, which works without /proc too.
std::vector<int> open_descriptors() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  const int highest = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 16));
  std::vector<int> fds;
  for (int fd = 0; fd < highest; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0) {
      fds.push_back(fd);
    }
  }
  return fds;
}

/// While it lives, this process may open exactly `spare` more descriptors:
/// every free number below the highest open one is taken, and the limit is
/// set just above that.
class SpareDescriptors {
 public:
  explicit SpareDescriptors(int spare) {
    ::getrlimit(RLIMIT_NOFILE, &old_);
    const std::vector<int> open = open_descriptors();
    const int highest = open.empty() ? 2 : *std::max_element(open.begin(), open.end());
    for (int fd = 0; fd <= highest; ++fd) {
      if (::fcntl(fd, F_GETFD) < 0 && ::dup2(STDERR_FILENO, fd) == fd) {
        taken_.push_back(fd);
      }
    }
    rlimit low = old_;
    low.rlim_cur = static_cast<rlim_t>(highest + 1 + spare);
    ::setrlimit(RLIMIT_NOFILE, &low);
  }
  ~SpareDescriptors() {
    ::setrlimit(RLIMIT_NOFILE, &old_);
    for (const int fd : taken_) {
      ::close(fd);
    }
  }
  SpareDescriptors(const SpareDescriptors&) = delete;
  SpareDescriptors& operator=(const SpareDescriptors&) = delete;

 private:
  rlimit old_{};
  std::vector<int> taken_;
};

constexpr int kMostSpareDescriptors = 4;

/// The user's links on the way to "kept": one, or a chain of three.
struct DescriptorLayout {
  const char* name;
  int links;
  bool without_proc = false;
};

/// The writes of `check_descriptor_limits` for `layout`, each in its own
/// folder below `base`, run in this process: failures in words ("" when
/// none).
std::string short_of_descriptors(const std::filesystem::path& base, const DescriptorLayout& layout,
                                 const std::string& file_name, const ReplaceThrough& write) {
  std::string failed;
  // Looks 1 to links + 1: the last is the file's.
  for (int look = 1; look <= layout.links + 1; ++look) {
    for (int spare = 0; spare <= kMostSpareDescriptors; ++spare) {
      const std::filesystem::path root = base / fmt::format("{}-{}", look, spare);
      // The folders the looks go into, as the user reads them.
      std::vector<std::filesystem::path> folders{root / "Vorlane"};
      for (int l = 1; l < layout.links; ++l) {
        folders.push_back(folders.back() / ".." / fmt::format("l{}", l));
      }
      folders.push_back(folders.back() / ".." / "kept");
      const std::filesystem::path link = root / "Vorlane" / file_name;
      const std::filesystem::path kept = root / "kept" / file_name;
      const std::string label =
          fmt::format("{}, short from look {} with {} to spare", layout.name, look, spare);
      // Short of descriptors from the moment the chosen name was looked at
      // until the next step.
      std::optional<SpareDescriptors> short_of;
      int looks = 0;
      core::NewFileCalls calls = core::NewFileCalls::system();
      calls.at_step = [&](core::ReplaceStep step, const std::filesystem::path&) {
        if (short_of) {
          short_of.reset();
        } else if (step == core::ReplaceStep::kLookedAt && ++looks == look) {
          short_of.emplace(spare);
        }
      };
      const mode_t before = lstat_of(kept).st_mode;
      const core::CoreResult<void> done = write(link, calls);
      short_of.reset();
      const bool written = read_file(kept) != "old";
      const bool named =
          !done && std::any_of(folders.begin(), folders.end(), [&](const auto& folder) {
            return done.error().display().find(
                       fmt::format("the folder {}: Too many open files (os error {})",
                                   folder.string(), EMFILE)) != std::string::npos;
          });
      if (!std::filesystem::is_symlink(link)) {
        failed += fmt::format("{}: the link was replaced; ", label);
      } else if (done.has_value() != written) {
        failed += fmt::format("{}: {}; ", label,
                              done ? "success without a write" : "a failed write changed it");
      } else if (!done && !named) {
        failed += fmt::format("{}: {}; ", label, done.error().display());
      } else if (written && lstat_of(kept).st_mode != before) {
        failed += fmt::format("{}: written with mode {:o} where it had {:o}; ", label,
                              lstat_of(kept).st_mode & 07777, before & 07777);
      }
      for (const auto& folder : folders) {
        if (count_files(folder, ".tmp") != 0) {
          failed += fmt::format("{}: a temporary file was left; ", label);
        }
      }
      if (spare == kMostSpareDescriptors && !written) {
        failed += fmt::format("{}: nothing was written; ", label);
      }
    }
  }
  return failed;
}

}  // namespace

void check_descriptor_limits(const std::filesystem::path& folder, const std::string& file_name,
                             const ReplaceThrough& write) {
  std::vector<DescriptorLayout> layouts = {{"one link", 1}, {"a chain of three", 3}};
  if (::geteuid() == 0 && can_leave_proc()) {
    layouts.push_back({"a chain of three without /proc", 3, true});
  }
  for (const DescriptorLayout& layout : layouts) {
    const std::filesystem::path base = folder / layout.name;
    for (int look = 1; look <= layout.links + 1; ++look) {
      for (int spare = 0; spare <= kMostSpareDescriptors; ++spare) {
        const std::filesystem::path root = base / fmt::format("{}-{}", look, spare);
        std::vector<std::string> subs{"Vorlane"};
        for (int l = 1; l < layout.links; ++l) {
          subs.push_back(fmt::format("l{}", l));
        }
        subs.push_back("kept");
        for (std::size_t i = 0; i < subs.size(); ++i) {
          std::filesystem::create_directories(root / subs[i]);
          if (i + 1 < subs.size()) {
            std::filesystem::create_symlink(std::filesystem::path("..") / subs[i + 1] / file_name,
                                            root / subs[i] / file_name);
          }
        }
        // Shared with the group: narrowed for want of a descriptor, it
        // would be 0600.
        std::ofstream(root / "kept" / file_name) << "old";
        ASSERT_EQ(::chmod((root / "kept" / file_name).c_str(), 0664), 0);
      }
    }
    // In a copy of this process, whose other threads (which might need a
    // descriptor meanwhile) are not copied.
    EXPECT_EXIT(
        {
          if (layout.without_proc && !leave_proc()) {
            std::fprintf(stderr, "/proc is still there");
            std::_Exit(2);
          }
          const std::string failed = short_of_descriptors(base, layout, file_name, write);
          std::fprintf(stderr, "%s", failed.empty() ? "kept" : failed.c_str());
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^kept$")
        << layout.name;
  }
}

// ---- a refused look on the way -----------------------------------------------------

namespace {

struct RefusedLookCase {
  const char* name;
  /// The link the user's own link leads to, in the folder "shared": the
  /// user's own, another user's in a folder of root's that anyone may
  /// write, or that of the owner of such a folder.
  enum class Link { kUsers, kAnotherUsers, kFolderOwners } link;
};

}  // namespace

void check_refused_looks(const std::filesystem::path& folder, const std::string& file_name,
                         const WriteOver& write) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "another user's links need root";
  }
  using Link = RefusedLookCase::Link;
  const RefusedLookCase cases[] = {
      {"the user's own chain", Link::kUsers},
      {"another user's link before the refusal", Link::kAnotherUsers},
      {"the folder owner's link before the refusal", Link::kFolderOwners},
  };
  const auto base_of = [&](std::size_t i) { return folder / std::to_string(i + 1); };
  const auto lchown_to = [](const std::filesystem::path& p, uid_t owner) {
    return ::lchown(p.c_str(), owner, owner) == 0;
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const RefusedLookCase& c = cases[i];
    const std::filesystem::path base = base_of(i);
    // Vorlane/name -> ../shared/name -> ../closed/name -> ../kept/name,
    // where the user may not search "closed".
    for (const char* sub : {"Vorlane", "shared", "closed", "kept"}) {
      std::filesystem::create_directories(base / sub);
      ASSERT_TRUE(lchown_to(base / sub, kPlainUser)) << c.name;
    }
    std::ofstream(base / "kept" / file_name) << "old";
    ASSERT_TRUE(lchown_to(base / "kept" / file_name, kPlainUser)) << c.name;
    const std::filesystem::path up = "..";
    std::filesystem::create_symlink(up / "shared" / file_name, base / "Vorlane" / file_name);
    std::filesystem::create_symlink(up / "closed" / file_name, base / "shared" / file_name);
    std::filesystem::create_symlink(up / "kept" / file_name, base / "closed" / file_name);
    for (const char* link : {"Vorlane", "shared", "closed"}) {
      ASSERT_TRUE(lchown_to(base / link / file_name, kPlainUser)) << c.name;
    }
    ASSERT_EQ(::chmod((base / "closed").c_str(), 0600), 0) << c.name;
    if (c.link != Link::kUsers) {
      ASSERT_TRUE(lchown_to(base / "shared" / file_name, kOtherUser)) << c.name;
      ASSERT_TRUE(lchown_to(base / "shared", c.link == Link::kFolderOwners ? kOtherUser : 0))
          << c.name;
      ASSERT_EQ(::chmod((base / "shared").c_str(), 0777), 0) << c.name;
    }
  }
  expect_as_plain_user(folder, [&] {
    std::string failed;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const std::string named =
          fmt::format("could not look into the folder {}: Permission denied (os error 13)",
                      (base_of(i) / "Vorlane" / ".." / "shared" / ".." / "closed").string());
      failed += outcome_otherwise(cases[i].name, write(base_of(i) / "Vorlane" / file_name),
                                  cases[i].link == Link::kAnotherUsers, named);
    }
    return failed;
  });
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const RefusedLookCase& c = cases[i];
    const std::filesystem::path base = base_of(i);
    EXPECT_TRUE(std::filesystem::is_symlink(base / "Vorlane" / file_name)) << c.name;
    EXPECT_TRUE(std::filesystem::is_symlink(base / "closed" / file_name)) << c.name;
    EXPECT_EQ(read_file(base / "kept" / file_name), "old") << c.name;
    // Another user's link is replaced whatever it leads to: by a file of
    // the user's.
    const struct stat shared = lstat_of(base / "shared" / file_name);
    if (c.link == Link::kAnotherUsers) {
      EXPECT_TRUE(S_ISREG(shared.st_mode)) << c.name;
      EXPECT_EQ(shared.st_uid, kPlainUser) << c.name;
    } else {
      EXPECT_TRUE(S_ISLNK(shared.st_mode)) << c.name;
    }
    for (const char* sub : {"Vorlane", "shared", "kept"}) {
      EXPECT_EQ(count_files(base / sub, ".tmp"), 0u) << c.name << " " << sub;
    }
  }
}

}  // namespace vorlane::test
