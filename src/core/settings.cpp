#include "core/settings.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <span>
#include <system_error>
#include <vector>

#include <spdlog/spdlog.h>

namespace vorlane::core {

namespace {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) {
    return std::nullopt;
  }
  return std::string(v);
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

/// How long a temporary file of a setting may be in use. A value is written
/// and renamed within milliseconds, so one not written to for this long is
/// what a crash left; a younger one may be a second running copy's save in
/// progress, which would fail if its file went.
constexpr auto kLiveTempAge = std::chrono::minutes(1);

/// Closes a folder listing however the sweep ends.
struct ListingCloser {
  void operator()(DIR* d) const noexcept { ::closedir(d); }
};

/// Removes the user's own regular files in the folder held at `folder`
/// (read as `shown_folder`) that are temporary names of `name` and have not
/// been written to for kLiveTempAge, or are dated more than that ahead of
/// now (a clock set back, a folder copied from a machine whose clock ran
/// ahead), which would otherwise stay until the clock caught up. Through the
/// held folder alone: another user who swaps a folder on the way meanwhile
/// steers no removal into another folder. Another user's file of such a
/// name, in a folder they share with the user, is theirs, not a leftover.
void remove_temps_of(int folder, const std::filesystem::path& shown_folder, std::string_view name) {
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) {
    return;
  }
  // Held from here, so that every way out (an allocation that fails on the
  // way included) closes the folder.
  const std::unique_ptr<DIR, ListingCloser> entries(::fdopendir(listed));
  if (!entries) {
    ::close(listed);
    return;
  }
  const uid_t user = ::geteuid();
  std::vector<std::string> stale;
  const auto now = std::chrono::system_clock::now();
  while (const dirent* e = ::readdir(entries.get())) {
    struct stat st {};
    if (!ReplacingFile::is_temp_name_of(e->d_name, name) ||
        ::fstatat(listed, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != user) {
      continue;
    }
    const auto written = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) +
            std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    if (now - written >= kLiveTempAge || written - now > kLiveTempAge) {
      stale.emplace_back(e->d_name);
    }
  }
  for (const std::string& file : stale) {
    if (::unlinkat(listed, file.c_str(), 0) == 0) {
      spdlog::info("removed {}, left half-written by an earlier run",
                   (shown_folder / file).string());
    }
  }
}

/// Reads from `fd` until `buf` is full or the file ends: the bytes read, or
/// -1 with errno set.
ssize_t read_up_to(int fd, std::span<char> buf) {
  std::size_t got = 0;
  while (got < buf.size()) {
    const ssize_t n = read_some(fd, buf.data() + got, buf.size() - got);
    if (n < 0) {
      return -1;
    }
    if (n == 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

/// Puts `value` in place of what the regular file open at `fd` holds (its
/// `old_size` bytes), never leaving it worse than it was: the new bytes go
/// over the old from the start and only then is the file cut to the new
/// length, so a reader never finds it empty; when a write fails part-way
/// (a quota, a full disk), the old bytes and the old length are put back.
CoreResult<void> overwrite(int fd, off_t old_size, std::string_view value, const WriteCall& call) {
  // Only what the new value covers is lost by the write.
  std::string old(std::min(value.size(), static_cast<std::size_t>(old_size)), '\0');
  const ssize_t got = read_up_to(fd, old);
  if (got < 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  old.resize(static_cast<std::size_t>(got));
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  CoreResult<void> done = write_all(fd, std::as_bytes(std::span(value.data(), value.size())), call);
  if (done && ::ftruncate(fd, static_cast<off_t>(value.size())) != 0) {
    done = std::unexpected(CoreError::io_errno(errno));
  }
  if (!done) {
    // Best effort: the old bytes go back into blocks the file already had,
    // which a full disk or a quota does not refuse.
    if (::lseek(fd, 0, SEEK_SET) == 0 &&
        write_all(fd, std::as_bytes(std::span(old.data(), old.size())))) {
      [[maybe_unused]] const int cut = ::ftruncate(fd, old_size);
    }
  }
  return done;
}

/// Writes `value` in place into the file found at `where`, where the
/// setting `path` is written (`replacement_target`): for a settings file,
/// often linked in from a folder the user cannot write, that is itself
/// writable. Not atomic (a crash in the write may leave part of the new
/// value over the old), which beats a choice lost at every start. `refused`
/// is why the folder took no new file, reported when there is no file to
/// write either.
bool write_in_place(const std::filesystem::path& path, const ReplacementTarget& where,
                    std::string_view value, const WriteCall& call, const CoreError& refused) {
  // Only through links that a new file would be written through: a link
  // another user planted in the folder is left a link, no file of the
  // user's to write.
  if (!where.replaced) {
    // No file yet, a link to none, or a link that is not followed: the
    // folder's refusal is the failure.
    spdlog::warn("settings file {} could not be written: the folder {} takes no new file: {}",
                 path.string(), path.parent_path().string(),
                 std::system_category().message(refused.os_errno()));
    return false;
  }
  // The file found when the name was looked at, opened through its held
  // folder: a link (or a FIFO, which must not hold the window) put at the
  // name since is not written through, and another file there is not
  // written. Read as well as written: the old value is put back if the new
  // one cannot be written.
  UniqueFd file(::openat(where.folder.get(), where.name.c_str(),
                         O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) {
    spdlog::warn("settings file {} could not be written: {}", where.path.string(),
                 CoreError::io_errno(errno).display());
    return false;
  }
  struct stat st {};
  CoreResult<void> done;
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    done = std::unexpected(CoreError::io("not a regular file"));
  } else if (st.st_dev != where.replaced->st.st_dev || st.st_ino != where.replaced->st.st_ino) {
    done = std::unexpected(CoreError::io("another file took its name meanwhile"));
  } else {
    done = overwrite(file.get(), st.st_size, value, call);
  }
  if (auto closed = file.close(); !closed && done) {
    done = closed;
  }
  if (!done) {
    spdlog::warn("settings file {} could not be written: {}", where.path.string(),
                 done.error().display());
    return false;
  }
  spdlog::info("settings file {} written in place: its folder takes no new file",
               where.path.string());
  return true;
}

/// Why the user may not write the regular file found at `where` (errno), as
/// one the user made read-only; none when there was no such file (a link
/// another user planted is replaced itself) or it may be written. The
/// user's own rights decide: root's take any file.
std::optional<int> write_refused(const ReplacementTarget& where) {
  if (!where.replaced || ::faccessat(where.folder.get(), where.name.c_str(), W_OK,
                                     AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0) {
    return std::nullopt;
  }
  return errno;
}

}  // namespace

std::optional<std::filesystem::path> app_data_dir() {
  if (auto appdata = env("APPDATA")) {
    return std::filesystem::path(*appdata) / "Vorlane";
  }
  if (auto profile = env("USERPROFILE")) {
    return std::filesystem::path(*profile) / "AppData" / "Roaming" / "Vorlane";
  }
#ifndef _WIN32
  // The per-user roaming folder of this platform; an empty value is unset.
  if (auto xdg = env("XDG_CONFIG_HOME"); xdg && !xdg->empty()) {
    return std::filesystem::path(*xdg) / "Vorlane";
  }
  if (auto home = env("HOME"); home && !home->empty()) {
    return std::filesystem::path(*home) / ".config" / "Vorlane";
  }
#endif
  return std::nullopt;
}

std::optional<std::string> read_setting_file(std::string_view name) {
  auto dir = app_data_dir();
  if (!dir) {
    return std::nullopt;
  }
  const std::filesystem::path path = *dir / std::filesystem::path(name);
  // Non-blocking: opening a FIFO for reading would otherwise wait for a
  // writer, and start-up with it. Only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return std::nullopt;
  }
  struct stat st {};
  std::optional<std::string> text;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    spdlog::warn("settings file {} is not a regular file; ignored", path.string());
  } else if (st.st_size > static_cast<off_t>(kSettingFileMaxBytes)) {
    spdlog::warn("settings file {} holds more than {} bytes; ignored", path.string(),
                 kSettingFileMaxBytes);
  } else {
    // One byte more than the cap tells a file that grew since the fstat.
    std::string buf(kSettingFileMaxBytes + 1, '\0');
    const ssize_t got = read_up_to(fd, buf);
    if (got > static_cast<ssize_t>(kSettingFileMaxBytes)) {
      spdlog::warn("settings file {} holds more than {} bytes; ignored", path.string(),
                   kSettingFileMaxBytes);
    } else if (got >= 0) {
      buf.resize(static_cast<std::size_t>(got));
      text = std::move(buf);
    }
  }
  ::close(fd);
  return text;
}

std::optional<std::string> read_setting(std::string_view name) {
  auto text = read_setting_file(name);
  if (!text) {
    return std::nullopt;
  }
  std::string s = std::move(*text);
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && is_space(s[b])) {
    ++b;
  }
  while (e > b && is_space(s[e - 1])) {
    --e;
  }
  return s.substr(b, e - b);
}

bool write_setting(std::string_view name, std::string_view value) {
  return write_setting(name, value, ::write);
}

bool write_setting(std::string_view name, std::string_view value, const WriteCall& call) {
  return write_setting(name, value, call, NewFileCalls::system());
}

bool write_setting(std::string_view name, std::string_view value, const WriteCall& call,
                   const NewFileCalls& calls) {
  auto dir = app_data_dir();
  if (!dir) {
    return false;
  }
  if (auto made = create_folders(*dir); !made) {
    spdlog::warn("settings file {} could not be written: {}",
                 (*dir / std::filesystem::path(name)).string(), made.error().display());
    return false;
  }
  // Never opened by its name: a FIFO there would hold the window until a
  // reader came. The value goes to a new file beside it, which then takes
  // the name, so that a crash never leaves a half-written setting. Whatever
  // had the name (a FIFO, a device, a link to one) is replaced; a link to a
  // regular file is written through; a folder cannot be replaced and is
  // refused. Only a folder that takes no new file has its regular file
  // written in place.
  const std::filesystem::path path = *dir / std::filesystem::path(name);
  // The file the value replaces, links followed as the new file follows
  // them; looked at once, for the check, the new file and the write in
  // place alike: looked at again, a link moved in between would have the
  // check guard one file while another was written.
  const auto where = replacement_target(path, calls);
  if (!where) {
    spdlog::warn("settings file {} could not be written: {}", path.string(),
                 where.error().display());
    return false;
  }
  // A file the user made read-only keeps its value, as it would if it were
  // written in place: a new file beside it must not take its name instead.
  if (const auto refused = write_refused(*where)) {
    spdlog::warn("settings file {} could not be written: {}", path.string(),
                 CoreError::io_errno(*refused).display());
    return false;
  }
  auto file = ReplacingFile::create(*where, calls);
  // The folder refuses new files while the file itself may still take a
  // value.
  if (!file && folder_refuses_new_files(file.error().os_errno())) {
    return write_in_place(path, *where, value, call, file.error());
  }
  if (!file) {
    spdlog::warn("settings file {} could not be written: {}", path.string(),
                 file.error().display());
    return false;
  }
  auto done = write_all(file->fd(), std::as_bytes(std::span(value.data(), value.size())), call);
  if (done) {
    // No wait for the disk: a choice is written on the window's thread, and
    // a flush there stalls the window while a recording writes to the same
    // disk. The rename alone keeps the value whole (old or new) for every
    // reader and across a crash of the program; only a crash of the system
    // may lose the latest choice, which is one click to make again.
    done = file->commit(ReplacingFile::Wait::None);
  }
  if (!done) {
    spdlog::warn("settings file {} could not be written: {}", path.string(),
                 done.error().display());
    return false;
  }
  return true;
}

namespace {

/// Whether the folders held at `a` and `b` are one.
bool same_folder(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

void remove_stale_setting_temps(std::span<const std::string_view> names) {
  remove_stale_setting_temps(names, NewFileCalls::system());
}

void remove_stale_setting_temps(std::span<const std::string_view> names,
                                const NewFileCalls& calls) {
  const auto dir = app_data_dir();
  if (!dir) {
    return;
  }
  const UniqueFd folder(::open(dir->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    return;
  }
  for (const std::string_view name : names) {
    remove_temps_of(folder.get(), *dir, name);
    // A settings file linked in from elsewhere is written beside the file
    // the link leads to.
    if (const auto target = replacement_target(*dir / std::filesystem::path(name), calls);
        target && (target->name != name || !same_folder(target->folder.get(), folder.get()))) {
      if (calls.at_step) {
        calls.at_step(ReplaceStep::kSweeping, target->path);
      }
      remove_temps_of(target->folder.get(), target->shown_folder(), target->name);
    }
  }
}

}  // namespace vorlane::core
