#pragma once
// Whole writes to a file descriptor, reads that survive signals, and creating
// a file that replaces another without ever following a link. The one home of
// these rules for the project file, the sample cache, the export writer, media
// import and the updater.

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace vorlane::core {

/// A descriptor that is closed when it goes.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int get() const noexcept { return fd_; }
  /// Closes now, reporting a failure of close itself.
  CoreResult<void> close();

 private:
  int fd_;
};

/// One write system call: bytes written, or -1 with errno set. Tests hand in
/// their own to reach the interrupted, short and empty cases.
using WriteCall = std::function<ssize_t(int fd, const void* data, std::size_t n)>;

/// Writes every byte of `bytes` to `fd`. A write interrupted by a signal is
/// repeated and a short one goes on with the rest; a write that takes nothing
/// at all fails with Io "failed to write whole buffer" instead of being tried
/// forever. Other failures give Io with the system's text.
CoreResult<void> write_all(int fd, std::span<const std::byte> bytes);
/// The same through `call` in place of write(2).
CoreResult<void> write_all(int fd, std::span<const std::byte> bytes, const WriteCall& call);
/// Writes every byte of `first`, then of `second`, as one write(2) where the
/// system takes it whole (writev): on storage that charges by the call, two
/// pieces cost one. Same errors as `write_all`.
CoreResult<void> write_all_joined(int fd, std::span<const std::byte> first,
                                  std::span<const std::byte> second);
/// One writev system call over `count` pieces: bytes written, or -1 with
/// errno set. Tests hand in their own to reach the short and failing cases.
using WritevCall = std::function<ssize_t(int fd, const struct iovec* pieces, int count)>;
/// The same through `call` in place of writev(2).
CoreResult<void> write_all_joined(int fd, std::span<const std::byte> first,
                                  std::span<const std::byte> second, const WritevCall& call);

/// One read system call: bytes read (0 at the end of the file), or -1 with
/// errno set. Tests hand in their own to make a disk fail mid-file.
using ReadCall = std::function<ssize_t(int fd, void* data, std::size_t n)>;

/// Reads up to `n` bytes from `fd` into `data`, repeating a read that a
/// signal interrupted: bytes read, 0 at the end of the file, or -1 with errno
/// set (never EINTR).
ssize_t read_some(int fd, void* data, std::size_t n);
/// The same through `call` in place of read(2).
ssize_t read_some(int fd, void* data, std::size_t n, const ReadCall& call);

/// One openat(2) call that creates a file `name` in the folder `dir`: the
/// descriptor, or -1 with errno set. Tests hand in their own to see what a
/// file is created with.
using OpenCall = std::function<int(int dir, const char* name, int flags, mode_t mode)>;

/// The moments of a replacement after which another user who may write a
/// folder on the way can change it, and tests change it.
enum class ReplaceStep {
  /// A name's entry was opened, before anything of it was read.
  kEntryOpened,
  /// A name was looked at (what it holds read through its handle).
  kLookedAt,
  /// The look is over; the new file is about to be made.
  kCreating,
  /// The new file is whole and about to take the name.
  kRenaming,
  /// The look is over; what a crash left beside the name is about to be
  /// removed.
  kSweeping,
};

/// The system calls that make a file which replaces another and give it that
/// file's owner, group, access list and mode bits, one step at a time. Each
/// returns 0 (the descriptor for `open`), or -1 with errno set. Tests hand in
/// their own to see the file after each step, or to make one refuse.
struct NewFileCalls {
  OpenCall open;
  std::function<int(int fd, uid_t owner, gid_t group)> fchown;
  /// Sets the access list attribute (`kAccessListAttribute`) to `value`.
  std::function<int(int fd, const std::string& value)> set_access_list;
  /// Takes away an access list the folder handed down.
  std::function<int(int fd)> remove_access_list;
  std::function<int(int fd, mode_t mode)> fchmod;
  /// Told at each step of a replacement (`ReplaceStep`), with the name
  /// looked at (as the path or the link's text named it) or, from
  /// `kCreating` on, the target as the user reads it. None for the system.
  std::function<void(ReplaceStep step, const std::filesystem::path& name)> at_step;

  /// The real ones.
  static NewFileCalls system();
};

/// What a file that replaces another takes over from it: the regular file
/// found at the name when it was looked at.
struct ReplacedFile {
  struct stat st {};
  /// Its access list, when it has one beyond its mode bits.
  std::optional<std::string> access_list;
  /// Whether its access list could be read at all (false only where the
  /// user may not open the file and there is no /proc to ask). Where it
  /// could not, the new file grants nobody but its owner (the owner's bits
  /// alone): the list may have refused a named user what the group or
  /// everyone may do.
  bool access_list_known = true;
};

/// Where a file that replaces another goes (`replacement_target`): a folder
/// held open as it was when looked at, and a name in it. Every step after
/// the look (the new file's making, its rename, the folder's sync, a sweep)
/// goes through the held folder, never by its path again: another user who
/// moves or swaps any folder on the way afterwards moves nothing.
struct ReplacementTarget {
  /// The folder (O_PATH), as it was when looked at.
  UniqueFd folder;
  /// The name in `folder`, never followed again: the rename replaces the
  /// name itself, whatever another user has put there since.
  std::string name;
  /// For the user to read only (a status, the log): the folder's real path
  /// where the system tells it, else the path as given; and the name.
  std::filesystem::path path;
  /// The regular file at that name when it was looked at; none where the
  /// name held nothing, a link left unfollowed or another kind of file.
  std::optional<ReplacedFile> replaced;

  /// The folder as the user reads it.
  std::filesystem::path shown_folder() const;
};

/// A file that takes the place of `target` only once it is complete: it is
/// written under a fresh temporary name beside the target (same folder, so
/// the rename cannot cross file systems), and `commit` forces it to disk,
/// renames it over the target and forces the folder. Until then the target
/// is untouched; dropped without a successful commit (a failure anywhere,
/// an exception) the temporary file is removed. A target that is a link to
/// a regular file is written through (`replacement_target`): the file it
/// leads to is replaced (beside itself) and the link stays. One home of this
/// rule for every file the program exports.
class ReplacingFile {
 public:
  /// Creates "<target>.XXXXXX.tmp" (exclusive, close-on-exec) with the
  /// permissions of the file it will replace (see `create_replacing`); a new
  /// one, or one in place of a link another user made, gets 0666 less the
  /// umask, as any new file. A folder that refuses the new file is named in
  /// the error.
  static CoreResult<ReplacingFile> create(const std::filesystem::path& target);
  /// The same through `calls` in place of the system's.
  static CoreResult<ReplacingFile> create(const std::filesystem::path& target,
                                          const NewFileCalls& calls);
  /// The same at `where`, looked at already (the file keeps a copy of its
  /// folder's handle).
  static CoreResult<ReplacingFile> create(const ReplacementTarget& where,
                                          const NewFileCalls& calls);

  /// Whether the file name `file` is one `create` gives the temporary file
  /// of a target named `name` (what a crash before the commit leaves).
  static bool is_temp_name_of(std::string_view file, std::string_view name);

  ReplacingFile(ReplacingFile&& o) noexcept;
  ReplacingFile& operator=(ReplacingFile&&) = delete;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();

  /// The temporary file's descriptor, open for reading and writing.
  int fd() const noexcept { return fd_.get(); }

  /// What `commit` waits for.
  enum class Wait {
    /// The file is forced to disk before the rename and its folder after:
    /// a crash of the system leaves the old file or the whole new one.
    ForDisk,
    /// The rename alone, no wait on the disk: every reader, and a crash of
    /// the program, sees the old file or the whole new one; a crash of the
    /// system may lose the new one (on some file systems, leave it empty).
    None,
  };

  /// fsync, close, rename over the target, then fsync the folder (best
  /// effort: the file is in place by then); with Wait::None only the close
  /// and the rename. After a failure the target is as it was, and the
  /// temporary file goes with this object.
  CoreResult<void> commit(Wait wait = Wait::ForDisk);

 private:
  ReplacingFile(UniqueFd folder, std::filesystem::path target, std::string temp, UniqueFd fd,
                std::function<void(ReplaceStep, const std::filesystem::path&)> at_step) noexcept;
  UniqueFd folder_;               ///< held open since the look
  std::filesystem::path target_;  ///< as the user reads it; its name is the one replaced
  std::string temp_;              ///< the name in `folder_`; empty once renamed (or moved from)
  UniqueFd fd_;
  std::function<void(ReplaceStep, const std::filesystem::path&)> at_step_;
};

/// Creates `path` as a new, empty file open for writing (`mode` before the
/// umask), never through a symbolic link: a regular file already there is
/// removed first; a link, a folder or any other kind of file there is left
/// alone and refused with Io. A folder that refuses the new file
/// (`folder_refuses_new_files`) is named in the error. Returns the
/// descriptor (close-on-exec).
CoreResult<int> create_replacing(const std::filesystem::path& path, mode_t mode);
/// The same for the file `name` in the folder of `where`, which is to take
/// the place of the regular file `where.replaced` describes: it gets that
/// file's access list and mode bits and, where the user may, its owner and
/// group, and never grants anyone more than that file does, not even for
/// the moment after it is made. Where the owner or the group cannot be
/// kept, the old owner and the old group keep what they had through
/// entries of the list that name them, and the group the file gets is
/// granted no more than everyone else, the old group or any named group
/// (`AccessList::carried_over`); where the owner cannot be kept, the
/// set-user-ID and set-group-ID bits go. Where the access list cannot be
/// set, the owning group gets only what the list granted it, neither it nor
/// everyone else more than any user or group the list names (the old owner
/// and group among them), and a list the folder hands down is taken away
/// (where that too is refused, the file keeps the owner's bits alone);
/// where the list could not be read, only the owner's bits. With none it
/// gets `mode` before the umask. Another user's file at `name` in a folder
/// that keeps it for them (sticky) is named in the error. Through `calls`
/// in place of the system's.
CoreResult<int> create_replacing(const ReplacementTarget& where, const std::string& name,
                                 mode_t mode, const NewFileCalls& calls);

/// Whether a failure (errno `err`) to make a new file means its folder
/// refuses new files: no right to write the folder, a read-only disk.
bool folder_refuses_new_files(int err) noexcept;

/// The folder the last part of `path` is in, as the path spells it: its
/// parent, or "." for a bare name.
std::filesystem::path folder_of(const std::filesystem::path& path);

/// Makes the folder `folder`, and the folders on its way that are missing.
/// Io naming the folder where it cannot be made: the system's text alone
/// ("Not a directory", "Permission denied") does not tell which one.
CoreResult<void> create_folders(const std::filesystem::path& folder);

/// Forces the entries of the folder held at `dir` (an O_PATH handle will do)
/// to disk, opening it through that handle: 0, or -1 with errno set.
int fsync_folder(int dir);

/// Why a rename over the name `name` of the folder `dir` failed (errno
/// `err`): where another user's file holds the name in a folder that lets
/// only a file's owner replace it (sticky, as /tmp), says so and names the
/// folder (as `shown_folder`), which the system's "Operation not permitted"
/// alone does not tell.
CoreError rename_over_error(int dir, const std::filesystem::path& shown_folder,
                            const std::string& name, int err);

/// Whether `user` may write through a link owned by `link_owner` in a
/// folder owned by `folder_owner` to a regular file owned by `file_owner`:
/// a link of the user's own or of root's; a link of the folder's owner only
/// to a file of theirs (they may replace any name in their folder, but not
/// write into the user's files elsewhere). A link anyone else made, in a
/// folder they may write, must not steer the user's write to a file of the
/// user's choosing.
bool may_write_through_link(uid_t link_owner, uid_t folder_owner, uid_t file_owner,
                            uid_t user) noexcept;

/// As many links in a row as a look follows (the system's own bound): a
/// longer chain, or a loop, is a name that holds nothing.
inline constexpr int kMaxLinksFollowed = 40;

/// Where a file that replaces `target` goes: the regular file a link at
/// `target` leads to (through a chain of at most `kMaxLinksFollowed` links
/// that each `may_write_through_link`), so that the link stays; the first
/// link that may not be written through, which is replaced as a name that
/// held nothing; `target` itself when it is no link, or leads to no regular
/// file. Each name is opened once and read through its handle, from the
/// folder held open where it was found: nothing here or after follows a
/// name again, so another user who swaps a name, a link or a folder in
/// between steers nothing. Io, naming the folder, when the folder of
/// `target` cannot be looked into, or when a look on the way fails for a
/// reason that does not tell where the chain leads (no right to look, no
/// descriptor left, no memory, a failing disk): only a chain that plainly
/// leads nowhere (no such name, no folder, a loop) is a name that held
/// nothing. Past a refused look, a link before it that is replaced whatever
/// it leads to still is. Io, naming the folder, too when the access list of
/// the file found cannot be read for any reason but that the user may not
/// open the file (nor ask /proc): the list is then unknown.
CoreResult<ReplacementTarget> replacement_target(const std::filesystem::path& target);
/// The same, telling `calls.at_step` each name it opened and looked at.
CoreResult<ReplacementTarget> replacement_target(const std::filesystem::path& target,
                                                 const NewFileCalls& calls);

}  // namespace vorlane::core
