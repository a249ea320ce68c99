#pragma once
// The program's own files in the system's temporary folder: sample caches
// (".tmp" + six random characters + ".vorlane.sf32") and the float WAV an M4A
// export renders into (".tmp" + six + ".vorlane.wav"), and what a later run
// does with those a crashed or killed process left there.
//
// Design notes:
// - Each file is created exclusively (mode 0600, close-on-exec) and at once
//   takes a shared advisory lock (flock) on its open file description. The
//   lock lives exactly as long as some descriptor of the file is open in a
//   live process, and the system drops it when the process dies, however it
//   ends.
// - The ".vorlane" tag makes the names ours alone: other programs name their
//   temporary files ".tmp" + six + ".wav" or ".sf32" as well, and those are
//   never touched.
// - At start-up `remove_orphan_temp_files` deletes the files of our name
//   (owned by this user) that no process holds locked: a cache whose owner
//   is gone recovers nothing, and a multi-GB one would fill the disk. A
//   file of a live process is never touched; one that another run created
//   a moment ago and has not locked yet is still safe to unlink, as nothing
//   ever reopens these files by name.

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "core/error.hpp"

namespace vorlane::core {

/// $TMPDIR when set and not empty, else /tmp.
std::filesystem::path temp_folder();

/// A new temporary file of ours and its descriptor.
struct LockedTempFile {
  std::filesystem::path path;
  int fd = -1;
};

/// Creates ".tmp" + six random characters from A-Z, a-z, 0-9 + ".vorlane" +
/// `suffix` (".sf32" or ".wav") in `temp_folder()` and locks it as above. Io on
/// failure (nothing is left behind).
CoreResult<LockedTempFile> create_locked_temp_file(std::string_view suffix);

/// Deletes the files in `dir` named like those of `create_locked_temp_file`
/// that belong to this user and that no live process holds locked. Returns
/// how many were deleted.
std::size_t remove_orphan_temp_files(const std::filesystem::path& dir);

}  // namespace vorlane::core
