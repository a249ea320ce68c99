#include "core/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace vorlane::core
