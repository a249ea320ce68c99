#pragma once
// The per-user settings folder and its one-value text files. Nothing is
// cached: the folder is computed each time a setting is read or written.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/file_io.hpp"

namespace vorlane::core {

/// The settings folder: $APPDATA/Vorlane, else $USERPROFILE/AppData/Roaming/
/// Vorlane (a variable set to an empty text counts as set); on other systems,
/// when neither is set, $XDG_CONFIG_HOME/Vorlane, else $HOME/.config/Vorlane.
/// None when nothing applies. Only computes the path.
std::optional<std::filesystem::path> app_data_dir();

/// The largest settings file that is read (in bytes); every value is a word
/// or a device name.
inline constexpr std::size_t kSettingFileMaxBytes = 64 * 1024;

/// The whole settings file `name`, untouched; none when there is no folder or
/// the file cannot be read. Never blocks: only a regular file of at most
/// kSettingFileMaxBytes is read; anything else (a FIFO, a device, a folder, a
/// larger file) is absent, and logged.
std::optional<std::string> read_setting_file(std::string_view name);

/// Reads the settings file `name` with surrounding white space trimmed; none
/// when there is no folder or the file cannot be read.
std::optional<std::string> read_setting(std::string_view name);

/// Writes `value` (as given, no line end added) to the settings file `name`,
/// creating the folder first: atomically (a reader sees the old or the new
/// value) but without waiting for the disk. Failures are ignored; returns
/// whether it wrote.
bool write_setting(std::string_view name, std::string_view value);
/// The same through `call` in place of write(2).
bool write_setting(std::string_view name, std::string_view value, const WriteCall& call);

/// Removes what writes of the settings files `names` left when the program
/// died between writing a value and renaming it into place: regular files
/// named "<name>.XXXXXX.tmp" (six letters or digits) in the settings folder,
/// and beside the file a settings file links to. Nothing else is touched.
/// For the program's start.
void remove_stale_setting_temps(std::span<const std::string_view> names);

}  // namespace vorlane::core
