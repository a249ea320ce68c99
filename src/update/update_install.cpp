/*
 * Downloads and installs an update. `run_update_download` checks the package address and the
 * expected digest form, fetches the package, and compares its SHA-256 before `install_update_zip`
 * extracts the executable entry. If the file operations allow replacing the running program, the
 * executable is swapped and a relaunch thread starts. Otherwise the archive is saved under the
 * home Downloads folder (or a temporary one) and that folder is opened. `UpdateFileOps` carries
 * every filesystem and process step, so `download_update` uses the real operations unless a
 * pointer to other ones is passed.
 */
#include "update/update_install.hpp"

#include <openssl/evp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/child_process.hpp"
#include "core/file_io.hpp"
#include "update/update_platform.hpp"
#include "update/updater.hpp"
#include "update/zip_reader.hpp"

extern char** environ;

namespace vorlane::update {

namespace {

namespace fs = std::filesystem;

bool starts_with(std::string_view s, std::string_view prefix) {
  // `substr` clamps at the end, so a string shorter than the prefix compares unequal.
  return s.substr(0, prefix.size()) == prefix;
}

std::string errno_text(int err) {
  return std::error_code(err, std::generic_category()).message();
}

}  // namespace

// ---- address, digest and version forms -------------------------------------

bool is_authorized_package_url(std::string_view url, bool loopback_allowed) {
  const std::string_view s = trim_white_space(url);
  const std::string host(update_host);
  // The required "/" after the host keeps a longer host name that merely begins with the same text
  // from matching.
  if (starts_with(s, "https://" + host + "/") || starts_with(s, "https://www." + host + "/")) {
    return true;
  }
  if (!loopback_allowed || !starts_with(s, "http://")) {
    return false;
  }
  std::string_view rest = s.substr(7);
  if (starts_with(rest, "127.0.0.1:")) {
    rest.remove_prefix(10);
  } else if (starts_with(rest, "localhost:")) {
    rest.remove_prefix(10);
  } else {
    return false;
  }
  // The port: digits only, then the path or the end. Anything else here
  // (an "@" of user info, a second host) is refused.
  std::size_t digits = 0;
  std::uint32_t port = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
    port = port * 10 + static_cast<std::uint32_t>(rest[digits] - '0');
    // The length is checked on each digit, so at most five digits are read and `port` cannot
    // overflow. "8080/x" gives port 8080 followed by "/", which is accepted. "123456" is refused
    // at its sixth digit.
    if (++digits > 5) {
      return false;
    }
  }
  // A missing port, port 0, or a five-digit value above 65535 such as 70000 is refused.
  if (digits == 0 || port == 0 || port > 65535) {
    return false;
  }
  return digits == rest.size() || rest[digits] == '/';
}

bool loopback_packages_allowed() {
  // Set to something: an empty or blank value does not open the door.
  const char* v = std::getenv("VORLANE_UPDATE_URL");
  // This reads the same variable as the manifest address, but only requires it to be non-blank.
  return v != nullptr && !trim_white_space(v).empty();
}

std::optional<std::string> normalize_expected_sha256(std::string_view digest) {
  const std::string_view t = trim_white_space(digest);
  // The length is taken after trimming, so exactly 64 characters remain. Upper-case A-F is lowered
  // in place, and any other non-hex character fails.
  if (t.size() != 64) {
    return std::nullopt;
  }
  std::string out(t);
  for (char& c : out) {
    if (c >= 'A' && c <= 'F') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return std::nullopt;
    }
  }
  return out;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1) {
    // The empty string returned on failure can never equal a normalized 64-character digest, so
    // the integrity check then fails.
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // High nibble first, so the byte 0x3f becomes "3f".
    out.push_back(kHex[md[i] >> 4]);
    out.push_back(kHex[md[i] & 0x0F]);
  }
  return out;
}

// Keeps only ASCII letters, digits, dots and dashes, e.g. "v1.2/../x" becomes "v1.2..x". The
// result goes into the saved archive's file name.
std::string sanitize_version(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '-') {
      out.push_back(c);
    }
  }
  return out;
}

// ---- real file operations --------------------------------------------------

std::optional<fs::path> UpdateFileOps::running_executable() {
  std::error_code ec;
  // Linux's link to the running program; where it cannot be read, there is no executable to swap.
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) {
    return std::nullopt;
  }
  return p;
}

bool UpdateFileOps::write_new_executable(const fs::path& to, std::span<const std::uint8_t> bytes,
                                         const fs::path& mode_of) {
  struct stat st {};
  // The running file is stat'ed first, because its mode is copied onto the new one.
  if (::stat(mode_of.c_str(), &st) != 0) {
    return false;
  }
  const auto created = core::create_replacing(to, S_IRWXU);
  if (!created) {
    return false;
  }
  const int fd = *created;
  // Permission bits only: no set-id bits travel to the new file.
  const bool ok = core::write_all(fd, std::as_bytes(bytes)).has_value() &&
                  ::fchmod(fd, st.st_mode & 0777) == 0 && ::fsync(fd) == 0;
  // The descriptor is closed in every case, and any failure removes the partial file.
  if (::close(fd) != 0 || !ok) {
    ::unlink(to.c_str());
    return false;
  }
  return true;
}

void UpdateFileOps::remove_file(const fs::path& path) {
  ::unlink(path.c_str());
}

bool UpdateFileOps::rename_file(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool UpdateFileOps::can_replace_running_program() {
  // The real operations never swap in place, so installs always end in the saved-archive branch
  // unless substitute operations say otherwise.
  return false;
}

fs::path UpdateFileOps::fallback_folder() {
  // An empty variable would make a folder relative to wherever the program
  // was started; it counts as unset.
  for (const char* name : {"USERPROFILE", "HOME"}) {
    if (const char* home = std::getenv(name); home != nullptr && *home != '\0') {
      // USERPROFILE is tried before HOME; HOME=/home/u gives /home/u/Downloads.
      return fs::path(home) / "Downloads";
    }
  }
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : tmp;
}

std::expected<void, std::string> UpdateFileOps::save_archive(const fs::path& path,
                                                             std::span<const std::uint8_t> bytes) {
  std::error_code ec;
  // A failure here is left to surface through `create_replacing` just below.
  fs::create_directories(path.parent_path(), ec);
  const auto created = core::create_replacing(path, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
  if (!created) {
    return std::unexpected(created.error().text());
  }
  const int fd = *created;
  auto written = core::write_all(fd, std::as_bytes(bytes));
  const int close_rc = ::close(fd);
  // Read immediately after `close`, before another call can change it.
  const int close_err = errno;
  if (!written || close_rc != 0) {
    ::unlink(path.c_str());
    // The write's error takes precedence; the close error is reported only when the write
    // succeeded.
    return std::unexpected(written ? errno_text(close_err) : written.error().text());
  }
  return {};
}

void UpdateFileOps::reveal(const fs::path& path) {
  // The folder opens in the file manager; argv only, no shell, no wait.
  const std::string args[] = {"xdg-open", path.parent_path().string()};
  const std::optional<pid_t> pid = core::start_silent(args);
  if (!pid) {
    // When the opener cannot be started, revealing is skipped silently.
    return;
  }
  try {
    // The detached thread waits for the child so it is reaped.
    std::thread([child = *pid] { (void)core::wait_child(child); }).detach();
  } catch (const std::system_error&) {
    // Without a reaper the child stays a zombie until the program ends.
  }
}

void UpdateFileOps::start_relaunch(const fs::path& executable) {
  try {
    // Detached, because `relaunch_after_update` ends the whole process and never returns.
    std::thread(relaunch_after_update, executable).detach();
  } catch (const std::system_error& e) {
    // The new executable is already in place; it runs at the next start.
    spdlog::warn("update installed but the relaunch thread could not start: {}", e.what());
  }
}

// ---- install ----------------------------------------------------------------

namespace {

// Swaps the running executable X for `program`: write N, drop an old D,
// move X to D, move N to X; a failed move undoes what came before it. The
// path of X once swapped; none when the swap failed and the folder is back
// as it was (but for an old D, which is gone).
std::optional<fs::path> swap_executable(std::span<const std::uint8_t> program, UpdateFileOps& ops) {
  const auto exe = ops.running_executable();
  if (!exe || exe->empty()) {
    return std::nullopt;
  }
  const fs::path folder = exe->parent_path();
  if (folder.empty()) {
    return std::nullopt;
  }
  const fs::path fresh = folder / update_new_executable_name;
  // The set-aside name is the executable's full path with the suffix appended, so it lies in the
  // same folder.
  const fs::path aside = fs::path(exe->native() + std::string(update_old_suffix));
  if (!ops.write_new_executable(fresh, program, *exe)) {
    return std::nullopt;
  }
  // A leftover from an earlier update is removed first.
  ops.remove_file(aside);
  if (!ops.rename_file(*exe, aside)) {
    ops.remove_file(fresh);
    return std::nullopt;
  }
  if (!ops.rename_file(fresh, *exe)) {
    // The second move failed, so the original is moved back before the fresh file is discarded.
    ops.rename_file(aside, *exe);
    ops.remove_file(fresh);
    return std::nullopt;
  }
  return *exe;
}

}  // namespace

std::expected<UpdateInstallOutcome, std::string> install_update_zip(
    std::span<const std::uint8_t> archive, std::string_view sanitized_version, UpdateFileOps& ops) {
  // The archive must hold an entry ending in the executable suffix; otherwise the extractor's
  // error is returned unchanged.
  auto program = extract_zip_entry_by_suffix(archive, update_executable_entry_suffix);
  if (!program) {
    return std::unexpected(std::move(program.error()));
  }
  const std::string version(sanitized_version);
  // A failed swap falls through to saving the archive, so the user still receives the package.
  if (ops.can_replace_running_program()) {
    if (const auto exe = swap_executable(*program, ops)) {
      ops.start_relaunch(*exe);
      return UpdateInstallOutcome::installed(version);
    }
  }

  // For example, prefix + "1.3.0" + suffix. The version was already reduced by `sanitize_version`
  // in `run_update_download`.
  const fs::path file = ops.fallback_folder() / fmt::format("{}{}{}", update_saved_archive_prefix,
                                                            version, update_saved_archive_suffix);
  if (auto saved = ops.save_archive(file, archive); !saved) {
    return std::unexpected(fmt::format("Failed to save update ZIP: {}", saved.error()));
  }
  ops.reveal(file);
  return UpdateInstallOutcome::saved_zip(version, file);
}

void relaunch_after_update(fs::path executable) {
  // Waits 350 ms, then spawns the new executable with no arguments and the current environment.
  // This process ends whatever the spawn returns.
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  std::string path = executable.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
  // No clean-up, no destructors: the new program has taken over.
  ::_exit(0);
}

// ---- download -----------------------------------------------------------------

std::expected<UpdateInstallOutcome, std::string> run_update_download(
    std::string_view url, std::string_view expected_sha256, std::string_view version,
    const HttpGetFn& get, UpdateFileOps& ops) {
  const std::string_view address = trim_white_space(url);
  // Nothing is fetched until both the address and the digest form pass.
  if (!is_authorized_package_url(address, loopback_packages_allowed())) {
    return std::unexpected("Update URL is not from an authorized Telquin domain.");
  }
  const auto expected = normalize_expected_sha256(expected_sha256);
  if (!expected) {
    return std::unexpected("Invalid expected SHA-256 checksum in update manifest.");
  }
  auto response = get(address, update_download_timeout_ms, http_body_cap);
  if (!response) {
    return std::unexpected(std::move(response.error()));
  }
  if (response->status < 200 || response->status > 299) {
    return std::unexpected(fmt::format("Download failed with HTTP {}", response->status));
  }
  // The body is never truncated by the client, so the digest covers the whole package.
  const std::string actual = sha256_hex(response->body);
  if (actual != *expected) {
    return std::unexpected(
        fmt::format("SHA-256 integrity check failed (expected {}, got {}).", *expected, actual));
  }
  // The sanitized version is what names the saved archive and the outcome.
  return install_update_zip(response->body, sanitize_version(version), ops);
}

void download_update(const UpdateInstallSink& send, std::string url, std::string expected_sha256,
                     std::string version, const RepaintFn& repaint, const HttpGetFn& get,
                     UpdateFileOps* ops) {
  UpdateFileOps real;
  report_update_result(
      "Update failed",
      [&] {
        return run_update_download(url, expected_sha256, version, get,
                                   ops != nullptr ? *ops : real);
      },
      [&](std::expected<UpdateInstallOutcome, std::string> result) {
        send(UpdateInstallMessage{std::move(result)});
      },
      repaint);
}

}  // namespace vorlane::update
