#include "core/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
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

// ---- ReplacingFile ------------------------------------------------------------

CoreResult<ReplacingFile> ReplacingFile::create(const std::filesystem::path& target) {
  std::string name = target.string() + ".XXXXXX.tmp";
  const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  ReplacingFile file(target, std::filesystem::path(name), fd);
  // The replacement keeps the permissions of the file it replaces.
  struct stat st {};
  const mode_t mode =
      ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : 0644;
  ::fchmod(fd, mode);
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

CoreResult<void> ReplacingFile::commit() {
  // Without the fsync the rename can reach the disk before the data, and a
  // power loss would leave a cut file in place of the old one.
  if (::fsync(fd_) != 0) {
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
