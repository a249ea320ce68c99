#include "core/file_io.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace vorlane::core {

CoreResult<void> write_all(int fd, std::span<const std::byte> bytes) {
  return write_all(fd, bytes, [](int f, const void* p, std::size_t n) { return ::write(f, p, n); });
}

CoreResult<void> write_all(int fd, std::span<const std::byte> bytes, const WriteCall& call) {
  const std::byte* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = call(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(CoreError::io_errno(errno));
    }
    if (n == 0) {
      return std::unexpected(CoreError::io("failed to write whole buffer"));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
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

CoreResult<int> create_replacing(const std::filesystem::path& path, mode_t mode) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      return std::unexpected(CoreError::io(
          fmt::format("{} is in the way and is not a regular file; it was left as it is",
                      path.string()),
          EEXIST));
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      return std::unexpected(CoreError::io_errno(errno));
    }
  }
  // O_EXCL refuses whatever appeared at the name meanwhile, a link included.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  return fd;
}

namespace {

// The one home of the rule: a replacement takes the permissions of the
// regular file it replaces, whose `stat` the caller has.
void keep_mode(const struct stat& replaced, int fd) {
  if (S_ISREG(replaced.st_mode)) {
    ::fchmod(fd, replaced.st_mode & 07777);
  }
}

}  // namespace

void keep_mode_of(const std::filesystem::path& replaced, int fd) {
  struct stat st {};
  if (::stat(replaced.c_str(), &st) == 0) {
    keep_mode(st, fd);
  }
}

// ---- ReplacingFile ------------------------------------------------------------

namespace {

constexpr std::string_view kTempLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTempRandomLength = 6;
constexpr std::string_view kTempSuffix = ".tmp";

/// Creates "<path>.XXXXXX.tmp" (six random letters or digits), exclusive,
/// never through a link, close-on-exec, with 0666 before the umask: the
/// system then gives a new file the permissions the user's umask (or the
/// folder's default access list) asks for, as for any file a program makes,
/// where mkstemp's fixed 0600 would hide them. Returns the descriptor and
/// sets `name`, or -1 with errno set.
int create_temp_beside(const std::filesystem::path& path, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[kTempRandomLength];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      return -1;
    }
    name = path.string() + ".";
    for (const unsigned char r : random) {
      name += kTempLetters[r % kTempLetters.size()];
    }
    name += kTempSuffix;
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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
  struct stat st {};
  const bool regular = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // A link to a regular file (a settings file kept elsewhere and linked in)
  // is written through: the file it leads to is replaced beside itself and
  // the link stays. A link to anything else is replaced as any other file.
  std::filesystem::path where = target;
  struct stat link_st {};
  if (regular && ::lstat(target.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode)) {
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::canonical(target, ec);
    if (ec) {
      return std::unexpected(CoreError::io_errno(ec.value()));
    }
    where = std::move(resolved);
  }
  std::string name;
  const int fd = create_temp_beside(where, name);
  if (fd < 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  ReplacingFile file(where, std::filesystem::path(name), fd);
  if (regular) {
    keep_mode(st, fd);  // the target was looked at above; no second look
  }
  return file;
}

ReplacingFile::ReplacingFile(ReplacingFile&& o) noexcept
    : target_(std::move(o.target_)), temp_(std::move(o.temp_)), fd_(o.fd_) {
  o.temp_.clear();
  o.fd_ = -1;
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
  }
}

CoreResult<void> ReplacingFile::commit(Wait wait) {
  // Without the fsync the rename can reach the disk before the data, and a
  // power loss would leave a cut file in place of the old one.
  if (wait == Wait::ForDisk && ::fsync(fd_) != 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  const int rc = ::close(std::exchange(fd_, -1));
  if (rc != 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  temp_.clear();
  if (wait == Wait::None) {
    return {};
  }
  // The rename reaches the disk with its folder. The file is complete and in
  // place by now, so a folder that cannot be forced (some file systems
  // refuse) is no failure of the export.
  const std::filesystem::path parent = target_.parent_path();
  const int dir = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace vorlane::core
