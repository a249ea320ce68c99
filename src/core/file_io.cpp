#include "core/file_io.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/access_list.hpp"

namespace vorlane::core {

CoreResult<void> write_all(int fd, std::span<const std::byte> bytes) {
  return write_all(fd, bytes, [](int f, const void* p, std::size_t n) { return ::write(f, p, n); });
}

CoreResult<void> write_all(int fd, std::span<const std::byte> bytes, const WriteCall& call) {
  // One loop serves both: a single piece is a joined write whose second
  // piece is empty, each call writing from the first piece left.
  return write_all_joined(fd, bytes, {}, [&call](int f, const iovec* pieces, int) {
    return call(f, pieces[0].iov_base, pieces[0].iov_len);
  });
}

CoreResult<void> write_all_joined(int fd, std::span<const std::byte> first,
                                  std::span<const std::byte> second) {
  return write_all_joined(fd, first, second, ::writev);
}

CoreResult<void> write_all_joined(int fd, std::span<const std::byte> first,
                                  std::span<const std::byte> second, const WritevCall& call) {
  iovec parts[2] = {{const_cast<std::byte*>(first.data()), first.size()},
                    {const_cast<std::byte*>(second.data()), second.size()}};
  int at = 0;  // the first part with bytes left
  for (;;) {
    while (at < 2 && parts[at].iov_len == 0) {
      ++at;
    }
    if (at == 2) {
      return {};
    }
    const ssize_t n = call(fd, parts + at, 2 - at);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(CoreError::io_errno(errno));
    }
    if (n == 0) {
      return std::unexpected(CoreError::io("failed to write whole buffer"));
    }
    // A short write goes on with the rest, from inside whichever part it
    // ended in.
    auto left = static_cast<std::size_t>(n);
    while (left > 0) {
      const std::size_t took = std::min(left, parts[at].iov_len);
      parts[at].iov_base = static_cast<std::byte*>(parts[at].iov_base) + took;
      parts[at].iov_len -= took;
      left -= took;
      if (parts[at].iov_len == 0) {
        ++at;
      }
    }
  }
}

ssize_t read_some(int fd, void* data, std::size_t n) {
  return read_some(fd, data, n, ::read);
}

ssize_t read_some(int fd, void* data, std::size_t n, const ReadCall& call) {
  for (;;) {
    const ssize_t got = call(fd, data, n);
    if (got >= 0 || errno != EINTR) {
      return got;
    }
  }
}

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

CoreResult<void> UniqueFd::close() {
  if (::close(std::exchange(fd_, -1)) != 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  return {};
}

NewFileCalls NewFileCalls::system() {
  return {
      .open = [](int dir, const char* name, int flags,
                 mode_t mode) { return ::openat(dir, name, flags, mode); },
      .fchown = ::fchown,
      .set_access_list =
          [](int fd, const std::string& value) {
            return ::fsetxattr(fd, kAccessListAttribute, value.data(), value.size(), 0);
          },
      .remove_access_list =
          [](int fd) {
            const int rc = ::fremovexattr(fd, kAccessListAttribute);
            // None there, or none possible: nothing handed down to take.
            return rc != 0 && (errno == ENODATA || errno == EOPNOTSUPP) ? 0 : rc;
          },
      .fchmod = ::fchmod,
      .at_step = {},
  };
}

bool folder_refuses_new_files(int err) noexcept {
  return err == EACCES || err == EPERM || err == EROFS;
}

int fsync_folder(int dir) {
  // A handle that only holds the folder (O_PATH) cannot be synced: the
  // folder is opened anew through it, never by its path.
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  errno = err;
  return rc;
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

CoreResult<void> create_folders(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    return std::unexpected(CoreError::io_errno(
        fmt::format("could not make the folder {}", folder.string()), ec.value()));
  }
  return {};
}

std::filesystem::path ReplacementTarget::shown_folder() const {
  return folder_of(path);
}

namespace {

constexpr int kNewFileFlags = O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

/// Why a new file could not be made in the folder the user reads as
/// `shown_folder` (errno `err`), naming the folder, and saying so where it
/// refused the file: a file the user may write can sit in a folder that
/// takes no new file beside it, which the system's text alone does not
/// tell, nor which folder a save or an export ran out of descriptors in.
CoreError new_file_error(const std::filesystem::path& shown_folder, int err) {
  const std::string folder = shown_folder.string();
  return CoreError::io_errno(
      folder_refuses_new_files(err)
          ? fmt::format("the folder {} took no new file", folder)
          : fmt::format("could not make a new file in the folder {}", folder),
      err);
}

/// The error for a name `name` of the folder `dir` that the folder keeps for
/// another user (errno `err`: their file, in a sticky folder not the
/// user's); none when that is not why.
std::optional<CoreError> held_for_another(int dir, const std::filesystem::path& shown_folder,
                                          const std::string& name, int err) {
  struct stat at {};
  struct stat folder_st {};
  const uid_t user = ::geteuid();
  if (err != EPERM || ::fstatat(dir, name.c_str(), &at, AT_SYMLINK_NOFOLLOW) != 0 ||
      at.st_uid == user || ::fstat(dir, &folder_st) != 0 || (folder_st.st_mode & S_ISVTX) == 0 ||
      folder_st.st_uid == user) {
    return std::nullopt;
  }
  return CoreError::io_errno(fmt::format("another user's file holds the name {} in the folder {}",
                                         name, shown_folder.string()),
                             err);
}

/// The file `fd` takes the owner and the group of `replaced` where the user
/// may (root: both; others: a group they are in). Returns the file as it is
/// then.
struct stat take_owner_and_group(const NewFileCalls& calls, int fd, const struct stat& replaced) {
  struct stat now {};
  ::fstat(fd, &now);
  const bool owner = now.st_uid != replaced.st_uid;
  const bool group = now.st_gid != replaced.st_gid;
  if (owner || group) {
    const uid_t to_owner = owner ? replaced.st_uid : static_cast<uid_t>(-1);
    const gid_t to_group = group ? replaced.st_gid : static_cast<gid_t>(-1);
    // A refusal is no failure: the file keeps the user as its owner, or the
    // user's group, as any new file does, and its bits are narrowed below.
    if (calls.fchown(fd, to_owner, to_group) != 0 && owner && group) {
      calls.fchown(fd, static_cast<uid_t>(-1), to_group);
    }
    ::fstat(fd, &now);
  }
  return now;
}

/// Takes away the access list the folder handed down to the new file `fd`,
/// which would otherwise grant its users what the replaced file refused
/// them, its mask set from the group bits by the final chmod. False when it
/// cannot be taken away: the file then keeps the owner's bits alone.
bool remove_handed_down_list(const NewFileCalls& calls, int fd) {
  return calls.remove_access_list(fd) == 0;
}

/// Creates `name` in the folder `dir` (exclusive, never through a link,
/// close-on-exec, opened as `flags` say) through `calls`, for a file that
/// takes the place of the regular file `replaced` describes, or of nothing
/// (null: `mode` before the umask). Returns the descriptor, or -1 with errno
/// set. The one home of the rule that a replacement grants no one more than
/// the file it replaces.
int open_new(const NewFileCalls& calls, int dir, const char* name, int flags, mode_t mode,
             const ReplacedFile* replaced) {
  if (replaced == nullptr) {
    return calls.open(dir, name, flags | kNewFileFlags, mode);
  }
  const struct stat& old = replaced->st;
  // Made with the owner's bits alone, never more than the replaced file's:
  // whoever opens the file before it has its final permissions keeps that
  // access after the rename, so the permissions may only widen from here.
  const int fd = calls.open(dir, name, flags | kNewFileFlags, old.st_mode & 0600);
  if (fd < 0) {
    return fd;
  }
  // Owner and group first, while only the owner has any access: the group's
  // bits given before the group would go to the user's own group.
  const struct stat now = take_owner_and_group(calls, fd, old);
  mode_t bits = old.st_mode & 07777;
  if (now.st_uid != old.st_uid) {
    // The file is the user's, not its old owner's: it runs as no one else.
    bits &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  }
  const bool group_kept = now.st_gid == old.st_gid;
  if (!group_kept) {
    bits &= ~static_cast<mode_t>(S_ISGID);
  }
  // The access list before the bits: with a list, the group bits are its
  // mask, which set on their own would grant the owning group what its own
  // entry refused.
  const std::optional<AccessList> list =
      replaced->access_list ? AccessList::parse(*replaced->access_list) : std::nullopt;
  if (!replaced->access_list_known || (replaced->access_list && !list)) {
    // A list that could not be read (or not understood) may refuse a named
    // user what the group or everyone may do: nobody but the owner gets
    // anything.
    bits &= S_IRWXU;
    if (!remove_handed_down_list(calls, fd)) {
      return fd;
    }
  } else {
    // Where the owner or the group could not be kept, whoever the old file
    // knew as such is named, or narrowed to, so that they keep what they had
    // and gain nothing: the old group's members would otherwise count as
    // everyone else, and get what the old group was refused.
    const AccessList kept =
        (list ? *list : AccessList::of_mode(old.st_mode))
            .carried_over(old.st_uid, old.st_gid, now.st_uid == old.st_uid, group_kept);
    bits = (bits & ~static_cast<mode_t>(0777)) | kept.mode_bits();
    const bool needs_list = !kept.is_minimal();
    const bool list_set = needs_list && calls.set_access_list(fd, kept.bytes()) == 0;
    if (needs_list && !list_set) {
      // Without the list, its named users and groups fall back to the
      // owning group's bits or everyone's: the owning group gets what its
      // own entry granted, not the mask, and neither it nor everyone gets
      // what an entry refused.
      const mode_t least = kept.least_named_access();
      const mode_t group = kept.owning_group_access() & least;
      bits = (bits & ~static_cast<mode_t>(0077)) | (bits & (group << 3)) | (bits & least);
    }
    // A list set replaces whatever the folder handed down.
    if (!list_set && !remove_handed_down_list(calls, fd)) {
      return fd;
    }
  }
  // Best effort: a file whose mode cannot be changed stays private.
  calls.fchmod(fd, bits);
  return fd;
}

/// What `create_replacing` does, for the file `name` of the folder `dir`
/// (`shown_folder` to the user) that takes the place of the regular file
/// `replaced` describes, or of nothing (null).
CoreResult<int> create_replacing_at(int dir, const std::filesystem::path& shown_folder,
                                    const std::string& name, mode_t mode,
                                    const ReplacedFile* replaced, const NewFileCalls& calls) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(st.st_mode)) {
      return std::unexpected(CoreError::io(
          fmt::format("{} is in the way and is not a regular file; it was left as it is",
                      (shown_folder / name).string()),
          EEXIST));
    }
    if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) {
      const int err = errno;
      return std::unexpected(held_for_another(dir, shown_folder, name, err)
                                 .value_or(new_file_error(shown_folder, err)));
    }
  }
  // O_EXCL refuses whatever appeared at the name meanwhile, a link included.
  const int fd = open_new(calls, dir, name.c_str(), O_WRONLY, mode, replaced);
  if (fd < 0) {
    return std::unexpected(new_file_error(shown_folder, errno));
  }
  return fd;
}

}  // namespace

CoreResult<int> create_replacing(const std::filesystem::path& path, mode_t mode) {
  const std::filesystem::path folder = folder_of(path);
  const UniqueFd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) {
    return std::unexpected(new_file_error(folder, errno));
  }
  return create_replacing_at(dir.get(), folder, path.filename().string(), mode, nullptr,
                             NewFileCalls::system());
}

CoreResult<int> create_replacing(const ReplacementTarget& where, const std::string& name,
                                 mode_t mode, const NewFileCalls& calls) {
  return create_replacing_at(where.folder.get(), where.shown_folder(), name, mode,
                             where.replaced ? &*where.replaced : nullptr, calls);
}

CoreError rename_over_error(int dir, const std::filesystem::path& shown_folder,
                            const std::string& name, int err) {
  return held_for_another(dir, shown_folder, name, err).value_or(CoreError::io_errno(err));
}

bool may_write_through_link(uid_t link_owner, uid_t folder_owner, uid_t file_owner,
                            uid_t user) noexcept {
  // The kernel's own rule for links in sticky folders, here for every
  // folder: a link that anyone who may write the folder planted (in a folder
  // anyone may write, to a private file of the user's) would have the user
  // overwrite that file. The folder's owner may replace any name in the
  // folder anyway, so their link may lead to a file of theirs, and no
  // further.
  return link_owner == user || link_owner == 0 ||
         (link_owner == folder_owner && file_owner == folder_owner);
}

// ---- where a replacement goes -----------------------------------------------------

namespace {

/// A name looked at on the way to where a replacement goes: its folder and
/// the entry itself, each held open (O_PATH, nothing read or written) as
/// they were when looked at, so that what is decided about them holds for
/// what is used, whatever another user does to the folder meanwhile.
struct LookedAt {
  UniqueFd folder;
  uid_t folder_owner = 0;
  std::string name;
  /// The name as the user reads it: the path as given, or the link's text
  /// from the folder the link was found in.
  std::filesystem::path shown;
  UniqueFd entry;     ///< none when the name held nothing
  struct stat st {};  ///< the entry's own, a link not followed (zero with none)

  std::filesystem::path shown_folder() const { return folder_of(shown); }
};

/// The name `path` as the user reads it, from the folder read as
/// `base_shown` when relative (none: the path as given).
std::filesystem::path shown_path(const std::filesystem::path& base_shown,
                                 const std::filesystem::path& path) {
  return path.is_absolute() || base_shown.empty() ? path : base_shown / path;
}

/// The text of the link held open at `entry`: that link's, whatever holds
/// its name by now. ENAMETOOLONG for a text no name may have.
std::expected<std::string, int> link_text(int entry) {
  std::string text(PATH_MAX, '\0');
  const ssize_t n = ::readlinkat(entry, "", text.data(), text.size());
  if (n < 0) {
    return std::unexpected(errno);
  }
  if (n == 0 || static_cast<std::size_t>(n) >= text.size()) {
    return std::unexpected(ENAMETOOLONG);
  }
  text.resize(static_cast<std::size_t>(n));
  return text;
}

/// What `open_folder` gives where a link on the way is one the user's write
/// must not follow: no errno of the system's.
constexpr int kLinkNotFollowed = -2;

/// Opens the folder `path` (from the folder `base` when relative) as a
/// handle that only holds it, one part at a time: each link on the way is
/// read through its handle and followed, to the folder its text names, only
/// where `may_write_through_link` lets the user's write through it to that
/// folder. The kernel follows any link: the owner of a folder on the way
/// could make a name in it their link to a folder of the user's, and send a
/// save, an export or a setting over a private file there. At most
/// `links_left` links are followed (ELOOP past them). The errno where a
/// part cannot be opened, `kLinkNotFollowed` at a link that may not be.
std::expected<UniqueFd, int> open_folder(int base, const std::filesystem::path& path,
                                         int& links_left) {
  UniqueFd dir(::openat(path.is_absolute() ? AT_FDCWD : base, path.is_absolute() ? "/" : ".",
                        O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) {
    return std::unexpected(errno);
  }
  for (const std::filesystem::path& part : path.relative_path()) {
    const std::string name = part.string();
    if (name.empty() || name == ".") {
      continue;
    }
    UniqueFd next(::openat(dir.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (next.get() < 0 || ::fstat(next.get(), &st) != 0) {
      return std::unexpected(errno);
    }
    if (S_ISDIR(st.st_mode)) {
      dir = std::move(next);
      continue;
    }
    if (!S_ISLNK(st.st_mode)) {
      return std::unexpected(ENOTDIR);
    }
    if (--links_left < 0) {
      return std::unexpected(ELOOP);
    }
    const std::expected<std::string, int> text = link_text(next.get());
    next = UniqueFd();
    struct stat dir_st {};
    if (!text || ::fstat(dir.get(), &dir_st) != 0) {
      return std::unexpected(text ? errno : text.error());
    }
    std::expected<UniqueFd, int> to = open_folder(dir.get(), *text, links_left);
    struct stat to_st {};
    if (!to || ::fstat(to->get(), &to_st) != 0) {
      return std::unexpected(to ? errno : to.error());
    }
    if (!may_write_through_link(st.st_uid, dir_st.st_uid, to_st.st_uid, ::geteuid())) {
      return std::unexpected(kLinkNotFollowed);
    }
    dir = std::move(*to);
  }
  return dir;
}

/// Looks at the name `path` (from the folder `base`, read as `base_shown`,
/// when relative), the links in its folder part followed as `open_folder`
/// lets them: a path the user chose, or the text of a link. The errno when
/// the folder cannot be looked into; EISDIR where `path` names no entry
/// (".", "..", a trailing slash).
std::expected<LookedAt, int> look_at_name(int base, const std::filesystem::path& base_shown,
                                          const std::filesystem::path& path,
                                          const NewFileCalls& calls) {
  LookedAt l;
  l.name = path.filename().string();
  if (l.name.empty() || l.name == "." || l.name == "..") {
    return std::unexpected(EISDIR);
  }
  l.shown = shown_path(base_shown, path);
  int links_left = kMaxLinksFollowed;
  std::expected<UniqueFd, int> folder = open_folder(base, folder_of(path), links_left);
  if (!folder) {
    return std::unexpected(folder.error());
  }
  l.folder = std::move(*folder);
  struct stat folder_st {};
  if (::fstat(l.folder.get(), &folder_st) != 0) {
    return std::unexpected(errno);
  }
  l.folder_owner = folder_st.st_uid;
  l.entry = UniqueFd(::openat(l.folder.get(), l.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (l.entry.get() < 0 && errno != ENOENT) {
    return std::unexpected(errno);
  }
  if (l.entry.get() >= 0) {
    if (calls.at_step) {
      calls.at_step(ReplaceStep::kEntryOpened, path);
    }
    // Through the handle: the name may hold another entry by now.
    if (::fstat(l.entry.get(), &l.st) != 0) {
      return std::unexpected(errno);
    }
  }
  if (calls.at_step) {
    calls.at_step(ReplaceStep::kLookedAt, path);
  }
  return l;
}

/// The path the system lends a descriptor of this process, where /proc is
/// mounted.
std::string path_of_fd(int fd) {
  return fmt::format("/proc/self/fd/{}", fd);
}

/// Whether a look that failed (errno `err`) on the way along a chain of
/// links means the chain leads to no file: no such name, a name on the way
/// that is no folder, a loop, a name too long, or a name that names no
/// entry. Anything else tells nothing of where the chain leads: no right to
/// look (which may pass: credentials that expired, a folder closed for a
/// moment), no descriptor left, no memory, a failing disk.
bool leads_nowhere(int err) noexcept {
  return err == ENOENT || err == ENOTDIR || err == ELOOP || err == ENAMETOOLONG || err == EISDIR;
}

/// Whether a look failed (errno `err`) for want of the right to look.
bool refused_to_look(int err) noexcept {
  return err == EACCES || err == EPERM;
}

/// Why the folder the user reads as `shown_folder` could not be looked into
/// (errno `err`), naming it: the system's text alone ("No such file or
/// directory", "Too many open files") does not tell which folder of a save
/// or an export it was.
CoreError could_not_look_into(const std::filesystem::path& shown_folder, int err) {
  if (err == kLinkNotFollowed) {
    return CoreError::io(
        fmt::format("the folder {} is reached through another user's link, which is not followed",
                    shown_folder.string()));
  }
  return CoreError::io_errno(
      fmt::format("could not look into the folder {}", shown_folder.string()), err);
}

/// The same for the first look, where a folder that refuses the user is the
/// one the new file was to go into.
CoreError look_error(const std::filesystem::path& shown_folder, int err) {
  if (folder_refuses_new_files(err)) {
    return new_file_error(shown_folder, err);
  }
  return could_not_look_into(shown_folder, err);
}

/// What `access_list_through` gives for a name that holds another file than
/// the one looked at: no errno of the system's.
constexpr int kAnotherFileAtTheName = -1;

/// The access list of the regular file looked at in `at`, read through a
/// handle opened (`access`: O_RDONLY or O_WRONLY) from its held folder and
/// checked to be that file; the errno where it cannot be opened so.
AccessListRead access_list_through(const LookedAt& at, int access) {
  // Non-blocking and never a terminal: should the name hold something else
  // by now, opening it must not wait or act; it is then not read.
  const UniqueFd file(::openat(at.folder.get(), at.name.c_str(),
                               access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    return std::unexpected(errno);
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) {
    return std::unexpected(errno);
  }
  if (st.st_dev != at.st.st_dev || st.st_ino != at.st.st_ino) {
    return std::unexpected(kAnotherFileAtTheName);
  }
  return read_access_list_of(file.get());
}

/// The access list of the regular file looked at in `at`: read through a
/// handle on it; for a file the user may not read, through the path /proc
/// lends the handle held on it, else (no /proc) through a handle for
/// writing, which the owner of a write-only file may open. Where none of
/// them tells, the list is unknown (none, with `access_list_known` false)
/// only when the user may open the file neither way and there is no /proc
/// to ask: any other failure (no descriptor left, no memory, a lease on the
/// file, a failing disk, another file at the name) fails the look, naming
/// the folder, rather than narrow what the new file grants for want of
/// resources.
CoreResult<ReplacedFile> replaced_file_at(const LookedAt& at) {
  ReplacedFile replaced;
  replaced.st = at.st;
  const AccessListRead by_reading = access_list_through(at, O_RDONLY);
  AccessListRead list = by_reading;
  if (!list) {
    list = read_access_list_at(path_of_fd(at.entry.get()));
  }
  const int by_proc = list ? 0 : list.error();
  if (!list) {
    list = access_list_through(at, O_WRONLY);
  }
  if (list) {
    replaced.access_list = std::move(*list);
    return replaced;
  }
  // A /proc that is not there counts as one that refuses.
  for (const int err : {by_reading.error(), by_proc == ENOENT ? EACCES : by_proc, list.error()}) {
    if (err == kAnotherFileAtTheName) {
      return std::unexpected(CoreError::io(
          fmt::format("another file took the name {} in the folder {} while it was looked at",
                      at.name, at.shown_folder().string())));
    }
    if (!refused_to_look(err)) {
      return std::unexpected(could_not_look_into(at.shown_folder(), err));
    }
  }
  replaced.access_list_known = false;
  return replaced;
}

/// The answer at `at`: its held folder (its real path for the user to read,
/// where the system tells it) and its name, and the regular file it held
/// when looked at.
CoreResult<ReplacementTarget> answer_at(LookedAt&& at) {
  ReplacementTarget t;
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::read_symlink(path_of_fd(at.folder.get()), ec);
  if (ec || !folder.is_absolute()) {
    folder = at.shown_folder();
  }
  t.path = folder / at.name;
  t.name = at.name;
  if (S_ISREG(at.st.st_mode)) {
    auto replaced = replaced_file_at(at);
    if (!replaced) {
      return std::unexpected(replaced.error());
    }
    t.replaced = std::move(*replaced);
  }
  t.folder = std::move(at.folder);
  return t;
}

/// The answer at the name `chain[i]`, the other names' handles given back
/// first: out of descriptors, what is read of the file there may need them.
CoreResult<ReplacementTarget> answer_at(std::vector<LookedAt>& chain, std::size_t i) {
  LookedAt at = std::move(chain[i]);
  chain.clear();
  return answer_at(std::move(at));
}

/// How a link may be written through, as far as it can be told without the
/// owner of the file it leads to (`may_write_through_link`).
enum class LinkRule {
  kThrough,   ///< whatever it leads to
  kReplaced,  ///< replaced itself, whatever it leads to
  kUnknown,   ///< depends on whose file it leads to
};

LinkRule link_rule(const LookedAt& link, uid_t user) {
  // Asked for a file of the folder owner's, and for one of anyone else (any
  // owner but them will do).
  const bool to_theirs =
      may_write_through_link(link.st.st_uid, link.folder_owner, link.folder_owner, user);
  const bool to_others =
      may_write_through_link(link.st.st_uid, link.folder_owner, link.folder_owner + 1, user);
  if (to_theirs && to_others) {
    return LinkRule::kThrough;
  }
  return to_theirs || to_others ? LinkRule::kUnknown : LinkRule::kReplaced;
}

}  // namespace

CoreResult<ReplacementTarget> replacement_target(const std::filesystem::path& target) {
  return replacement_target(target, NewFileCalls::system());
}

CoreResult<ReplacementTarget> replacement_target(const std::filesystem::path& target,
                                                 const NewFileCalls& calls) {
  std::vector<LookedAt> chain;
  if (auto first = look_at_name(AT_FDCWD, {}, target, calls)) {
    chain.push_back(std::move(*first));
  } else {
    return std::unexpected(look_error(folder_of(target), first.error()));
  }
  // Link by link, each read through the handle on it, from the folder it
  // was found in. Never through the kernel's own following, which refuses
  // (in a sticky folder) a planted link behind the user's own one: that
  // made the user's link the one replaced. No further than the system goes:
  // a loop or a longer chain leads to no file. A look that fails for any
  // other reason than that the chain leads nowhere fails the write: taken
  // as leading nowhere, it had the user's link replaced.
  const uid_t user = ::geteuid();
  while (S_ISLNK(chain.back().st.st_mode) &&
         chain.size() <= static_cast<std::size_t>(kMaxLinksFollowed)) {
    const LookedAt& link = chain.back();
    const std::expected<std::string, int> text = link_text(link.entry.get());
    auto next = text ? look_at_name(link.folder.get(), link.shown_folder(), *text, calls)
                     : std::unexpected(text.error());
    if (next) {
      chain.push_back(std::move(*next));
      continue;
    }
    if (leads_nowhere(next.error())) {
      break;
    }
    if (refused_to_look(next.error())) {
      // Where the chain leads does not matter past a link that is replaced
      // whatever it leads to; before one, or past one whose rule needs the
      // owner of a file no one may look at, it cannot be known.
      for (std::size_t i = 0; i < chain.size(); ++i) {
        const LinkRule rule = link_rule(chain[i], user);
        if (rule == LinkRule::kReplaced) {
          return answer_at(chain, i);
        }
        if (rule == LinkRule::kUnknown) {
          break;
        }
      }
    }
    const std::filesystem::path looked_into =
        text ? folder_of(shown_path(link.shown_folder(), *text)) : link.shown_folder();
    // The handles go first: out of descriptors, the error is built with
    // them given back.
    chain.clear();
    return std::unexpected(could_not_look_into(looked_into, next.error()));
  }
  const LookedAt& end = chain.back();
  if (!S_ISREG(end.st.st_mode)) {
    // A link to anything else (nothing, a FIFO, a loop) is replaced as any
    // other file.
    return answer_at(chain, 0);
  }
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    if (!may_write_through_link(chain[i].st.st_uid, chain[i].folder_owner, end.st.st_uid, user)) {
      // Replaced as a name that held nothing: the file it leads to is left
      // as it is.
      return answer_at(chain, i);
    }
  }
  return answer_at(chain, chain.size() - 1);
}

// ---- ReplacingFile ------------------------------------------------------------

namespace {

constexpr std::string_view kTempLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTempRandomLength = 6;
constexpr std::string_view kTempSuffix = ".tmp";

/// Creates "<name>.XXXXXX.tmp" (six random letters or digits) in the folder
/// `dir` through `calls` for a file that takes the place of the regular
/// file `replaced` describes; for a new file (null) with 0666 before the
/// umask: the system then gives it the permissions the user's umask (or the
/// folder's default access list) asks for, as for any file a program makes,
/// where mkstemp's fixed 0600 would hide them. Returns the descriptor and
/// sets `temp`, or -1 with errno set.
int create_temp_beside(int dir, const std::string& name, const ReplacedFile* replaced,
                       const NewFileCalls& calls, std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[kTempRandomLength];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      return -1;
    }
    temp = name + ".";
    for (const unsigned char r : random) {
      temp += kTempLetters[r % kTempLetters.size()];
    }
    temp += kTempSuffix;
    const int fd = open_new(calls, dir, temp.c_str(), O_RDWR, 0666, replaced);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool ReplacingFile::is_temp_name_of(std::string_view file, std::string_view name) {
  if (file.size() != name.size() + 1 + kTempRandomLength + kTempSuffix.size() ||
      !file.starts_with(name) || file[name.size()] != '.' || !file.ends_with(kTempSuffix)) {
    return false;
  }
  return file.substr(name.size() + 1, kTempRandomLength).find_first_not_of(kTempLetters) ==
         std::string_view::npos;
}

CoreResult<ReplacingFile> ReplacingFile::create(const std::filesystem::path& target) {
  return create(target, NewFileCalls::system());
}

CoreResult<ReplacingFile> ReplacingFile::create(const std::filesystem::path& target,
                                                const NewFileCalls& calls) {
  const auto where = replacement_target(target, calls);
  if (!where) {
    return std::unexpected(where.error());
  }
  return create(*where, calls);
}

CoreResult<ReplacingFile> ReplacingFile::create(const ReplacementTarget& where,
                                                const NewFileCalls& calls) {
  UniqueFd folder(::fcntl(where.folder.get(), F_DUPFD_CLOEXEC, 0));
  if (folder.get() < 0) {
    return std::unexpected(new_file_error(where.shown_folder(), errno));
  }
  if (calls.at_step) {
    calls.at_step(ReplaceStep::kCreating, where.path);
  }
  std::string temp;
  const int fd = create_temp_beside(folder.get(), where.name,
                                    where.replaced ? &*where.replaced : nullptr, calls, temp);
  if (fd < 0) {
    return std::unexpected(new_file_error(where.shown_folder(), errno));
  }
  return ReplacingFile(std::move(folder), where.path, std::move(temp), UniqueFd(fd), calls.at_step);
}

ReplacingFile::ReplacingFile(
    UniqueFd folder, std::filesystem::path target, std::string temp, UniqueFd fd,
    std::function<void(ReplaceStep, const std::filesystem::path&)> at_step) noexcept
    : folder_(std::move(folder)),
      target_(std::move(target)),
      temp_(std::move(temp)),
      fd_(std::move(fd)),
      at_step_(std::move(at_step)) {}

ReplacingFile::ReplacingFile(ReplacingFile&& o) noexcept
    : folder_(std::move(o.folder_)),
      target_(std::move(o.target_)),
      temp_(std::move(o.temp_)),
      fd_(std::move(o.fd_)),
      at_step_(std::move(o.at_step_)) {
  o.temp_.clear();
}

ReplacingFile::~ReplacingFile() {
  if (!temp_.empty()) {
    ::unlinkat(folder_.get(), temp_.c_str(), 0);
  }
}

CoreResult<void> ReplacingFile::commit(Wait wait) {
  // Without the fsync the rename can reach the disk before the data, and a
  // power loss would leave a cut file in place of the old one.
  if (wait == Wait::ForDisk && ::fsync(fd_.get()) != 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  if (auto closed = fd_.close(); !closed) {
    return closed;
  }
  if (at_step_) {
    at_step_(ReplaceStep::kRenaming, target_);
  }
  const std::string name = target_.filename().string();
  if (::renameat(folder_.get(), temp_.c_str(), folder_.get(), name.c_str()) != 0) {
    return std::unexpected(rename_over_error(folder_.get(), folder_of(target_), name, errno));
  }
  temp_.clear();
  if (wait == Wait::None) {
    return {};
  }
  // The rename reaches the disk with its folder. The file is complete and in
  // place by now, so a folder that cannot be forced (some file systems
  // refuse) is no failure of the export.
  fsync_folder(folder_.get());
  return {};
}

}  // namespace vorlane::core
