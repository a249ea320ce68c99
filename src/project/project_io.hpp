#pragma once
// The `.vorlane` project file: one file that carries the project and its
// audio.
//
// Layout (integers little-endian): the 8 ASCII bytes "VORLANE1"; u64 L, the
// manifest's length in bytes (1 to 64 MiB on reading); L bytes of compact
// JSON manifest (project_manifest.hpp); then each asset's interleaved f32
// samples, in the order of the manifest's `assets`, with no gaps and nothing
// after them.
//
// Design notes:
// - Both operations run on worker-pool threads. Saving works on a copy of the
//   project and reads the assets through their shared read-only mappings;
//   loading builds a new Timeline and touches nothing shared except the id
//   counters.
// - Saving writes "<target with extension vorlane.tmp>", forces it to disk and
//   renames it over the target; a failed save leaves the temporary file and
//   an untouched target. Saves to one target are serialised process-wide, so
//   two jobs never write the same temporary file at once.
// - Loading streams each payload through one 256 KiB buffer into a new sample
//   cache file; on any failure every cache file made so far is deleted.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/error.hpp"
#include "model/timeline.hpp"

namespace vorlane::project {
using core::CoreResult;
using model::Timeline;

inline constexpr char kProjectMagic[8] = {'V', 'O', 'R', 'L', 'A', 'N', 'E', '1'};
/// Largest manifest accepted on reading, in bytes.
inline constexpr std::uint64_t kMaxManifestBytes = 64ull * 1024 * 1024;
/// Buffer size of project file reads and writes.
inline constexpr std::size_t kProjectIoBufferBytes = 262144;

/// The temporary file a save to `target` writes first: `target` with its
/// extension replaced by "vorlane.tmp" (song.vorlane and song both give
/// song.vorlane.tmp).
std::filesystem::path project_temp_path(const std::filesystem::path& target);

/// Writes `project` to `target`. Errors: Io (parent folder, temporary file,
/// write, flush, rename), Encode "Manifest JSON: {}".
CoreResult<void> save_project(const Timeline& project, const std::filesystem::path& target);

/// Reads a project file into a new Timeline (named as stored, `file_path` =
/// `path`, unmodified, revision 1). Errors are Io or Decode with the texts
/// the user sees after "I/O error: " / "Audio decode error: ".
CoreResult<Timeline> load_project_file(const std::filesystem::path& path);

/// What the open job reports: the project, or the display text of the error
/// that stopped the load; and the time the load took.
struct ProjectLoadResult {
  std::unique_ptr<Timeline> project;  // set on success
  std::string error;                  // the error's display text otherwise
  double elapsed_ms = 0.0;
};

/// The open job's body: loads `path`, hands exactly one result to `send`,
/// then calls `request_repaint`.
void read_project_file(const std::filesystem::path& path,
                       const std::function<void(ProjectLoadResult)>& send,
                       const std::function<void()>& request_repaint);

}  // namespace vorlane::project
