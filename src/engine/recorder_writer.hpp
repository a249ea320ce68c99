#pragma once
// The body of the writer thread "vorlane-recorder": it drains the capture
// ring in whole frames, converts the device rate to the project rate when
// they differ and appends the blocks to the recording's sink.
//
// Design notes:
// - Runs on its own thread; may allocate and does file I/O. Everything it
//   needs is made before the thread starts (`make_recorder_writer`), so a
//   start that runs out of memory fails on the UI thread with an error
//   instead of ending the process on the writer thread.
// - It takes the sink slot's write lock once per block and stores
//   `recorded_frames` after each block.
// - The first write that fails ends what the take keeps (recording_shared.hpp):
//   the writer goes on draining the ring until the stop, but writes nothing.
// - Ending: the stop drops the capture stream before it sets `stop`, so once
//   the writer has seen `stop` every sample the callback pushed is in the
//   ring. The writer therefore reads `stop` before it drains the ring, and
//   leaves only when a drain that began after `stop` was seen found no whole
//   frame: no sample pushed before the stop is left behind.
// - Frames the capture callback dropped become silence at their place: the
//   writer drains the ring up to the next told run (`DroppedRun`), puts that
//   many frames of silence in the sink, and goes on. The silence is skipped
//   in the file, not written (`model::write_recording_silence`): the disk
//   is already too slow, and time spent writing zeros would drop more audio.
//   With a converter the zeros go through it, and only what it still rings
//   out of the audio before them is written. It reads how much the ring
//   holds before it looks for a run, so a run told before those samples is
//   always seen in time. At the end, the frames dropped after the last
//   pushed one (the capture ended while the ring was full) are put in the
//   same way before the converter's tail, so the take lasts as long as the
//   recording did.
// - A take given up (`RecordingShared::abandoned`) ends the loop at the next
//   pass and writes nothing more: its file is about to be deleted.
// - While idle it polls the ring every 2 ms.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "dsp/resampler.hpp"
#include "engine/recording_shared.hpp"
#include "engine/spsc_ring.hpp"

namespace vorlane::engine {

/// Samples the writer drains from the ring per pass.
inline constexpr std::size_t kRecorderBlockSamples = 4096;
/// Input frames per conversion step of the writer's converter.
inline constexpr std::size_t kRecorderChunkFrames = 512;

/// Everything the writer thread owns.
struct RecorderWriter {
  /// Consuming side of the capture ring.
  RingConsumer<float> consumer;
  /// Consuming side of the run ring: where the callback dropped frames.
  RingConsumer<DroppedRun> runs;
  /// The recording's shared block (stop flag, sink slot, recorded frames).
  std::shared_ptr<RecordingShared> shared;
  /// K: samples per frame in the ring and in the sink.
  std::uint16_t channels = 1;
  /// Device rate and sink rate in Hz.
  std::uint32_t input_rate = 0;
  std::uint32_t output_rate = 0;
  /// Present when the rates differ.
  std::optional<dsp::Resampler> converter;
  /// Drained samples not yet written (at most one partial frame between
  /// passes); room for `kRecorderBlockSamples`.
  std::vector<float> input_block;
  /// The converter's output; grows when a step gives more.
  std::vector<float> output_block;
  /// `kRecorderBlockSamples` zeros: the silence fed to the converter for
  /// dropped frames.
  std::vector<float> silence;
  /// Samples taken from the capture ring so far.
  std::uint64_t drained_samples = 0;
  /// Device frames put in as silence for dropped ones so far.
  std::uint64_t silent_frames = 0;
  /// Blocks not kept: the one whose write failed and every one after it;
  /// read by tests.
  std::uint64_t failed_blocks = 0;
};

/// Builds the writer's state: K channels, device rate `input_rate` (at least
/// 8000 Hz) to sink rate `output_rate` (at least 8000 Hz), with a `Fast`
/// converter of 512-frame chunks when they differ. Allocates; may throw
/// std::bad_alloc.
RecorderWriter make_recorder_writer(RingConsumer<float> consumer, RingConsumer<DroppedRun> runs,
                                    std::shared_ptr<RecordingShared> shared, std::uint16_t channels,
                                    std::uint32_t input_rate, std::uint32_t output_rate);

/// What one pass of the writer did.
enum class WriterPass : std::uint8_t {
  Wrote,     ///< whole frames were drained (and written when the converter gave output)
  Idle,      ///< no whole frame waiting; poll again later
  Finished,  ///< stopping and no whole frame waiting: leave the loop
};
/// One pass: drains the ring until the input block holds 4096 samples (or
/// the next dropped run is reached) and writes its whole frames; a partial
/// frame stays for the next pass. When the drain has reached the next run,
/// its silence is put in. `stopping` is the stop flag as read before the
/// drain. A take given up finishes at once.
WriterPass recorder_writer_pass(RecorderWriter& w, bool stopping);

/// After the loop: puts in the silence of the frames dropped at the end,
/// flushes the converter's tail into the sink and releases the rings; for a
/// take given up, only releases the rings.
void recorder_writer_finish(RecorderWriter& w);

/// The thread body: names the thread, loops over passes (sleeping 2 ms when
/// idle) until the stop, then finishes.
void recorder_writer_main(RecorderWriter w);

/// The writer thread's name; the system keeps its first 15 bytes.
inline constexpr char kRecorderThreadName[] = "vorlane-recorder";

}  // namespace vorlane::engine
