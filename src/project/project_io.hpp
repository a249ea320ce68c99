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
// - Saving creates "<target with extension vorlane.tmp>" afresh (never
//   through a link), copies the payloads from the cache files inside the
//   kernel where it can, forces the file to disk, renames it over the target
//   and forces the folder to disk; only then is the replaced file let go of,
//   on a thread of its own (freeing a large file's blocks takes long and the
//   user's data is safe by then); a failed save removes the temporary file
//   and leaves the target untouched. Saves through one temporary file are serialised
//   process-wide ("song" and "song.vorlane" share one; the lock is keyed by
//   the folder's identity and the name, however the path is spelt), so two
//   jobs never write it at once. Once the target is looked at, every step
//   goes through its folder held open, never by its path.
// - Loading streams each payload through one 1 MiB buffer into a new sample
//   cache file and builds its peak pyramid from the same buffer; on any
//   failure every cache file made so far is deleted.
// - Reading holds sample rates to 8000..768000 Hz (above is refused) and
//   every dB setting to the range of its control, so no file can make a
//   render non-finite or size a buffer from an absurd rate.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "core/file_io.hpp"
#include "model/timeline.hpp"

namespace vorlane::project {
using core::CoreResult;
using model::Timeline;

inline constexpr char kProjectMagic[8] = {'V', 'O', 'R', 'L', 'A', 'N', 'E', '1'};
/// Largest manifest accepted on reading, in bytes.
inline constexpr std::uint64_t kMaxManifestBytes = 64ull * 1024 * 1024;
/// What a save says of a manifest the reader would refuse: its size, then
/// the limit, in bytes.
inline constexpr const char* kManifestTooLargeText =
    "the project's description takes {} bytes, more than the {} a project file can hold; "
    "remove clips, markers or envelope points and save again";
/// Buffer size of project file reads and writes.
inline constexpr std::size_t kProjectIoBufferBytes = 262144;
/// Piece size of payload copies (1 MiB: large sequential I/O whose samples
/// still fit in a core's cache for the peak pyramid).
inline constexpr std::size_t kProjectCopyBytes = std::size_t{1} << 20;
/// Highest project or asset sample rate a project file may hold, in Hz.
inline constexpr std::uint32_t kMaxProjectSampleRate = 768000;

/// The temporary file a save to `target` writes first: `target` with its
/// extension replaced by "vorlane.tmp" (song.vorlane and song both give
/// song.vorlane.tmp).
std::filesystem::path project_temp_path(const std::filesystem::path& target);

/// The file operations a save is made of. The save makes them in this order:
/// `create` the temporary file, `write` and `copy` its bytes, `fsync` it,
/// `close` it, `hold` the file at the target, `rename` the temporary file
/// over the target, `fsync_dir` the target's folder, `release` the held file.
/// Each returns what its system call does (-1 with errno on failure, `copy`
/// the bytes copied and 0 at the end of its source). Every name is one of
/// the folder held open since the target was looked at (`dir`, first, as
/// openat takes it), never a path. Tests derive from it to watch the order
/// or make one operation fail.
class SaveFileOps {
 public:
  virtual ~SaveFileOps() = default;
  /// Creates the temporary file `name` in the folder of `where` for writing
  /// without following a link, with the permissions, access list, owner and
  /// group of `where.replaced`, the file found at the save's target
  /// (`create_replacing`, through `new_file_calls`).
  virtual CoreResult<int> create(const core::ReplacementTarget& where, const std::string& name);
  /// The system calls the target is looked at and `create` makes the file
  /// with; tests swap in their own to see it after each step, or to change
  /// the folders between the steps.
  core::NewFileCalls new_file_calls = core::NewFileCalls::system();
  virtual ssize_t write(int fd, const void* data, std::size_t n);
  /// Copies up to `n` bytes of `from`, starting at byte `offset`, to the end
  /// of `to` inside the kernel (splice through a pipe of its own); -1 with
  /// errno EXDEV, EINVAL, ENOSYS or EOPNOTSUPP when the two files cannot do
  /// that, and the save then copies through a buffer.
  virtual ssize_t copy(int from, std::uint64_t offset, int to, std::size_t n);
  /// Starts writing the file's dirty pages to disk without waiting for them
  /// (sync_file_range). Only a hint: the fsync before the rename decides.
  virtual void start_writeback(int fd);
  virtual int fsync(int fd);
  virtual int close(int fd);
  /// Renames `from` over `to`, both in the folder `dir`.
  virtual int rename(int dir, const std::string& from, const std::string& to);
  /// Forces the folder's entries (the rename) to disk.
  virtual int fsync_dir(int dir);
  /// A handle on the file `name` of the folder `dir` that the rename will
  /// replace (never opened for reading or writing, never through a link),
  /// or -1 when there is none. While it is held, the rename does not free
  /// the replaced file's blocks.
  virtual int hold(int dir, const std::string& name);
  /// Lets go of a held file. When the rename took its last name, this frees
  /// its blocks, which for a large file (a discarding disk above all) takes
  /// long; the system's release does that on a thread of its own, so the
  /// save ends when the new file and its name are on disk.
  virtual void release(int held);
};

/// Waits until every file released by a save is freed (for benchmarks and
/// tests that measure the disk after a save).
void wait_for_released_files();

/// The operations of the real file system.
SaveFileOps& system_save_file_ops();

/// Writes `project` to `target`. Errors: Io (parent folder, temporary file,
/// write, flush, rename), Encode "Manifest JSON: {}", Encode
/// `kManifestTooLargeText` (nothing written) for a manifest over 64 MiB.
/// A failure leaves the target as it was and no temporary file. A project
/// saved over keeps the permissions and access list of the file it
/// replaces, and its owner and group where the user may; a new one gets 0666
/// less the umask. A target that is a link to a regular file is written
/// through: that file is replaced beside itself and the link stays.
CoreResult<void> save_project(const Timeline& project, const std::filesystem::path& target);
/// The same through `ops`.
CoreResult<void> save_project(const Timeline& project, const std::filesystem::path& target,
                              SaveFileOps& ops);

/// Saves holding or waiting for the lock that a save to `target` (a name,
/// no link) takes (for tests of the serialisation).
int save_lock_users(const std::filesystem::path& target);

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
