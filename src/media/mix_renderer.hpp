#pragma once
// The offline mix: a frame range of the project through every audible
// track's channel strip, delay compensation, volume envelope, gain and pan
// and the master bus, written by the export writer; and the single-track
// render of a track export.
//
// Design notes:
// - Runs on an export job's thread on the job's own copy of the project; it
//   shares only the immutable assets and noise profile and takes no locks.
// - Every render builds fresh strips, delay lines and master bus, so the same
//   project and range always give bit-identical output.
// - The output is aligned with the range: the strips' and master bus's
//   latency is rendered first and thrown away.
// - Tracks are independent until the master bus, so a parallel mixdown runs
//   them on oneTBB's workers a chunk of blocks ahead of the caller, each into
//   a buffer of its own, and sums them in the fixed track order; the master
//   bus runs on the caller's thread over the previous chunk meanwhile. Block
//   boundaries and the order of every addition are those of the sequential
//   mixdown, so both give bit-identical output.

#include <oneapi/tbb/task_group.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

#include "dsp/channel_strip.hpp"
#include "dsp/master_bus.hpp"
#include "dsp/pdc_delay_line.hpp"
#include "media/export_writer.hpp"
#include "model/timeline.hpp"

namespace vorlane::media {
using core::CoreResult;
using model::Timeline;
using model::Track;

/// Left and right factors of a track's gain (dB) and pan (-1..1): the side the
/// track is panned towards keeps the full gain; no centre attenuation.
std::pair<float, float> track_pan_factors(float gain_db, float pan) noexcept;

/// Whether a track is heard: soloed when any track is, else not muted.
inline bool track_audible(const Track& t, bool any_solo) noexcept {
  return any_solo ? t.solo : !t.muted;
}

/// How a mixdown runs its tracks (the output is the same either way).
enum class MixdownThreads { Parallel, Sequential };

/// The mixdown of one render, kept for its length.
class Mixdown final : public BlockSource {
 public:
  /// Builds strips and master bus for the project copy `tl` (which must
  /// outlive the mixdown) and the range [start, end).
  Mixdown(const Timeline& tl, std::uint64_t start, std::uint64_t end,
          MixdownThreads threads = MixdownThreads::Parallel);
  /// Waits for the chunk still rendering on the workers.
  ~Mixdown() noexcept override;
  Mixdown(const Mixdown&) = delete;
  Mixdown& operator=(const Mixdown&) = delete;

  void fill(std::span<float> left, std::span<float> right) override;

  /// Frames rendered and thrown away before the first output frame.
  std::uint64_t preroll() const noexcept { return preroll_total_; }
  /// The largest strip latency among audible tracks.
  std::uint64_t max_latency() const noexcept { return max_latency_; }

  /// Mixes n frames at timeline position p into the outputs (overwriting).
  void mix_timeline_block(std::uint64_t p, std::span<float> left, std::span<float> right);

 private:
  struct TrackState {
    dsp::ChannelStrip strip;
    std::uint64_t latency = 0;
    dsp::PdcDelayLine line;
  };
  // One chunk of the parallel mixdown: the sum of every audible track over
  // consecutive blocks, before master gain and bus.
  struct Chunk {
    std::vector<float> left;
    std::vector<float> right;
    std::size_t frames = 0;  // filled frames
    std::size_t read = 0;    // frames the master bus has taken
  };

  // One track's block at position p into wl/wr, already scaled by its
  // pan factors.
  void render_track_block(std::size_t i, std::uint64_t p, std::span<float> wl, std::span<float> wr);
  void master_block(std::span<float> left, std::span<float> right);
  // At most kWorkFrames of the mix (track sum and master bus), on the
  // chosen threads.
  void mix_piece(std::span<float> left, std::span<float> right);
  // Renders and sums the next chunk of blocks into `c` (on the workers).
  void render_chunk(Chunk& c);
  // The next n frames of the track sum, chunk by chunk, through the master.
  void pull_parallel(std::span<float> left, std::span<float> right);

  MixdownThreads threads_;
  std::vector<std::size_t> audible_;  // indices of audible tracks, in order
  std::vector<std::vector<float>> track_l_;
  std::vector<std::vector<float>> track_r_;
  std::size_t chunk_blocks_ = 1;
  std::uint64_t render_position_ = 0;  // next timeline frame the tracks render
  std::uint64_t render_preroll_ = 0;   // preroll frames still to render in short blocks
  std::uint64_t stream_end_ = 0;       // timeline frame after the last one needed
  Chunk chunks_[2];
  int current_ = 0;
  bool in_flight_ = false;
  oneapi::tbb::task_group workers_;
  const Timeline& tl_;
  std::vector<TrackState> tracks_;
  dsp::MasterBus master_;
  float master_gain_ = 1.0f;
  bool any_solo_ = false;
  std::uint64_t max_latency_ = 0;
  std::uint64_t range_end_ = 0;
  std::uint64_t preroll_total_ = 0;
  std::uint64_t preroll_remaining_ = 0;
  std::uint64_t position_ = 0;
  std::vector<float> work_l_;
  std::vector<float> work_r_;
  std::vector<float> pre_l_;
  std::vector<float> pre_r_;
};

/// Renders [start, end) of `tl` to `path` in `format`.
/// Errors: NoFrames when start >= end; the writer's errors unchanged.
CoreResult<void> render_mixdown(const Timeline& tl, const std::filesystem::path& path,
                                const ExportFormat& format, std::uint64_t start, std::uint64_t end);

/// One track through its prepared strip, envelope and gain factors, from
/// `position` on, soft-clipped; no delay compensation or master bus.
class StemBlockSource final : public BlockSource {
 public:
  StemBlockSource(const Track& track, dsp::ChannelStrip& strip, float left_factor,
                  float right_factor, std::uint64_t position)
      : track_(track), strip_(strip), lf_(left_factor), rf_(right_factor), position_(position) {}
  void fill(std::span<float> left, std::span<float> right) override;

 private:
  const Track& track_;
  dsp::ChannelStrip& strip_;
  float lf_;
  float rf_;
  std::uint64_t position_;
};

inline StemBlockSource stem_block_source(const Track& track, dsp::ChannelStrip& strip,
                                         float left_factor, float right_factor,
                                         std::uint64_t position) {
  return {track, strip, left_factor, right_factor, position};
}

}  // namespace vorlane::media
