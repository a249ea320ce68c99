#pragma once
// Download, verification and install of an update package.
//
// `download_update` is the body of the download thread: address rule, digest
// form, download, SHA-256 check, then `install_update_zip`, which extracts the
// executable (zip_reader.hpp) and swaps it for the running one by two renames
// with rollback, or saves the verified archive to the Downloads folder when
// the swap cannot or may not be done. After a swap a relaunch thread starts
// the new executable and ends the process. The package is the other
// platform's build, so this build never swaps: it always saves and shows the
// verified archive (`can_replace_running_program`).
//
// All file work goes through `UpdateFileOps`, whose default members do the
// real thing; tests override single steps to make them fail.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "update/http_client.hpp"
#include "update/update_platform.hpp"
#include "update/update_version.hpp"

namespace vorlane::update {

/// Time limit of the package download.
inline constexpr std::uint32_t update_download_timeout_ms = 180'000;

struct UpdateInstallOutcome {
  enum class Kind : std::uint8_t { Installed, SavedZip };
  Kind kind = Kind::Installed;
  std::string version;         ///< sanitized manifest version
  std::filesystem::path path;  ///< the saved archive (SavedZip only)

  static UpdateInstallOutcome installed(std::string version) {
    return {Kind::Installed, std::move(version), {}};
  }
  static UpdateInstallOutcome saved_zip(std::string version, std::filesystem::path path) {
    return {Kind::SavedZip, std::move(version), std::move(path)};
  }
  bool operator==(const UpdateInstallOutcome&) const = default;
};

/// What the download thread sends: the outcome or an English error text.
struct UpdateInstallMessage {
  std::expected<UpdateInstallOutcome, std::string> result;
};

using UpdateInstallSink = std::function<void(UpdateInstallMessage)>;

/// Whether a package address may be downloaded: after trimming, it begins
/// with "https://" + update_host + "/" or "https://www." + update_host + "/"
/// (byte for byte, case-sensitive); or, when `loopback_allowed`, it is
/// "http://127.0.0.1:" or "http://localhost:" with a port of digits
/// (1 to 65535) followed by "/" or the end. Nothing else: no user info, no
/// other spelling of the host.
bool is_authorized_package_url(std::string_view url, bool loopback_allowed);

/// Loopback packages are allowed while `VORLANE_UPDATE_URL` is set to a
/// value that is not empty or blank (a developer pointing the updater at a
/// local server); an empty value is not a choice anyone made.
bool loopback_packages_allowed();

/// The expected digest trimmed and lower-cased when it is then exactly 64
/// hexadecimal digits; none otherwise.
std::optional<std::string> normalize_expected_sha256(std::string_view digest);

/// SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

/// `text` with every character dropped that is not an ASCII letter or digit,
/// "." or "-". Safe within one file name.
std::string sanitize_version(std::string_view text);

/// The file work of an install. Each default member does the real thing on
/// this system; a test overrides the steps it wants to fail or observe.
class UpdateFileOps {
 public:
  virtual ~UpdateFileOps() = default;
  /// The running executable's path (/proc/self/exe here); none if unknown.
  virtual std::optional<std::filesystem::path> running_executable();
  /// Writes `bytes` to `to`, replacing whatever file is there without
  /// following a link, with the permission bits of `mode_of` (or the new
  /// program could not start), flushed to disk. False on any failure, with
  /// nothing left at `to`.
  virtual bool write_new_executable(const std::filesystem::path& to,
                                    std::span<const std::uint8_t> bytes,
                                    const std::filesystem::path& mode_of);
  /// Deletes a file; failure is ignored by every caller.
  virtual void remove_file(const std::filesystem::path& path);
  virtual bool rename_file(const std::filesystem::path& from, const std::filesystem::path& to);
  /// Whether a downloaded program may take the running one's place. The
  /// package the server offers is the other platform's build: put in place
  /// here it could not start, and the next start would find no program. So
  /// false in this build; the verified archive is saved for the user.
  virtual bool can_replace_running_program();
  /// $USERPROFILE/Downloads when USERPROFILE is set to text, else
  /// $HOME/Downloads when HOME is, else the system's temporary folder.
  virtual std::filesystem::path fallback_folder();
  /// Creates the parent folders (failure ignored), then writes `bytes` to
  /// `path` without following a symbolic link, replacing a regular file of
  /// that name. The error is the system's text.
  virtual std::expected<void, std::string> save_archive(const std::filesystem::path& path,
                                                        std::span<const std::uint8_t> bytes);
  /// Shows the file in the file manager ("xdg-open" on its folder here);
  /// failure is ignored.
  virtual void reveal(const std::filesystem::path& path);
  /// Starts the relaunch thread (`relaunch_after_update`) for `executable`.
  virtual void start_relaunch(const std::filesystem::path& executable);
};

/// Extracts the executable from the verified archive and installs it when
/// the running program may be replaced, or saves the archive when it may
/// not or the swap fails. On `Installed` the relaunch has
/// been started. Nothing is written when extraction fails.
std::expected<UpdateInstallOutcome, std::string> install_update_zip(
    std::span<const std::uint8_t> archive, std::string_view sanitized_version, UpdateFileOps& ops);

/// Body of the relaunch thread: waits 350 ms, starts `executable` with no
/// arguments and the current environment (a failure to start is ignored),
/// then ends the whole process at once with exit code 0.
[[noreturn]] void relaunch_after_update(std::filesystem::path executable);

/// Address rule, digest form, download, SHA-256 check and install.
std::expected<UpdateInstallOutcome, std::string> run_update_download(
    std::string_view url, std::string_view expected_sha256, std::string_view version,
    const HttpGetFn& get, UpdateFileOps& ops);

/// Body of the download thread: one message to `send` (a throwing sender is
/// ignored), then one repaint request. `ops` defaults to the real file work.
void download_update(const UpdateInstallSink& send, std::string url, std::string expected_sha256,
                     std::string version, const RepaintFn& repaint,
                     const HttpGetFn& get = default_http_get(), UpdateFileOps* ops = nullptr);

}  // namespace vorlane::update
