#pragma once
// Spectrogram pictures: one windowed FFT per pixel column, the power of each
// bin in dB, pixel rows on a linear or logarithmic frequency axis, and a
// 256-entry colour table from level to RGBA.
//
// Design notes:
// - Callers are worker-pool jobs. The column pass and the transpose pass are
//   oneTBB parallel loops in whatever task arena the caller runs in (so a
//   caller that wants one thread wraps the call in a one-slot arena).
// - Each task holds its own FFT input, spectrum and dB buffers; the FFT plan is
//   shared read-only. The result does not depend on the number of threads.
// - Samples are pulled per column through a MonoSource: a tile over an hour of
//   audio reads width × N samples, never the whole range.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace vorlane::dsp {

/// Colour map of the spectrogram; stored as one byte, any unknown value draws
/// as Magma.
enum class ColorMap : std::uint8_t { Magma = 0, Inferno = 1, Classic = 2, Mono = 3 };

/// One program-wide record of spectrogram view settings.
struct SpectrogramSettings {
  std::uint64_t fft_size = 1024;  // requested transform length in frames
  float floor_db = -90.0f;        // level drawn with the map's first colour, in dB
  float ceiling_db = -5.0f;       // level drawn with the map's last colour, in dB
  ColorMap color_map = ColorMap::Magma;
  bool log_frequency = true;  // rows on a logarithmic frequency axis
};

/// One stop of a colour map: position 0..1 and its colour.
struct ColorStop {
  float position;
  std::uint8_t r, g, b;
};

/// Allocator whose value-less construct leaves bytes uninitialised: a picture
/// buffer is written whole by its parallel pass, so zeroing it first would
/// only add a serial pass over fresh pages.
template <typename T>
struct UninitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitAllocator<U>;
  };
  UninitAllocator() = default;
  template <typename U>
  UninitAllocator(const UninitAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

/// A spectrogram picture: width × height × 4 bytes (R, G, B, A).
using SpectrogramPixels = std::vector<std::uint8_t, UninitAllocator<std::uint8_t>>;

/// RGBA bytes of one pixel.
using Rgba = std::array<std::uint8_t, 4>;
using ColorTable = std::array<Rgba, 256>;

/// The stops of a map (unknown values give Magma's).
std::span<const ColorStop> color_map_stops(ColorMap map) noexcept;

/// The 256-entry table of a map, built once per process from its stops.
const ColorTable& color_table(ColorMap map) noexcept;

/// Builds a 256-entry table from any ascending list of stops (entries that no
/// stop pair covers are opaque black).
ColorTable build_color_table(std::span<const ColorStop> stops) noexcept;

/// Transform length used for a requested size: raised to 256, lowered to
/// 4096, rounded up to a power of two.
std::size_t spectrogram_fft_length(std::uint64_t requested) noexcept;

/// Which FFT bins one pixel row interpolates between.
struct SpectrogramRowBin {
  std::uint64_t lower;
  std::uint64_t upper;
  float fraction;  // weight of `upper`, 0..1
};

/// Row map for a picture of `height` rows (row 0 = top = Nyquist).
std::vector<SpectrogramRowBin> spectrogram_row_bins(std::uint32_t sample_rate, std::uint32_t height,
                                                    std::size_t bins, bool log_frequency);

/// Random-access mono samples of a range of length() frames. read() may be
/// called from several threads at once and must not change shared state.
class MonoSource {
 public:
  virtual ~MonoSource() = default;
  /// Number of frames L of the range.
  virtual std::uint64_t length() const noexcept = 0;
  /// Fills out with frames first .. first + out.size() - 1, all inside 0..L-1.
  virtual void read(std::uint64_t first, std::span<float> out) const noexcept = 0;
};

/// A MonoSource over samples already in memory.
class SliceSource final : public MonoSource {
 public:
  explicit SliceSource(std::span<const float> samples) noexcept : samples_(samples) {}
  std::uint64_t length() const noexcept override { return samples_.size(); }
  void read(std::uint64_t first, std::span<float> out) const noexcept override;

 private:
  std::span<const float> samples_;
};

/// A MonoSource that down-mixes a frame range of interleaved audio on the fly:
/// one channel as is, two or more channels as (first + second) × 0.5. Frames
/// of the range past the end of the audio read as 0.
class InterleavedDownmixSource final : public MonoSource {
 public:
  /// interleaved: frame_count × channels samples (channels 0 reads silence);
  /// the range is [start_frame, end_frame), empty when end <= start.
  InterleavedDownmixSource(std::span<const float> interleaved, std::uint32_t channels,
                           std::uint64_t start_frame, std::uint64_t end_frame) noexcept;
  std::uint64_t length() const noexcept override { return length_; }
  void read(std::uint64_t first, std::span<float> out) const noexcept override;

 private:
  std::span<const float> data_;
  std::uint32_t channels_;
  std::uint64_t frames_;  // whole frames available in data_
  std::uint64_t start_;
  std::uint64_t length_;
};

/// Spectrogram picture of `samples`: width × height pixels of RGBA, rows top
/// (highest frequency) to bottom, each row left to right. Width or height 0,
/// or a size whose byte count cannot be held, gives an empty picture.
SpectrogramPixels render_spectrogram_image(std::span<const float> samples,
                                           std::uint32_t sample_rate, std::uint32_t width,
                                           std::uint32_t height,
                                           const SpectrogramSettings& settings);

/// The transpose pass: `columns` holds width columns of height pixels each
/// (column-major, 4 bytes per pixel); the result is the row-major picture.
/// Rows are filled in parallel.
SpectrogramPixels spectrogram_transpose_par(std::span<const std::uint8_t> columns,
                                            std::uint32_t width, std::uint32_t height);

/// Same picture, reading only the samples each column's window covers.
SpectrogramPixels render_spectrogram_image(const MonoSource& source, std::uint32_t sample_rate,
                                           std::uint32_t width, std::uint32_t height,
                                           const SpectrogramSettings& settings);

}  // namespace vorlane::dsp
