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

/// One open(2) call that creates a file: the descriptor, or -1 with errno
/// set. Tests hand in their own to see what a file is created with.
using OpenCall = std::function<int(const char* path, int flags, mode_t mode)>;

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
  /// Told each name `replacement_target` looked at (as the path or the
  /// link's text named it), once it has: another user who may write the
  /// folder can change it at any moment, and tests change it here, between
  /// the look and the use. None for the system.
  std::function<void(const std::filesystem::path& name)> looked_at;

  /// The real ones.
  static NewFileCalls system();
};

/// What a file that replaces another takes over from it: the regular file
/// found at the name when it was looked at.
struct ReplacedFile {
  struct stat st {};
  /// Its access list, when it has one beyond its mode bits.
  std::optional<std::string> access_list;
};

/// Where a file that replaces another goes (`replacement_target`).
struct ReplacementTarget {
  /// The real folder, as it was when looked at (no link in it), and the name
  /// in it, which is never followed again: the rename replaces the name
  /// itself, whatever another user has put there since.
  std::filesystem::path path;
  /// The regular file at that name when it was looked at; none where the
  /// name held nothing, a link left unfollowed or another kind of file.
  std::optional<ReplacedFile> replaced;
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

  /// Whether the file name `file` is one `create` gives the temporary file
  /// of a target named `name` (what a crash before the commit leaves).
  static bool is_temp_name_of(std::string_view file, std::string_view name);

  ReplacingFile(ReplacingFile&& o) noexcept;
  ReplacingFile& operator=(ReplacingFile&&) = delete;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();

  /// The temporary file's descriptor, open for reading and writing.
  int fd() const noexcept { return fd_; }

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
  ReplacingFile(std::filesystem::path target, std::filesystem::path temp, int fd) noexcept
      : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}
  std::filesystem::path target_;
  std::filesystem::path temp_;  ///< empty once renamed (or moved from)
  int fd_ = -1;
};

/// Creates `path` as a new, empty file open for writing (`mode` before the
/// umask), never through a symbolic link: a regular file already there is
/// removed first; a link, a folder or any other kind of file there is left
/// alone and refused with Io. A folder that refuses the new file
/// (`folder_refuses_new_files`) is named in the error. Returns the
/// descriptor (close-on-exec).
CoreResult<int> create_replacing(const std::filesystem::path& path, mode_t mode);
/// The same for a file that is to take the place of the regular file
/// `replaced` describes: it gets that file's access
/// list and mode bits and, where the user may, its owner and group, and
/// never grants anyone more than that file does, not even for the moment
/// after it is made. Where the group cannot be kept, the group the file
/// gets is granted no more than everyone else; where the owner cannot be
/// kept, the set-user-ID and set-group-ID bits go; where the access list
/// cannot be set, the owning group gets only what the list granted it and a list the
/// folder hands down is taken away (where that too is refused, the file
/// keeps the owner's bits alone). With none it gets `mode` before the umask.
/// Through `calls` in place of the system's.
CoreResult<int> create_replacing(const std::filesystem::path& path, mode_t mode,
                                 const std::optional<ReplacedFile>& replaced,
                                 const NewFileCalls& calls);

/// Whether a failure (errno `err`) to make a new file means its folder
/// refuses new files: no right to write the folder, a read-only disk.
bool folder_refuses_new_files(int err) noexcept;

/// Why a rename over `target` failed (errno `err`): where another user's
/// file holds the name in a folder that lets only a file's owner replace it
/// (sticky, as /tmp), says so and names the folder, which the system's
/// "Operation not permitted" alone does not tell.
CoreError rename_over_error(const std::filesystem::path& target, int err);

/// Whether `user` may write through a link owned by `link_owner` in a
/// folder owned by `folder_owner` to a regular file owned by `file_owner`:
/// a link of the user's own or of root's; a link of the folder's owner only
/// to a file of theirs (they may replace any name in their folder, but not
/// write into the user's files elsewhere). A link anyone else made, in a
/// folder they may write, must not steer the user's write to a file of the
/// user's choosing.
bool may_write_through_link(uid_t link_owner, uid_t folder_owner, uid_t file_owner,
                            uid_t user) noexcept;

/// Where a file that replaces `target` goes: the regular file a link at
/// `target` leads to (through a chain of links that each
/// `may_write_through_link`), so that the link stays; the first link that
/// may not be written through, which is replaced as a name that held
/// nothing; `target` itself when it is no link, or leads to no regular
/// file. Each link is read through a handle on the link itself, and the
/// answer is its real folder and the name: nothing here or after follows a
/// name again, so another user who swaps a name (or a link) in between
/// steers nothing. `target` as given when its folder cannot be opened.
CoreResult<ReplacementTarget> replacement_target(const std::filesystem::path& target);
/// The same, telling `calls.looked_at` each name it looked at.
CoreResult<ReplacementTarget> replacement_target(const std::filesystem::path& target,
                                                 const NewFileCalls& calls);

}  // namespace vorlane::core
