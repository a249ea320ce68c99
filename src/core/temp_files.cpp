#include "core/temp_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace vorlane::core {

namespace {

constexpr std::string_view kPrefix = ".tmp";
constexpr std::size_t kRandomChars = 6;
// Other programs name their temporary files ".tmp" + six + ".wav" too: the
// tag after the random part is what makes a name ours alone.
constexpr std::string_view kOurTag = ".vorlane";
constexpr std::array<std::string_view, 2> kSuffixes = {".sf32", ".wav"};

bool alphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// ".tmp" + six of A-Z, a-z, 0-9 + our tag + one of our suffixes.
bool named_like_ours(std::string_view name) {
  if (!name.starts_with(kPrefix) || name.size() < kPrefix.size() + kRandomChars) {
    return false;
  }
  for (std::size_t i = 0; i < kRandomChars; ++i) {
    if (!alphanumeric(name[kPrefix.size() + i])) {
      return false;
    }
  }
  std::string_view suffix = name.substr(kPrefix.size() + kRandomChars);
  if (!suffix.starts_with(kOurTag)) {
    return false;
  }
  suffix.remove_prefix(kOurTag.size());
  for (const std::string_view s : kSuffixes) {
    if (suffix == s) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::filesystem::path temp_folder() {
  const char* env = std::getenv("TMPDIR");
  if (env != nullptr && *env != '\0') {
    return env;
  }
  return "/tmp";
}

CoreResult<LockedTempFile> create_locked_temp_file(std::string_view suffix) {
  // mkostemps draws the six characters from A-Z, a-z and 0-9 and tries
  // another name when one exists; the file is created O_EXCL, mode 0600.
  std::string name = (temp_folder() / (std::string(kPrefix) + "XXXXXX")).string();
  name += kOurTag;
  name += suffix;
  const int fd =
      ::mkostemps(name.data(), static_cast<int>(kOurTag.size() + suffix.size()), O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  // A shared lock: a later run's exclusive try fails while we live.
  while (::flock(fd, LOCK_SH) != 0) {
    if (errno != EINTR) {
      const int err = errno;
      ::unlink(name.c_str());
      ::close(fd);
      return std::unexpected(CoreError::io_errno(err));
    }
  }
  return LockedTempFile{std::filesystem::path(name), fd};
}

std::size_t remove_orphan_temp_files(const std::filesystem::path& dir) {
  std::size_t removed = 0;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) {
    return 0;
  }
  const uid_t me = ::geteuid();
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) {
      break;
    }
    const std::filesystem::path path = it->path();
    if (!named_like_ours(path.filename().string())) {
      continue;
    }
    // Never through a link, never another user's file, never blocking on
    // a special file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (::unlink(path.c_str()) == 0) {
        ++removed;
      }
    }
    ::close(fd);
  }
  return removed;
}

}  // namespace vorlane::core
