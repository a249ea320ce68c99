#pragma once
// The per-user settings folder and its one-value text files. Nothing is
// cached: the folder is computed each time a setting is read or written.

#include <cstddef>
#include <filesystem>
#include <functional>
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

/// The settings files the program writes, each named here once: the writers
/// take their names from these and the start-up sweep walks kSettingFiles,
/// so a setting added to the list is swept too.
inline constexpr std::string_view kLanguageFile = "language.txt";
inline constexpr std::string_view kThemeFile = "theme.txt";
inline constexpr std::string_view kKeymapFile = "keymap.txt";
inline constexpr std::string_view kTourSeenFile = "tour_seen_v1.txt";
inline constexpr std::string_view kAudioOutputFile = "audio_output.txt";
inline constexpr std::string_view kSettingFiles[] = {kLanguageFile, kThemeFile, kKeymapFile,
                                                     kTourSeenFile, kAudioOutputFile};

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
/// value) but without waiting for the disk. When the folder refuses the new
/// file beside the setting (EACCES, EPERM, EROFS), as the folder of a file
/// linked in from elsewhere may, an existing regular file is written in
/// place instead; should that write fail, the file keeps its old value. A
/// settings file the user may not write (made read-only) is left as it is.
/// Failures are logged and otherwise ignored; returns whether it wrote.
bool write_setting(std::string_view name, std::string_view value);
/// The same through `call` in place of write(2).
bool write_setting(std::string_view name, std::string_view value, const WriteCall& call);

/// The same through `calls` in place of the system's calls that look at
/// the name and make the new file (tests make the folder refuse it, or
/// change a folder between the steps).
bool write_setting(std::string_view name, std::string_view value, const WriteCall& call,
                   const NewFileCalls& calls);

/// Removes what writes of the settings files `names` left when the program
/// died between writing a value and renaming it into place: the user's own
/// regular files named "<name>.XXXXXX.tmp" (six letters or digits) in the
/// settings folder, and beside the file a settings file links to, that have
/// not been written to for a minute: a younger one may be a save another running copy of the
/// program is making. One dated more than a minute ahead of the clock is
/// stale too. Nothing else is touched. For the program's start.
void remove_stale_setting_temps(std::span<const std::string_view> names);
/// The same, looking where a settings file links to through `calls` (tests
/// change a folder between the look and the sweep).
void remove_stale_setting_temps(std::span<const std::string_view> names, const NewFileCalls& calls);

}  // namespace vorlane::core
