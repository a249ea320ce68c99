/*
 * Renders a spectrogram picture in two parallel passes over settings fixed once per picture. The
 * Setup holds the FFT length, window, power scale, dB range, colour table, row-to-bin map and the
 * list of bins any row reads. The column pass gives each pixel column a window of samples pulled
 * from a MonoSource around its centre frame, transforms it, turns only the used bins into dB, and
 * writes one RGBA colour per row into a column-major buffer. The transpose pass then copies that
 * buffer into the row-major picture. Setup and FFT plan are shared read-only, each worker keeps
 * its own buffers, and a failed allocation gives an empty picture.
 */
#include "dsp/spectrogram.hpp"

#include "dsp/fft.hpp"
#include "dsp/hann_window.hpp"
#include "dsp/numeric.hpp"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace vorlane::dsp {

namespace {

// Each stop list ascends from position 0 to 1, so every table entry falls inside some stop pair.
constexpr ColorStop kMagma[] = {{0.0f, 8, 8, 16},      {0.2f, 34, 17, 80},
                                {0.45f, 114, 31, 129}, {0.68f, 205, 64, 113},
                                {0.86f, 248, 148, 65}, {1.0f, 252, 253, 191}};
constexpr ColorStop kInferno[] = {{0.0f, 6, 5, 12},      {0.22f, 59, 15, 112},
                                  {0.48f, 140, 41, 129}, {0.72f, 222, 73, 104},
                                  {0.88f, 251, 155, 6},  {1.0f, 252, 255, 164}};
constexpr ColorStop kClassic[] = {{0.0f, 18, 22, 34},
                                  {0.25f, 48, 68, 160},
                                  {0.5f, 175, 42, 162},
                                  {0.75f, 235, 68, 52},
                                  {1.0f, 255, 245, 220}};
constexpr ColorStop kMono[] = {{0.0f, 10, 12, 16}, {1.0f, 245, 248, 255}};

// One table per ColorMap value 0 to 3; color_table builds exactly this many and maps any other
// value to index 0.
constexpr std::size_t kMapCount = 4;

// Level of a bin whose power is negligible (digital silence), in dB.
constexpr float kSilentDb = -140.0f;

// Everything a column task reads, fixed once per picture.
struct Setup {
  std::size_t n = 0;     // FFT length
  std::size_t bins = 0;  // n/2 + 1
  std::vector<float> window;
  // (4/n)², applied to |X|²: a Hann-windowed sine of amplitude A has bin magnitude A·n/4, so p
  // comes out as A² and a full-scale sine reads 0 dB.
  float power_scale = 0.0f;
  float floor_db = 0.0f;
  // 1 / (ceiling − floor), widened to 1/6 at most.
  float inv_range = 0.0f;
  const ColorTable* table = nullptr;
  // One entry per pixel row, row 0 at the top.
  std::vector<SpectrogramRowBin> rows;
  // The bins some row reads, ascending: only their levels are computed.
  std::vector<std::uint64_t> used_bins;
};

// Per-task working buffers: allocated once per task, reused for its columns.
struct ColumnBuffers {
  // The dB buffer is indexed by bin number; only the used_bins entries are ever written or read.
  explicit ColumnBuffers(const Setup& s) : input(s.n), spectrum(s.bins), db(s.bins) {}
  FftBuffer<float> input;
  FftBuffer<Complex> spectrum;
  std::vector<float> db;
};

// Example: length 48000, width 100, n 1024, column 0 gives centre 240, a = −272, first 0, last
// 752, so 272 leading zeros, 752 samples read and no trailing zeros.
void compute_column(const MonoSource& source, const RealFft& fft, const Setup& s,
                    std::uint32_t column, std::uint32_t width, ColumnBuffers& buf,
                    std::uint8_t* out) {
  const std::uint64_t len = source.length();
  // Centre frame of the column; the window is centred on it and padded with
  // zeros where it reaches outside the range (never shifted inward).
  const double centre =
      (static_cast<double>(column) + 0.5) / static_cast<double>(width) * static_cast<double>(len);
  // saturate_cast keeps a centre beyond the int64 range representable; an empty source centres
  // every column on frame 0.
  const std::int64_t h = len == 0 ? 0 : saturate_cast<std::int64_t>(centre);
  const std::int64_t half = static_cast<std::int64_t>(s.n / 2);
  const std::int64_t a = h - half;
  // The length is capped to int64's maximum so it can serve as a clamp bound.
  const std::int64_t slen = static_cast<std::int64_t>(std::min<std::uint64_t>(
      len, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
  const std::int64_t first = std::clamp<std::int64_t>(a, 0, slen);
  const std::int64_t last = std::clamp<std::int64_t>(a + static_cast<std::int64_t>(s.n), 0, slen);

  float* x = buf.input.data();
  // Zero only the samples of the window outside the range.
  const std::size_t head = static_cast<std::size_t>(std::max<std::int64_t>(first - a, 0));
  const std::size_t body = static_cast<std::size_t>(std::max<std::int64_t>(last - first, 0));
  // head never exceeds n/2 here, since h is never negative; the min only keeps the fill inside the
  // buffer.
  std::fill(x, x + std::min(head, s.n), 0.0f);
  if (body > 0) {
    source.read(static_cast<std::uint64_t>(first), std::span<float>(x + head, body));
  }
  std::fill(x + std::min(head + body, s.n), x + s.n, 0.0f);
  // Windowing comes after the zero padding, so padded samples stay zero.
  for (std::size_t k = 0; k < s.n; ++k) {
    x[k] *= s.window[k];
  }

  fft.forward(x, buf.spectrum.data());
  for (const std::uint64_t b : s.used_bins) {
    const float re = buf.spectrum[b].real();
    const float im = buf.spectrum[b].imag();
    const float p = (re * re + im * im) * s.power_scale;
    // 1e-14 is exactly −140 dB, so the floor joins the curve without a jump and log10(0) is never
    // taken.
    buf.db[b] = p <= 1e-14f ? kSilentDb : 10.0f * std::log10(p);
  }

  for (std::size_t j = 0; j < s.rows.size(); ++j) {
    const SpectrogramRowBin& rb = s.rows[j];
    const float lo = buf.db[rb.lower];
    // Linear interpolation in dB between the row's two bins.
    const float v = lo + (buf.db[rb.upper] - lo) * rb.fraction;
    // Example: floor −90, ceiling −5, v = −47.5 gives q = 0.5 and level round(127.5) = 128.
    float q = (v - s.floor_db) * s.inv_range;
    // NaN (from NaN samples or a NaN floor) counts as the bottom of the range.
    q = q > 0.0f ? std::min(q, 1.0f) : 0.0f;
    const auto level = std::min<std::size_t>(static_cast<std::size_t>(std::round(q * 255.0f)), 255);
    // Row j of the column is pixel row j, so the top byte group is the Nyquist end.
    std::memcpy(out + 4 * j, (*s.table)[level].data(), 4);
  }
}

// The column pass: one chunk of height × 4 bytes per column, in parallel.
void spectrogram_columns_par(const MonoSource& source, const RealFft& fft, const Setup& s,
                             std::uint32_t width, std::uint32_t height,
                             std::span<std::uint8_t> columns) {
  // Column c owns bytes c·stride to (c+1)·stride − 1, so workers never write the same bytes.
  const std::size_t stride = static_cast<std::size_t>(height) * 4;
  // Buffers belong to the worker that runs a chunk: each is allocated once
  // per worker and reused for every column it computes.
  tbb::enumerable_thread_specific<ColumnBuffers> buffers([&s] { return ColumnBuffers(s); });
  // Grain 1 lets every column be its own chunk; each column depends only on its index, so any
  // split gives the same picture.
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, width, 1),
                    [&](const tbb::blocked_range<std::uint32_t>& r) {
                      ColumnBuffers& buf = buffers.local();
                      for (std::uint32_t c = r.begin(); c != r.end(); ++c) {
                        compute_column(source, fft, s, c, width, buf,
                                       columns.data() + static_cast<std::size_t>(c) * stride);
                      }
                    });
}

// Byte count of a width × height RGBA picture, or 0 when it cannot be held.
std::size_t picture_bytes(std::uint32_t width, std::uint32_t height) noexcept {
  // Two 32-bit factors cannot overflow 64 bits; the check only matters where size_t is narrower. A
  // zero dimension also gives 0.
  const std::uint64_t px = static_cast<std::uint64_t>(width) * height;
  if (px > std::numeric_limits<std::size_t>::max() / 4) {
    return 0;
  }
  return static_cast<std::size_t>(px * 4);
}

}  // namespace

// Magma and any value outside the enum both reach the final return.
std::span<const ColorStop> color_map_stops(ColorMap map) noexcept {
  switch (map) {
    case ColorMap::Inferno:
      return kInferno;
    case ColorMap::Classic:
      return kClassic;
    case ColorMap::Mono:
      return kMono;
    case ColorMap::Magma:
      break;
  }
  return kMagma;
}

// For entry v, x = v/255 is placed in the first stop pair that spans it and each channel is mixed
// linearly. Example with Mono: v = 128 gives x ≈ 0.502 and red 10 + 235·0.502 ≈ 128. The 1e-6
// floor avoids dividing by zero when two stops share a position.
ColorTable build_color_table(std::span<const ColorStop> stops) noexcept {
  ColorTable table{};
  for (std::size_t v = 0; v < table.size(); ++v) {
    const float x = static_cast<float>(v) / 255.0f;
    Rgba px{0, 0, 0, 255};
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
      const ColorStop& a = stops[i];
      const ColorStop& b = stops[i + 1];
      if (a.position <= x && x <= b.position) {
        const float t = (x - a.position) / std::max(b.position - a.position, 1e-6f);
        auto mix = [t](std::uint8_t ca, std::uint8_t cb) {
          const float c =
              static_cast<float>(ca) + (static_cast<float>(cb) - static_cast<float>(ca)) * t;
          return static_cast<std::uint8_t>(std::clamp(saturate_round<int>(c), 0, 255));
        };
        px = {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255};
        break;
      }
    }
    table[v] = px;
  }
  return table;
}

const ColorTable& color_table(ColorMap map) noexcept {
  // A function-local static is initialised once even when several workers call this at the same
  // time.
  static const std::array<ColorTable, kMapCount> tables = [] {
    std::array<ColorTable, kMapCount> t{};
    for (std::size_t i = 0; i < kMapCount; ++i) {
      t[i] = build_color_table(color_map_stops(static_cast<ColorMap>(i)));
    }
    return t;
  }();
  const auto i = static_cast<std::size_t>(map);
  return tables[i < kMapCount ? i : 0];
}

std::size_t spectrogram_fft_length(std::uint64_t requested) noexcept {
  // Example: 1000 gives 1024, 100 gives 256, 3000 gives 4096, 5000 gives 4096.
  const std::uint64_t n = std::clamp<std::uint64_t>(requested, 256, 4096);
  return static_cast<std::size_t>(std::bit_ceil(n));
}

// Row j takes u from 1 at the top to 0 at the bottom and maps it to a frequency, linearly or
// logarithmically from fmin up to Nyquist. Example: 48000 Hz with 513 bins puts the bottom log row
// at 30 Hz, p = 0.64, bins 0 and 1 with fraction 0.64. The top row gives p = 512, with both bins
// 512.
std::vector<SpectrogramRowBin> spectrogram_row_bins(std::uint32_t sample_rate, std::uint32_t height,
                                                    std::size_t bins, bool log_frequency) {
  std::vector<SpectrogramRowBin> rows(height);
  if (bins == 0) {
    return rows;
  }
  // Nyquist is at least 1000 Hz, so fmin comes out as 30 Hz and k is positive even for a zero
  // rate.
  const float nyq = std::max(static_cast<float>(sample_rate) * 0.5f, 1000.0f);
  const float fmin = std::min(0.1f * nyq, 30.0f);
  const float k = std::log(nyq / fmin);
  // Height 1 uses d = 1, so its single row is the Nyquist row rather than a division by zero.
  const float d = static_cast<float>(std::max<std::uint32_t>(height, 2) - 1);
  const float top = static_cast<float>(bins - 1);
  for (std::uint32_t j = 0; j < height; ++j) {
    const float u = 1.0f - static_cast<float>(j) / d;
    const float fr = log_frequency ? fmin * std::exp(u * k) : u * nyq;
    // The clamp keeps exp's rounding from stepping past the last bin.
    const float p = std::clamp(fr / nyq * top, 0.0f, top);
    const std::uint64_t lower = saturate_cast<std::uint64_t>(std::floor(p));
    const std::uint64_t upper = std::min<std::uint64_t>(lower + 1, bins - 1);
    rows[j] = {lower, upper, p - static_cast<float>(lower)};
  }
  return rows;
}

void SliceSource::read(std::uint64_t first, std::span<float> out) const noexcept {
  // Relies on the MonoSource rule that the requested frames lie inside the range; nothing here
  // checks bounds.
  std::memcpy(out.data(), samples_.data() + first, out.size() * sizeof(float));
}

// frames_ counts whole frames only, so trailing samples of a partial frame are never read. Zero
// channels give zero frames, and so silence.
InterleavedDownmixSource::InterleavedDownmixSource(std::span<const float> interleaved,
                                                   std::uint32_t channels,
                                                   std::uint64_t start_frame,
                                                   std::uint64_t end_frame) noexcept
    : data_(interleaved),
      channels_(channels),
      frames_(channels == 0 ? 0 : interleaved.size() / channels),
      start_(start_frame),
      length_(end_frame > start_frame ? end_frame - start_frame : 0) {}

void InterleavedDownmixSource::read(std::uint64_t first, std::span<float> out) const noexcept {
  for (std::size_t i = 0; i < out.size(); ++i) {
    // start_ + first + i cannot wrap for a range that exists; guard anyway.
    const std::uint64_t rel = first + i;
    // f < start_ catches a wrapped sum; frames at or past the end of data_ read 0.
    const std::uint64_t f = start_ + rel;
    if (f < start_ || f >= frames_) {
      out[i] = 0.0f;
      continue;
    }
    const float* px = data_.data() + f * channels_;
    // Channels beyond the second are not read.
    out[i] = channels_ == 1 ? px[0] : (px[0] + px[1]) * 0.5f;
  }
}

// Pixel (x, y) moves from x·height·4 + y·4 in the column buffer to y·width·4 + x·4 in the picture.
// Each task writes whole rows, so tasks never overlap. A columns span shorter than the picture
// gives an empty result.
SpectrogramPixels spectrogram_transpose_par(std::span<const std::uint8_t> columns,
                                            std::uint32_t width, std::uint32_t height) {
  const std::size_t bytes = picture_bytes(width, height);
  if (bytes == 0 || columns.size() < bytes) {
    return {};
  }
  SpectrogramPixels out(bytes);
  const std::size_t col_stride = static_cast<std::size_t>(height) * 4;
  const std::size_t row_stride = static_cast<std::size_t>(width) * 4;
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, height, 1),
                    [&](const tbb::blocked_range<std::uint32_t>& r) {
                      for (std::uint32_t y = r.begin(); y != r.end(); ++y) {
                        std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * row_stride;
                        const std::uint8_t* src = columns.data() + static_cast<std::size_t>(y) * 4;
                        for (std::uint32_t x = 0; x < width; ++x) {
                          std::memcpy(row + 4 * static_cast<std::size_t>(x),
                                      src + static_cast<std::size_t>(x) * col_stride, 4);
                        }
                      }
                    });
  return out;
}

SpectrogramPixels render_spectrogram_image(std::span<const float> samples,
                                           std::uint32_t sample_rate, std::uint32_t width,
                                           std::uint32_t height,
                                           const SpectrogramSettings& settings) {
  // The source's length is samples.size().
  return render_spectrogram_image(SliceSource(samples), sample_rate, width, height, settings);
}

SpectrogramPixels render_spectrogram_image(const MonoSource& source, std::uint32_t sample_rate,
                                           std::uint32_t width, std::uint32_t height,
                                           const SpectrogramSettings& settings) {
  const std::size_t bytes = picture_bytes(width, height);
  if (bytes == 0) {
    return {};
  }
  try {
    Setup s;
    s.n = spectrogram_fft_length(settings.fft_size);
    s.bins = s.n / 2 + 1;
    s.window = periodic_hann(s.n);
    const float amp = 4.0f / static_cast<float>(s.n);
    s.power_scale = amp * amp;
    s.floor_db = settings.floor_db;
    // A range narrower than 6 dB (or a NaN one) is widened to 6 dB.
    s.inv_range = 1.0f / std::fmax(settings.ceiling_db - settings.floor_db, 6.0f);
    s.table = &color_table(settings.color_map);
    s.rows = spectrogram_row_bins(sample_rate, height, s.bins, settings.log_frequency);
    // Every row adds its two bins. Sorting and removing duplicates means each bin's dB is computed
    // once per column, however many rows share it.
    for (const SpectrogramRowBin& rb : s.rows) {
      s.used_bins.push_back(rb.lower);
      s.used_bins.push_back(rb.upper);
    }
    std::sort(s.used_bins.begin(), s.used_bins.end());
    s.used_bins.erase(std::unique(s.used_bins.begin(), s.used_bins.end()), s.used_bins.end());

    // One plan for the whole picture, used concurrently through a const reference by every worker.
    const RealFft fft(s.n);
    // Both buffers are written whole by their pass, so they are left
    // uninitialised: their pages are first touched by the workers.
    SpectrogramPixels columns(bytes);
    // The transpose needs the column pass complete, which parallel_for's return ensures.
    spectrogram_columns_par(source, fft, s, width, height, columns);
    return spectrogram_transpose_par(columns, width, height);
  } catch (const std::bad_alloc&) {
    // A picture too large for memory: the caller draws nothing rather than
    // losing the worker.
    return {};
  }
}

}  // namespace vorlane::dsp
