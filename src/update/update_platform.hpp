#pragma once
// The updater's build constants and the names that tie a package to one
// platform. They are kept together so that a build for another platform, or a
// rename of the product, touches this file only.

#include <functional>
#include <string>
#include <string_view>

namespace vorlane::update {

/// The running program's version; the running side of every comparison.
inline constexpr std::string_view app_version = "0.1.0";

/// Host name of the maker's update server. Packages are accepted from this
/// host (and its "www." form) only.
inline constexpr std::string_view update_host = "updates.telquin.example";

/// Path of the update manifest on `update_host`.
inline constexpr std::string_view update_manifest_path = "/vorlane/latest.json";

/// The one key looked up in the manifest's `platforms` object.
inline constexpr std::string_view update_platform_key = "windows_x64";

/// Platform tag inside the User-Agent.
inline constexpr std::string_view update_user_agent_platform = "windows-x64";

/// File written beside the running executable before the swap.
inline constexpr std::string_view update_new_executable_name = "Vorlane.exe.new";

/// Appended to the running executable's path when it is moved aside.
inline constexpr std::string_view update_old_suffix = ".old";

/// An archive entry is the executable when its lower-cased name ends so.
inline constexpr std::string_view update_executable_entry_suffix = "vorlane.exe";

/// Whether an install swaps the running program for the new one and restarts
/// it. Not here: the program is a Windows executable this platform cannot
/// run, so the verified package is saved to Downloads and shown instead.
inline constexpr bool update_replaces_program = false;

/// Saved archive name: prefix, sanitized version, suffix.
inline constexpr std::string_view update_saved_archive_prefix = "Vorlane-";
inline constexpr std::string_view update_saved_archive_suffix = "-win-x64.zip";

/// The GUI context's thread-safe repaint request, as the updater threads take
/// it; may be empty.
using RepaintFn = std::function<void()>;

/// "https://" + update_host + "/vorlane/latest.json".
std::string default_manifest_url();

/// "Vorlane/{app_version} (windows-x64)".
std::string update_user_agent();

}  // namespace vorlane::update
