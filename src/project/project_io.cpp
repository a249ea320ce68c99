// Index: file handles and buffered I/O; per-target save locks; manifest from
// a project; save_project; load_project_file (dB settings within their
// controls, then the load's phases: the checked manifest, the assets'
// payloads, the project from the manifest); read_project_file.

#include "project/project_io.hpp"

#include <fcntl.h>
#include <oneapi/tbb/task_group.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/file_io.hpp"
#include "core/utf8.hpp"
#include "dsp/numeric.hpp"
#include "model/asset.hpp"
#include "model/peak_pyramid.hpp"
#include "model/sample_cache.hpp"
#include "project/project_manifest.hpp"

namespace vorlane::project {
using core::CoreError;
using core::is_valid_utf8;
using core::UniqueFd;
using model::AssetHandle;
using model::AutomationPoint;
using model::Clip;
using model::create_cache_file;
using model::Marker;
using model::NoiseProfile;
using model::open_cache_sink;
using model::open_sample_cache;
using model::PeakPyramid;
using model::PeakPyramidBuilder;
using model::raise_next_id;
using model::Selection;
using model::sort_automation;
using model::sort_clips_small;
using model::sort_markers_small;
using model::Track;

namespace {

// ---- file handles and buffered I/O --------------------------------------------

CoreError short_read() {
  return CoreError::io("failed to fill whole buffer");
}

// Writes through one buffer with the save's own write operation; pieces at
// least as large as the buffer go out directly once it is empty.
class BufferedWriter {
 public:
  BufferedWriter(SaveFileOps& ops, int fd) : ops_(ops), fd_(fd), buf_(kProjectIoBufferBytes) {}

  CoreResult<void> write(std::span<const std::byte> bytes) {
    if (used_ + bytes.size() > buf_.size()) {
      if (auto st = flush(); !st) {
        return st;
      }
    }
    if (bytes.size() >= buf_.size()) {
      return put(bytes);
    }
    std::memcpy(buf_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return {};
  }

  CoreResult<void> flush() {
    auto st = put(std::span<const std::byte>(buf_.data(), used_));
    used_ = 0;
    return st;
  }

 private:
  CoreResult<void> put(std::span<const std::byte> bytes) {
    return core::write_all(
        fd_, bytes, [this](int fd, const void* p, std::size_t n) { return ops_.write(fd, p, n); });
  }
  SaveFileOps& ops_;
  int fd_;
  std::vector<std::byte> buf_;
  std::size_t used_ = 0;
};

// Reads through one buffer; large reads bypass it once it is drained.
class BufferedReader {
 public:
  explicit BufferedReader(int fd) : fd_(fd), buf_(kProjectIoBufferBytes) {}

  /// Fills `out` completely or fails: Io with the system's text on a read
  /// error, Io "failed to fill whole buffer" at the end of the file.
  CoreResult<void> read_exact(std::span<std::byte> out) {
    std::size_t done = 0;
    while (done < out.size()) {
      if (head_ < tail_) {
        const std::size_t n = std::min(tail_ - head_, out.size() - done);
        std::memcpy(out.data() + done, buf_.data() + head_, n);
        head_ += n;
        done += n;
        continue;
      }
      const std::size_t want = out.size() - done;
      std::byte* dst = want >= buf_.size() ? out.data() + done : buf_.data();
      const std::size_t cap = want >= buf_.size() ? want : buf_.size();
      const ssize_t r = core::read_some(fd_, dst, cap);
      if (r < 0) {
        return std::unexpected(CoreError::io_errno(errno));
      }
      if (r == 0) {
        return std::unexpected(short_read());
      }
      consumed_ += static_cast<std::uint64_t>(r);
      if (dst == buf_.data()) {
        head_ = 0;
        tail_ = static_cast<std::size_t>(r);
      } else {
        done += static_cast<std::size_t>(r);
      }
    }
    return {};
  }

  /// Bytes of the file handed out so far.
  std::uint64_t position() const noexcept { return consumed_ - (tail_ - head_); }

 private:
  int fd_;
  std::vector<std::byte> buf_;
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
  std::uint64_t consumed_ = 0;  // bytes taken from the file
};

std::uint64_t read_u64_le(const std::byte* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) {
    v = (v << 8) | static_cast<std::uint64_t>(p[i]);
  }
  return v;
}

void put_u64_le(std::byte* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    p[i] = static_cast<std::byte>(v >> (8 * i));
  }
}

// ---- per-target save locks ------------------------------------------------------

// One mutex per canonical temporary-file path, alive while a save through
// that file runs ("song" and "song.vorlane" share one temporary file).
class TargetLocks {
  struct Entry {
    std::mutex mutex;
    int users = 0;
  };

 public:
  /// Holds the lock of one target from construction to destruction.
  class Guard {
   public:
    Guard(TargetLocks& owner, std::string key) : owner_(owner), key_(std::move(key)) {
      entry_ = &owner_.acquire(key_);
      entry_->mutex.lock();
    }
    ~Guard() {
      entry_->mutex.unlock();
      owner_.release(key_);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    TargetLocks& owner_;
    std::string key_;
    Entry* entry_ = nullptr;
  };

 private:
  // Map nodes never move, so an entry stays put while it has users.
  Entry& acquire(const std::string& key) {
    std::lock_guard lock(map_mutex_);
    Entry& e = entries_[key];
    ++e.users;
    return e;
  }
  void release(const std::string& key) {
    std::lock_guard lock(map_mutex_);
    auto it = entries_.find(key);
    if (it != entries_.end() && --it->second.users == 0) {
      entries_.erase(it);
    }
  }
  std::mutex map_mutex_;
  std::map<std::string, Entry> entries_;

 public:
  /// Saves holding or waiting for the lock of `key`.
  int users(const std::string& key) {
    std::lock_guard lock(map_mutex_);
    auto it = entries_.find(key);
    return it == entries_.end() ? 0 : it->second.users;
  }
};

TargetLocks& target_locks() {
  static TargetLocks locks;
  return locks;
}

// Keyed by the temporary file, the one thing two saves must never share:
// its folder's identity (device and inode) and its name, which no spelling
// of a path changes.
std::string lock_key(int dir, const std::string& temp_name) {
  struct stat st {};
  if (::fstat(dir, &st) != 0) {
    return temp_name;
  }
  return fmt::format("{}:{}/{}", st.st_dev, st.st_ino, temp_name);
}

// ---- manifest from a project -------------------------------------------------------

ProjectManifest build_manifest(const Timeline& project, const std::filesystem::path& target,
                               std::vector<AssetHandle>& assets) {
  ProjectManifest m;
  std::unordered_set<std::uint64_t> seen;
  for (const Track& t : project.tracks) {
    for (const Clip& c : t.clips) {
      if (c.asset && seen.insert(c.asset->id()).second) {
        assets.push_back(c.asset);
      }
    }
  }
  m.assets.reserve(assets.size());
  for (const AssetHandle& a : assets) {
    m.assets.push_back({a->id(), a->name(), a->sample_rate(), a->channels(), a->total_frames(),
                        std::uint64_t{a->channels()} * a->total_frames() * 4});
  }
  m.tracks.reserve(project.tracks.size());
  for (const Track& t : project.tracks) {
    SavedTrack s;
    s.id = t.id;
    s.name = t.name;
    s.color = t.color;
    s.gain_db = t.gain_db;
    s.pan = t.pan;
    s.muted = t.muted;
    s.solo = t.solo;
    s.armed = t.armed;
    s.height = t.height;
    s.view_mode = t.view_mode;
    s.fx = t.fx;
    s.volume_automation = t.volume_automation;
    s.show_automation = t.show_automation;
    s.clips.reserve(t.clips.size());
    for (const Clip& c : t.clips) {
      s.clips.push_back({c.id, c.name, c.asset ? c.asset->id() : 0, c.timeline_start,
                         c.source_offset, c.length, c.gain_db, c.fade_in_frames, c.fade_out_frames,
                         c.muted});
    }
    m.tracks.push_back(std::move(s));
  }
  const std::string stem = target.stem().string();
  m.name = !stem.empty() && is_valid_utf8(stem) ? stem : project.name;
  m.version = kProjectFileVersion;
  m.sample_rate = project.sample_rate;
  m.master_gain_db = project.master_gain_db;
  m.master_fx = project.master_fx;
  m.loop_enabled = project.loop_enabled;
  m.loop_range = project.loop_range;
  m.auto_crossfade = project.auto_crossfade;
  m.snap_zero_crossing = project.snap_zero_crossing;
  if (project.noise_profile) {
    m.noise_profile = *project.noise_profile;
  }
  m.markers = project.markers;
  return m;
}

// Copies a payload from the asset's mapping in 65536-sample pieces.
CoreResult<void> copy_from_mapping(BufferedWriter& out, std::span<const float> samples) {
  constexpr std::size_t kPieceSamples = 65536;
  for (std::size_t i = 0; i < samples.size(); i += kPieceSamples) {
    const auto piece = samples.subspan(i, std::min(kPieceSamples, samples.size() - i));
    if (auto st = out.write(std::as_bytes(piece)); !st) {
      return st;
    }
  }
  return {};
}

// The in-kernel copy goes in pieces of this many bytes, and after each one the
// disk starts writing it: the disk works while the copy goes on, the fsync at
// the end waits for the last piece only, and a large save never holds
// gigabytes of dirty pages.
constexpr std::size_t kCopyPieceBytes = std::size_t{64} << 20;

// Copies a payload from its cache file: inside the kernel where the two files
// allow it, else through a buffer of kProjectCopyBytes. Reading the file is
// much cheaper than faulting in a large mapping page by page.
CoreResult<void> copy_from_cache_file(SaveFileOps& ops, BufferedWriter& out, int out_fd, int fd,
                                      std::uint64_t bytes) {
  if (auto st = out.flush(); !st) {
    return st;
  }
  std::uint64_t offset = 0;
  while (offset < bytes) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes - offset, kCopyPieceBytes));
    const ssize_t n = ops.copy(fd, offset, out_fd, want);
    if (n > 0) {
      offset += static_cast<std::uint64_t>(n);
      ops.start_writeback(out_fd);
      continue;
    }
    if (n == 0) {
      return std::unexpected(short_read());
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      return std::unexpected(CoreError::io_errno(errno));
    }
    break;  // these two files cannot copy inside the kernel
  }
  if (offset == bytes) {
    return {};
  }
  std::vector<std::byte> buf(kProjectCopyBytes);
  while (offset < bytes) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), bytes - offset));
    const ssize_t r = ::pread(fd, buf.data(), want, static_cast<off_t>(offset));
    if (r < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(CoreError::io_errno(errno));
    }
    if (r == 0) {
      return std::unexpected(short_read());
    }
    if (auto st = out.write(std::span(buf.data(), static_cast<std::size_t>(r))); !st) {
      return st;
    }
    offset += static_cast<std::uint64_t>(r);
  }
  return out.flush();
}

CoreResult<void> write_project_bytes(SaveFileOps& ops, int fd, const std::string& manifest,
                                     const std::vector<AssetHandle>& assets) {
  BufferedWriter out(ops, fd);
  std::byte header[16];
  std::memcpy(header, kProjectMagic, 8);
  put_u64_le(header + 8, manifest.size());
  if (auto st = out.write(header); !st) {
    return st;
  }
  if (auto st = out.write(std::as_bytes(std::span(manifest))); !st) {
    return st;
  }
  // The cache files already hold little-endian bytes: copy them as they are.
  for (const AssetHandle& a : assets) {
    const std::span<const float> samples = a->samples();
    if (samples.empty()) {
      continue;
    }
    if (auto st = a->cache_fd() >= 0
                      ? copy_from_cache_file(ops, out, fd, a->cache_fd(), samples.size_bytes())
                      : copy_from_mapping(out, samples);
        !st) {
      return st;
    }
  }
  return out.flush();
}

// The temporary file's descriptor, closed through the save's operations.
class TempFd {
 public:
  TempFd(SaveFileOps& ops, int fd) noexcept : ops_(ops), fd_(fd) {}
  ~TempFd() {
    if (fd_ >= 0) {
      ops_.close(fd_);
    }
  }
  TempFd(const TempFd&) = delete;
  TempFd& operator=(const TempFd&) = delete;
  int get() const noexcept { return fd_; }
  CoreResult<void> close() {
    const int fd = std::exchange(fd_, -1);
    if (ops_.close(fd) != 0) {
      return std::unexpected(CoreError::io_errno(errno));
    }
    return {};
  }

 private:
  SaveFileOps& ops_;
  int fd_;
};

// The file a save replaces, let go of through the save's operations when the
// save ends, whichever way it ends.
class HeldFile {
 public:
  HeldFile(SaveFileOps& ops, int fd) noexcept : ops_(ops), fd_(fd) {}
  ~HeldFile() { ops_.release(fd_); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  SaveFileOps& ops_;
  int fd_;
};

// The temporary file's name in the held folder, removed when the save ends
// before its rename.
struct RemovedUnlessRenamed {
  RemovedUnlessRenamed(int d, std::string n) : dir(d), name(std::move(n)) {}
  ~RemovedUnlessRenamed() {
    if (!renamed) {
      ::unlinkat(dir, name.c_str(), 0);
    }
  }
  RemovedUnlessRenamed(const RemovedUnlessRenamed&) = delete;
  RemovedUnlessRenamed& operator=(const RemovedUnlessRenamed&) = delete;
  int dir;
  std::string name;
  bool renamed = false;
};

}  // namespace

std::filesystem::path project_temp_path(const std::filesystem::path& target) {
  std::filesystem::path tmp = target;
  tmp.replace_extension("vorlane.tmp");
  return tmp;
}

// ---- the save's file operations --------------------------------------------------

CoreResult<int> SaveFileOps::create(const core::ReplacementTarget& where, const std::string& name) {
  return core::create_replacing(where, name, 0666, new_file_calls);
}
ssize_t SaveFileOps::write(int fd, const void* data, std::size_t n) {
  return ::write(fd, data, n);
}
// The payload starts right after the manifest, at no page boundary, and
// copy_file_range (on file systems without a copy of their own) moves it in
// 64 KiB steps that start wherever the last one ended: the page cache then
// holds the copy in pieces of 4 to 32 KiB and the disk gets about twice as
// many writes, of half the size, as for a file copied from offset 0. Here
// every step but the first ends at a multiple of 64 KiB of the target, as in
// a whole-file copy. A step read from inside a source page spans 17 pages, so
// the pipe holds two steps.
constexpr std::size_t kSpliceStepBytes = std::size_t{64} << 10;
constexpr int kSplicePipeBytes = 128 << 10;

ssize_t SaveFileOps::copy(int from, std::uint64_t offset, int to, std::size_t n) {
  auto src = static_cast<off_t>(offset);
  const off_t at = ::lseek(to, 0, SEEK_CUR);
  int ends[2];
  if (at < 0 || ::pipe2(ends, O_CLOEXEC) != 0) {
    return ::copy_file_range(from, &src, to, nullptr, n, 0);
  }
  const UniqueFd out_end(ends[0]);
  const UniqueFd in_end(ends[1]);
  // A smaller pipe (a user over the pipe limits) only makes the steps shorter.
  ::fcntl(in_end.get(), F_SETPIPE_SZ, kSplicePipeBytes);
  auto pos = static_cast<std::uint64_t>(at);
  std::size_t done = 0;
  while (done < n) {
    const std::size_t want = std::min(n - done, kSpliceStepBytes - pos % kSpliceStepBytes);
    const ssize_t got = ::splice(from, &src, in_end.get(), nullptr, want, 0);
    if (got == 0) {
      break;
    }
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      // Bytes already in the file count; the caller meets the error again.
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    for (auto left = static_cast<std::size_t>(got); left > 0;) {
      const ssize_t put = ::splice(out_end.get(), nullptr, to, nullptr, left, 0);
      if (put < 0 && errno == EINTR) {
        continue;
      }
      if (put <= 0) {
        if (put == 0) {
          errno = EIO;  // a file that takes nothing is not full, it is failing
        }
        return done > 0 ? static_cast<ssize_t>(done) : -1;
      }
      left -= static_cast<std::size_t>(put);
      done += static_cast<std::size_t>(put);
      pos += static_cast<std::uint64_t>(put);
    }
  }
  return static_cast<ssize_t>(done);
}
void SaveFileOps::start_writeback(int fd) {
  // From the start to the end of the file; pages already on their way are
  // left alone.
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}
int SaveFileOps::fsync(int fd) {
  return ::fsync(fd);
}
int SaveFileOps::close(int fd) {
  return ::close(fd);
}
int SaveFileOps::rename(int dir, const std::string& from, const std::string& to) {
  return ::renameat(dir, from.c_str(), dir, to.c_str());
}
int SaveFileOps::hold(int dir, const std::string& name) {
  // O_PATH opens nothing (no FIFO to block on, no device to wake) and keeps
  // the file alive; O_NOFOLLOW holds a link itself, which is what the rename
  // replaces.
  return ::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

namespace {

std::atomic<int>& files_being_released() {
  static std::atomic<int> count{0};
  return count;
}

}  // namespace

void SaveFileOps::release(int held) {
  if (held < 0) {
    return;
  }
  std::atomic<int>& pending = files_being_released();
  pending.fetch_add(1);
  const auto close_held = [held, &pending] {
    ::close(held);
    pending.fetch_sub(1);
    pending.notify_all();
  };
  try {
    // Detached, and no owner joins it: if the program ends while it still
    // closes, the kernel closes the descriptor with the process, and the
    // thread touches nothing but that descriptor and the counter, an atomic
    // of static storage with nothing to destroy.
    std::thread(close_held).detach();
  } catch (const std::system_error&) {
    close_held();  // no thread to spare: the save waits instead
  }
}

void wait_for_released_files() {
  std::atomic<int>& pending = files_being_released();
  for (int n = pending.load(); n != 0; n = pending.load()) {
    pending.wait(n);
  }
}

int SaveFileOps::fsync_dir(int dir) {
  return core::fsync_folder(dir);
}

SaveFileOps& system_save_file_ops() {
  static SaveFileOps ops;
  return ops;
}

int save_lock_users(const std::filesystem::path& target) {
  const UniqueFd dir(::open(core::folder_of(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return target_locks().users(lock_key(dir.get(), project_temp_path(target.filename()).string()));
}

// ---- save_project ------------------------------------------------------------------

CoreResult<void> save_project(const Timeline& project, const std::filesystem::path& target) {
  return save_project(project, target, system_save_file_ops());
}

CoreResult<void> save_project(const Timeline& project, const std::filesystem::path& chosen,
                              SaveFileOps& ops) {
  // The folders on the way are made first: the look holds the target's
  // folder open, and the save goes through that from then on.
  if (const std::filesystem::path parent = chosen.parent_path(); !parent.empty()) {
    if (auto made = core::create_folders(parent); !made) {
      return std::unexpected(made.error());
    }
  }
  // A project shared into this folder through a link stays shared: the file
  // it leads to gets the new project, in its own folder, and keeps its
  // owner, group and access list.
  const auto where = core::replacement_target(chosen, ops.new_file_calls);
  if (!where) {
    return std::unexpected(where.error());
  }
  const int dir = where->folder.get();
  std::vector<AssetHandle> assets;
  std::string manifest;
  try {
    manifest = write_project_manifest(build_manifest(project, chosen, assets));
  } catch (const std::exception& e) {
    return std::unexpected(CoreError::encode(fmt::format("Manifest JSON: {}", e.what())));
  }
  // A file the reader would refuse is never written: the user keeps the
  // project open and learns why at once, not when the file fails to open.
  if (manifest.size() > kMaxManifestBytes) {
    return std::unexpected(
        CoreError::encode(fmt::format(kManifestTooLargeText, manifest.size(), kMaxManifestBytes)));
  }

  // From creating the temporary file to the rename, no other save may touch
  // the same temporary file.
  const std::string tmp = project_temp_path(where->name).string();
  TargetLocks::Guard guard(target_locks(), lock_key(dir, tmp));
  const auto step = [&ops, &where](core::ReplaceStep s) {
    if (ops.new_file_calls.at_step) {
      ops.new_file_calls.at_step(s, where->path);
    }
  };
  // A link or anything but a regular file at the temporary name is never
  // written through: a planted link would otherwise make the save overwrite
  // the file it points to. A private project is never readable by others,
  // not even half-written: the file is made with no more permission than
  // the one it replaces.
  step(core::ReplaceStep::kCreating);
  auto created = ops.create(*where, tmp);
  if (!created) {
    return std::unexpected(created.error());
  }
  // A save that fails takes its temporary file with it (closed first): a
  // partial copy recovers nothing and would hold the disk space.
  RemovedUnlessRenamed leftover(dir, tmp);
  TempFd fd(ops, *created);
  if (auto st = write_project_bytes(ops, fd.get(), manifest, assets); !st) {
    return st;
  }
  // Without this the rename can reach the disk before the data does, and a
  // power loss would leave an empty or cut file in place of the user's one.
  if (ops.fsync(fd.get()) != 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  if (auto st = fd.close(); !st) {
    return st;
  }
  // The file being replaced is freed only once the folder on disk names the
  // new one: a file system without a journal frees blocks at once, a disk
  // mounted with discard then wipes them, and a crash before the folder
  // reached the disk would leave it naming a wiped old project. Freeing a
  // large file also takes long (see `release`).
  HeldFile replaced(ops, ops.hold(dir, where->name));
  step(core::ReplaceStep::kRenaming);
  if (ops.rename(dir, tmp, where->name) != 0) {
    return std::unexpected(core::rename_over_error(dir, where->shown_folder(), where->name, errno));
  }
  leftover.renamed = true;
  // The rename itself reaches the disk only with its folder. Named: out of
  // descriptors, "Too many open files" alone does not tell that the project
  // is in place and only its folder is not yet on disk.
  if (ops.fsync_dir(dir) != 0) {
    return std::unexpected(CoreError::io_errno(
        fmt::format("could not force the folder {} to disk", where->shown_folder().string()),
        errno));
  }
  return {};
}

// ---- load_project_file ---------------------------------------------------------------

namespace {

// ---- dB settings within their controls ------------------------------------------

// A dB setting of a file is held to the range its control offers, so that no
// file (1e308 reads as an infinite f32) can drive a render to Inf or NaN.
// Clip gains have no control: they stay between silence (-120 dB) and the
// largest boost any gain control offers (+24 dB).
struct DbRange {
  float lo;
  float hi;
};
constexpr DbRange kTrackGain{-36.0f, 12.0f};
constexpr DbRange kMasterGain{-36.0f, 12.0f};
constexpr DbRange kClipGain{-120.0f, 24.0f};
constexpr DbRange kEnvelopeGain{-60.0f, 12.0f};
constexpr DbRange kTrackEqGain{-18.0f, 18.0f};
constexpr DbRange kMasterEqGain{-12.0f, 12.0f};
constexpr DbRange kTrackCompThreshold{-60.0f, 0.0f};
constexpr DbRange kMasterCompThreshold{-40.0f, 0.0f};
constexpr DbRange kTrackMakeup{-6.0f, 24.0f};
constexpr DbRange kMasterMakeup{-6.0f, 12.0f};
constexpr DbRange kKnee{0.0f, 12.0f};
constexpr DbRange kGateThreshold{-70.0f, -10.0f};
constexpr DbRange kGateRange{-80.0f, 0.0f};
constexpr DbRange kDeEsserThreshold{-48.0f, -6.0f};
constexpr DbRange kDeEsserReduction{0.0f, 24.0f};
constexpr DbRange kNoiseReduction{0.0f, 48.0f};
constexpr DbRange kLimiterDrive{0.0f, 24.0f};
constexpr DbRange kLimiterCeiling{-6.0f, -0.1f};

void hold(float& v, DbRange r) {
  v = std::clamp(v, r.lo, r.hi);
}

void hold_eq(dsp::ParametricEqConfig& eq, DbRange r) {
  hold(eq.low_gain_db, r);
  hold(eq.mid_gain_db, r);
  hold(eq.high_gain_db, r);
}

void hold_compressor(dsp::CompressorConfig& c, DbRange threshold, DbRange makeup) {
  hold(c.threshold_db, threshold);
  hold(c.makeup_gain_db, makeup);
  hold(c.knee_db, kKnee);
}

void hold_track_fx(dsp::TrackFxConfig& fx) {
  hold(fx.noise_reduction.reduction_db, kNoiseReduction);
  hold(fx.gate.threshold_db, kGateThreshold);
  hold(fx.gate.range_db, kGateRange);
  hold_eq(fx.eq, kTrackEqGain);
  hold(fx.deesser.threshold_db, kDeEsserThreshold);
  hold(fx.deesser.max_reduction_db, kDeEsserReduction);
  hold_compressor(fx.compressor, kTrackCompThreshold, kTrackMakeup);
}

void hold_master_fx(dsp::MasterBusConfig& fx) {
  hold_eq(fx.eq, kMasterEqGain);
  hold_compressor(fx.compressor, kMasterCompThreshold, kMasterMakeup);
  hold(fx.limiter.input_drive_db, kLimiterDrive);
  hold(fx.limiter.ceiling_dbtp, kLimiterCeiling);
}

CoreError rate_error(std::string_view what, std::uint32_t rate) {
  return CoreError::decode(fmt::format("{} has sample rate {} Hz; at most {} Hz is supported", what,
                                       rate, kMaxProjectSampleRate));
}

// Checks every asset entry's sizes in file order, before anything is created
// or reserved for one: the sample count in checked arithmetic ("Audio size
// overflow" where it overflows; a size that wraps around to the stored
// byte_len would otherwise pass), byte_len against it, and the payloads so
// far against the bytes the file still holds (`remaining`, when known).
// After this every reservation sized from an entry is bounded by the file.
CoreResult<void> check_asset_sizes(const std::vector<SavedAssetMeta>& assets,
                                   std::optional<std::uint64_t> remaining) {
  std::uint64_t payloads = 0;
  for (const SavedAssetMeta& meta : assets) {
    const auto expected = model::sample_bytes(meta.channels, meta.total_frames);
    if (!expected) {
      return std::unexpected(expected.error());
    }
    if (meta.byte_len != *expected) {
      return std::unexpected(CoreError::decode(fmt::format(
          "Asset '{}' có byte_len không khớp ({} != {})", meta.name, meta.byte_len, *expected)));
    }
    if (remaining &&
        (__builtin_add_overflow(payloads, meta.byte_len, &payloads) || payloads > *remaining)) {
      return std::unexpected(short_read());
    }
  }
  return {};
}

// What the first phase of a load knows: the manifest, checked, and the size
// of the file when it is a regular file.
struct CheckedManifest {
  ProjectManifest manifest;
  std::optional<std::uint64_t> file_size;
};

// Phase 1: the magic, the manifest's length and the manifest itself, then
// every check that can refuse the file before anything is allocated or
// written for its audio (version, rates, asset sizes against the file).
CoreResult<CheckedManifest> read_checked_manifest(BufferedReader& in, int fd) {
  std::byte head[8];
  if (!in.read_exact(head)) {
    return std::unexpected(CoreError::decode("File không đúng định dạng Vorlane (.vorlane)"));
  }
  if (std::memcmp(head, kProjectMagic, 8) != 0) {
    return std::unexpected(
        CoreError::decode("Header không hợp lệ — không phải file dự án Vorlane"));
  }
  if (auto st = in.read_exact(head); !st) {
    return std::unexpected(st.error());
  }
  const std::uint64_t manifest_len = read_u64_le(head);
  if (manifest_len == 0 || manifest_len > kMaxManifestBytes) {
    return std::unexpected(CoreError::decode(
        fmt::format("Kích thước manifest dự án không hợp lệ ({} bytes)", manifest_len)));
  }
  // A file shorter than what it announces fails before anything is
  // allocated or written for it.
  std::optional<std::uint64_t> file_size;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    file_size = static_cast<std::uint64_t>(st.st_size);
  }
  auto remaining = [&]() -> std::uint64_t {
    return file_size && *file_size > in.position() ? *file_size - in.position() : 0;
  };
  if (file_size && remaining() < manifest_len) {
    return std::unexpected(short_read());
  }
  std::string manifest_bytes(manifest_len, '\0');
  if (auto r = in.read_exact(std::as_writable_bytes(std::span(manifest_bytes))); !r) {
    return std::unexpected(r.error());
  }
  auto parsed = read_project_manifest(manifest_bytes);
  if (!parsed) {
    return std::unexpected(
        CoreError::decode(fmt::format("Lỗi đọc metadata dự án: {}", parsed.error().display())));
  }
  std::string().swap(manifest_bytes);
  const ProjectManifest& m = *parsed;
  if (m.version != kProjectFileVersion) {
    return std::unexpected(
        CoreError::decode(fmt::format("Phiên bản file .vorlane v{} chưa được hỗ trợ", m.version)));
  }
  // Buffers are sized from these rates (a delay line of 100 MHz would take
  // gigabytes), so an absurd rate is refused before anything is unpacked.
  if (m.sample_rate > kMaxProjectSampleRate) {
    return std::unexpected(rate_error("The project", m.sample_rate));
  }
  for (const SavedAssetMeta& meta : m.assets) {
    if (meta.sample_rate > kMaxProjectSampleRate) {
      return std::unexpected(rate_error(fmt::format("Asset '{}'", meta.name), meta.sample_rate));
    }
  }
  if (auto sizes =
          check_asset_sizes(m.assets, file_size ? std::optional(remaining()) : std::nullopt);
      !sizes) {
    return std::unexpected(sizes.error());
  }
  return CheckedManifest{std::move(*parsed), file_size};
}

// Floats, so the pyramid reads the very buffer the payload passes through.
// Two of them: while one piece goes to the cache file and into the pyramid
// (side by side, on oneTBB's workers), the next piece is read into the
// other. Writes and pyramid steps still run one piece after the other, in
// file order.
using CopyBuffers = std::array<std::vector<float>, 2>;

// Phase 2, one asset: its payload from the file into a new sample cache,
// with the peak pyramid built on the way. `sized`: check_asset_sizes found
// the payload in the file, so the pyramid may reserve for all its frames.
CoreResult<AssetHandle> unpack_asset(BufferedReader& in, const SavedAssetMeta& meta,
                                     const std::filesystem::path& path, CopyBuffers& copies,
                                     bool sized) {
  auto cache = create_cache_file();
  if (!cache) {
    return std::unexpected(cache.error());
  }
  PeakPyramidBuilder peaks(meta.channels);
  if (sized) {
    peaks.reserve(meta.total_frames);
  }
  {
    auto sink = open_cache_sink(*cache);
    if (!sink) {
      return std::unexpected(sink.error());
    }
    oneapi::tbb::task_group work;
    bool in_flight = false;
    CoreResult<void> written;  // of the piece in flight
    // Waits for the piece in flight; its write's result.
    const auto settle = [&]() -> CoreResult<void> {
      if (!in_flight) {
        return {};
      }
      in_flight = false;
      work.wait();
      return written;
    };
    std::size_t next = 0;
    for (std::uint64_t left = meta.byte_len; left > 0;) {
      std::vector<float>& copy = copies[next];
      next ^= 1;
      const std::span<std::byte> buffer = std::as_writable_bytes(std::span(copy));
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
      const std::span<std::byte> piece = buffer.first(n);
      auto r = in.read_exact(piece);
      if (auto w = settle(); !w) {
        return std::unexpected(w.error());
      }
      if (!r) {
        return std::unexpected(r.error());
      }
      in_flight = true;
      work.run([&written, &sink, piece] { written = (*sink)->write_all(piece); });
      // Every piece holds whole samples: the buffer and byte_len are both
      // multiples of 4 bytes.
      if constexpr (std::endian::native == std::endian::little) {
        work.run([&peaks, samples = std::span<const float>(copy.data(), n / sizeof(float))] {
          peaks.add(samples);
        });
      }
      left -= n;
    }
    if (auto w = settle(); !w) {
      return std::unexpected(w.error());
    }
  }  // the writing handle is closed here
  std::optional<PeakPyramid> built;
  if constexpr (std::endian::native == std::endian::little) {
    built = std::move(peaks).finish();
  }
  return open_sample_cache(meta.name, path, meta.sample_rate, meta.channels, meta.total_frames,
                           std::move(*cache), std::move(built));
}

using AssetsById = std::unordered_map<std::uint64_t, AssetHandle>;

// Phase 2: every asset's payload, in file order.
CoreResult<AssetsById> unpack_assets(BufferedReader& in, const CheckedManifest& checked,
                                     const std::filesystem::path& path) {
  AssetsById by_id;
  by_id.reserve(checked.manifest.assets.size());
  CopyBuffers copies = {std::vector<float>(kProjectCopyBytes / sizeof(float)),
                        std::vector<float>(kProjectCopyBytes / sizeof(float))};
  for (const SavedAssetMeta& meta : checked.manifest.assets) {
    auto asset = unpack_asset(in, meta, path, copies, checked.file_size.has_value());
    if (!asset) {
      return std::unexpected(asset.error());
    }
    by_id.insert_or_assign(meta.id, std::move(*asset));
  }
  return by_id;
}

// Phase 3, one track: its settings held to their controls, its clips joined
// to their assets; `max_id` rises to every id it holds.
CoreResult<Track> track_from_saved(SavedTrack& s, const AssetsById& by_id, std::uint64_t& max_id) {
  Track t;
  t.id = s.id;
  t.name = std::move(s.name);
  t.color = s.color;
  t.gain_db = s.gain_db;
  hold(t.gain_db, kTrackGain);
  t.pan = s.pan;
  t.muted = s.muted;
  t.solo = s.solo;
  t.armed = s.armed;
  t.show_automation = s.show_automation;
  t.height = std::clamp(s.height, kMinTrackHeight, kMaxTrackHeight);
  t.view_mode = s.view_mode;
  t.fx = std::move(s.fx);
  hold_track_fx(t.fx);
  t.volume_automation = std::move(s.volume_automation);
  for (AutomationPoint& p : t.volume_automation) {
    hold(p.gain_db, kEnvelopeGain);
  }
  max_id = std::max(max_id, t.id);
  for (const dsp::AuPluginSlot& slot : t.fx.au_plugins) {
    max_id = std::max(max_id, slot.id);
  }
  t.clips.reserve(s.clips.size());
  for (SavedClip& c : s.clips) {
    auto it = by_id.find(c.asset_id);
    if (it == by_id.end()) {
      return std::unexpected(CoreError::decode(
          fmt::format("Thiếu dữ liệu media asset #{} cho clip '{}'", c.asset_id, c.name)));
    }
    Clip clip;
    clip.name = std::move(c.name);
    clip.asset = it->second;
    clip.id = c.id;
    clip.timeline_start = c.timeline_start;
    clip.source_offset = c.source_offset;
    clip.length = c.length;
    clip.fade_in_frames = c.fade_in_frames;
    clip.fade_out_frames = c.fade_out_frames;
    clip.gain_db = c.gain_db;
    hold(clip.gain_db, kClipGain);
    clip.muted = c.muted;
    max_id = std::max(max_id, clip.id);
    t.clips.push_back(std::move(clip));
  }
  sort_clips_small(t.clips);
  sort_automation(t.volume_automation);
  return t;
}

// Phase 3: the project from the manifest and the unpacked assets. Ids handed
// out later start above every id of the file, once all of it has been read.
CoreResult<Timeline> project_from_manifest(ProjectManifest& m, const AssetsById& by_id,
                                           const std::filesystem::path& path) {
  Timeline tl;
  std::uint64_t max_id = 0;
  tl.tracks.reserve(m.tracks.size());
  for (SavedTrack& s : m.tracks) {
    auto t = track_from_saved(s, by_id, max_id);
    if (!t) {
      return std::unexpected(t.error());
    }
    tl.tracks.push_back(std::move(*t));
  }
  sort_markers_small(m.markers);
  for (const Marker& mk : m.markers) {
    max_id = std::max(max_id, mk.id);
  }
  for (const dsp::AuPluginSlot& slot : m.master_fx.au_plugins) {
    max_id = std::max(max_id, slot.id);
  }
  raise_next_id(max_id);

  tl.name = std::move(m.name);
  tl.sample_rate = dsp::floor_rate(m.sample_rate);
  tl.master_gain_db = m.master_gain_db;
  hold(tl.master_gain_db, kMasterGain);
  tl.master_fx = std::move(m.master_fx);
  hold_master_fx(tl.master_fx);
  tl.markers = std::move(m.markers);
  tl.loop_enabled = m.loop_enabled;
  tl.loop_range = m.loop_range;
  tl.auto_crossfade = m.auto_crossfade;
  tl.snap_zero_crossing = m.snap_zero_crossing;
  // A profile that would size the noise reducer's buffers wrongly is dropped.
  if (m.noise_profile && noise_profile_is_usable(*m.noise_profile)) {
    tl.noise_profile = std::make_shared<const NoiseProfile>(std::move(*m.noise_profile));
  }
  tl.file_path = path;
  tl.selection = Selection{};
  tl.revision = 1;
  tl.modified = false;
  return tl;
}

CoreResult<Timeline> load_from_fd(int fd, const std::filesystem::path& path) {
  BufferedReader in(fd);
  auto checked = read_checked_manifest(in, fd);
  if (!checked) {
    return std::unexpected(checked.error());
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  auto by_id = unpack_assets(in, *checked, path);
  if (!by_id) {
    return std::unexpected(by_id.error());
  }
  return project_from_manifest(checked->manifest, *by_id, path);
}

}  // namespace

CoreResult<Timeline> load_project_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  try {
    return load_from_fd(fd.get(), path);
  } catch (const std::bad_alloc&) {
    return std::unexpected(CoreError::io("out of memory while reading the project file"));
  }
}

// ---- read_project_file --------------------------------------------------------------

void read_project_file(const std::filesystem::path& path,
                       const std::function<void(ProjectLoadResult)>& send,
                       const std::function<void()>& request_repaint) {
  const auto start = std::chrono::steady_clock::now();
  auto loaded = load_project_file(path);
  ProjectLoadResult result;
  if (loaded) {
    result.project = std::make_unique<Timeline>(std::move(*loaded));
  } else {
    result.error = loaded.error().display();
  }
  result.elapsed_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (send) {
    send(std::move(result));
  }
  if (request_repaint) {
    request_repaint();
  }
}

}  // namespace vorlane::project
