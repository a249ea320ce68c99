#pragma once
// What a file grants whom, as another user would find it: the owner, the
// group, the mode bits and the access list. For the tests of files that
// replace others, which look at the new file after every step of its making.

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/access_list.hpp"
#include "core/file_io.hpp"

namespace vorlane::test {

/// The user whose links, files and folders the checks below plant: nobody.
inline constexpr uid_t kOtherUser = 65534;
/// The plain user the checks below write as, whose group is their own.
inline constexpr uid_t kPlainUser = 4242;

/// The entry at `path` itself, a link not followed (zero where none).
struct stat lstat_of(const std::filesystem::path& path);

struct FileAccess {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;  ///< the permission bits with set-user-ID, set-group-ID, sticky
  std::optional<core::AccessList> list;

  static FileAccess of_fd(int fd);
  /// Links followed.
  static FileAccess of_path(const std::filesystem::path& path);
};

/// Whom `now` grants more than `old` does, in words ("" when no one): its
/// owner, its group (compared with what `old` gave that group, or with what
/// it gave everyone when the group is another), each named user and group of
/// its list, everyone else; and set-ID bits on a file whose owner or group is
/// not `old`'s.
std::string grants_beyond(const FileAccess& now, const FileAccess& old);

/// Sets the access list of `path`; false when its file system holds none.
bool set_access_list(const std::filesystem::path& path, const core::AccessList& list);

/// The system's calls for making a replacing file, each noting the file as
/// it is once the call returns; and, on request, refusing as the system
/// refuses a plain user (fchown) or a file system without access lists.
struct WatchedFileCalls {
  struct Step {
    std::string call;
    FileAccess after;
  };
  std::vector<Step> steps;
  bool refuse_chown = false;               ///< fchown fails with EPERM
  bool refuse_access_list = false;         ///< setting an access list fails with EOPNOTSUPP
  bool refuse_remove_access_list = false;  ///< taking an access list away fails with EPERM

  /// Calls that note into this object, which must outlive them.
  core::NewFileCalls calls();
  /// The first step after which the file granted more than `old`, said in
  /// words ("" when none did).
  std::string first_step_beyond(const FileAccess& old) const;
};

/// Runs `writes` in a copy of this process as the plain user `kPlainUser`,
/// working from `folder`: it returns, in words, what went otherwise than
/// expected ("" when nothing did), and the test fails with that.
void expect_as_plain_user(const std::filesystem::path& folder,
                          const std::function<std::string()>& writes);

/// What the write called `name` did otherwise than expected, in words for
/// such a list ("" when as expected): go through where `through`, else fail
/// with an error whose text holds `named`.
std::string outcome_otherwise(const std::string& name, const core::CoreResult<void>& done,
                              bool through, const std::string& named = {});

/// Replaces `target` (a regular file) through `calls`, the way the code
/// under test writes a file over another.
using ReplaceThrough = std::function<core::CoreResult<void>(const std::filesystem::path& target,
                                                            const core::NewFileCalls& calls)>;

/// Runs `replace` over files of many owners, groups, modes and access lists,
/// under several umasks, some with the owner, group or list refused as the
/// system refuses a plain user: checks after each step of the new file's
/// making that it grants no one more than the file it replaces, and what it
/// ends with. Cases that need root, another group or access lists are left
/// out where the test runs without them.
void check_replacements(const std::filesystem::path& folder, const ReplaceThrough& replace);

/// What a write does with a file the user may not write.
enum class UnwritableFile {
  kReplaced,    ///< an export or a save: replaced, the folder being the user's
  kLeftAsItIs,  ///< a setting: left, as one the user made read-only
};

/// Runs `write`, as the plain user `kPlainUser` in a folder of theirs, over
/// files of `kOtherUser`'s, named `file_name`, whose group is that user's
/// (which the plain user may not keep) or the plain user's, and over the
/// plain user's own of `kOtherUser`'s group: modes and lists that refuse
/// the old group what everyone may read or write, refuse the plain user's
/// group or a named group, grant the old group or the old owner more or
/// less than others, and lists whose group entries all come out empty; each
/// once where the new file may take a list and once where it may not. Whom
/// the kernel grants reading and writing, before and after: the old owner
/// (in the plain user's group too, and not), a member of the old group, of
/// the plain user's group, of both, of a group a list names (and of the old
/// group), a user a list names and everyone else. Nobody gains, and where a
/// list can be set, all but the plain user's group's members keep what they
/// had. Needs root, for the other users; skipped otherwise.
void check_owner_and_group_changes(const std::filesystem::path& folder,
                                   const std::string& file_name, const ReplaceThrough& write,
                                   UnwritableFile unwritable = UnwritableFile::kReplaced);

/// Runs `write` as `check_owner_and_group_changes` does, over every file of
/// a sweep: of `kOtherUser` or the plain user, of either's group or a
/// named group; each of owner, group and everyone refused, reading, or
/// reading and writing; with no list or one of several that name a user or
/// a group, above or below the mask, or a list with an empty mask, which
/// the system does not read. Where the group changes, the plain user's
/// group's members whom the old file took for everyone else may lose;
/// nobody else may where a list can be set, and nobody gains. Needs root;
/// skipped otherwise.
void check_every_owner_and_group_change(const std::filesystem::path& folder,
                                        const ReplaceThrough& write);

/// Writes a new file in place of `target` the way the code under test does
/// (a save, an export, a setting).
using WriteOver = std::function<core::CoreResult<void>(const std::filesystem::path& target)>;

/// Runs `write` at names, called `file_name`, that links lead away from, in
/// a folder anyone may write: links another user planted there (to a
/// private file of the user's, to an open file of their own, at the end of
/// a chain that starts with the user's own link), a link of the user's and
/// one of the folder's owner. A planted link leaves the file it names as it
/// was, and its name then holds a new file of the user's with the umask's
/// mode; the other links are written through and stay. Needs root, to make
/// another user's links; skipped otherwise.
void check_planted_links(const std::filesystem::path& folder, const std::string& file_name,
                         const WriteOver& write);

/// Runs `write` at a name, called `file_name`, in a folder anyone may write
/// (the name holding the user's own file, or the user's own link to a file
/// of theirs) while another user swaps the name with their link to a
/// private file of the user's: once, just after the code under test looked
/// at the name (`ReplaceStep::kLookedAt`), before it used what it saw; and
/// once their link held the name when its entry was opened and the user's
/// own link comes in before anything of it was read
/// (`ReplaceStep::kEntryOpened`). The private file is left as it was; the
/// write goes where the name led when it was looked at and takes after the
/// file found there. Needs root, to make another user's links; skipped
/// otherwise.
void check_swapped_names(const std::filesystem::path& folder, const std::string& file_name,
                         const ReplaceThrough& write);

/// Runs `write` at the name `file_name` (relative, from within a folder
/// below `folder`) as a plain user, where that folder is sticky (as /tmp)
/// and another user's link, or their file, holds the name `held_name`
/// (`file_name` itself when empty; the link only there): the folder lets no
/// one else replace it, and the write fails with an error that names it
/// and the folder and says why. Nothing is written through the link, their
/// file is left as it was, and no temporary file of the user's is left.
/// Needs root, to make another user's files; skipped otherwise.
void check_refused_in_sticky_folder(const std::filesystem::path& folder,
                                    const std::string& file_name, const WriteOver& write,
                                    const std::string& held_name = {});

/// Takes /proc away from this process (a mount namespace of its own, where
/// it is mounted): what a container or a chroot without it looks like.
/// Only system calls: for a copy of a process with threads (a death test's
/// child). False where the system refuses.
bool leave_proc();
/// Whether a copy of this process can do without /proc (root, and a
/// system that gives mount namespaces).
bool can_leave_proc();

/// Runs `write` where /proc is not mounted (in a copy of the test process
/// with a mount namespace of its own), at names called `file_name` in
/// folders called "Vorlane" below `folder` (so that a setting can be
/// written there too): where nothing was, over a plain file, over a file
/// whose access list names a user, and, as a plain user, over a file of
/// theirs that they may not read, whose list refuses a user what everyone
/// may read: one they may write (its list is kept whole), and one they may
/// not even write (nobody but them gets anything, or, for a setting, the
/// file is left as it is). Each write works and its file grants no one more
/// than the file it replaced. Once more where, just after the look, another
/// user's file shared with a user takes the name: the write fails, saying
/// so and naming the folder, and leaves their file as it is (their list is
/// never read as the replaced file's). Once more over the user's write-only
/// file with a list while this process holds a read lease on it: opening it
/// for writing fails for now, which tells nothing of its list, and the
/// write fails naming the folder and leaves the file and its list as they
/// were. Needs root, for the namespace; skipped otherwise or where the
/// system gives none.
void check_without_proc(const std::filesystem::path& folder, const std::string& file_name,
                        const ReplaceThrough& write);

/// Runs `write` through the user's own link "Vorlane/`file_name`" to
/// "../kept/`file_name`", a file shared with its group (0664), below
/// `folder`, and through a chain of three such links, while this process (a
/// copy of it) is short of descriptors from the moment one name was looked
/// at until the next step: each name in turn, with none to spare, one, and
/// so on up to four; once more without /proc, where the system allows.
/// Each write either goes through the links (the file they lead to is
/// written and keeps its mode, the links stay) or fails with an error that
/// names a folder on the way, and changes nothing; never is a link replaced
/// as if it led nowhere, nor the file narrowed for want of a descriptor.
/// With four to spare the write goes through. No temporary file is left.
void check_descriptor_limits(const std::filesystem::path& folder, const std::string& file_name,
                             const ReplaceThrough& write);

/// Runs `write` as the plain user `kPlainUser` at "Vorlane/`file_name`"
/// below `folder`, the user's link along a chain that passes a folder the
/// user may not search: the look there is refused, which tells nothing of
/// where the chain leads. Through the user's own links, or past the link of
/// a folder's owner (whose rule needs the owner of the file it leads to),
/// the write fails naming that folder and changes nothing; another user's
/// link before the refusal, which is replaced whatever it leads to, is
/// replaced by the user's file. The user's link and the file at the end
/// are left as they were, and no temporary file is left. Needs root, for
/// the plain user and another user's links; skipped otherwise.
void check_refused_looks(const std::filesystem::path& folder, const std::string& file_name,
                         const WriteOver& write);

}  // namespace vorlane::test
