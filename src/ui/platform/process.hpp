#pragma once
// Start-up chores of the process: removing the file an earlier self-update
// left beside the executable, lifting the open-file limit (every loaded
// asset keeps its cache file open, and the common soft limit of 1,024 would
// stop a large project from loading), and turning a write past the file-size
// limit into an error instead of the end of the process.

#include <filesystem>
#include <optional>

namespace vorlane::ui::platform {

/// The running executable's path (/proc/self/exe); none when unknown.
std::optional<std::filesystem::path> running_executable();

/// Deletes "<exe>.old" beside `exe` when it exists. Never fails: a missing
/// executable path, a missing file or a refused deletion are ignored.
/// Returns whether a file was removed.
bool remove_update_leftover(const std::optional<std::filesystem::path>& exe);

struct FileLimit {
  unsigned long long soft = 0;
  unsigned long long hard = 0;
};

/// Raises the soft open-file limit to the hard one. Returns the limits in
/// force afterwards; none when they could not be read.
std::optional<FileLimit> raise_open_file_limit();

/// Ignores SIGXFSZ, so a write past the file-size limit (RLIMIT_FSIZE) fails
/// with EFBIG like one on a full disk, and a recording or an export ends
/// with an error the user sees, instead of the signal ending the process
/// with the user's unsaved work.
void ignore_file_size_signal();

}  // namespace vorlane::ui::platform
