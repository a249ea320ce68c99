/*
 * Turns an asset's audio into one waveform column per pixel and then into a mesh of coloured
 * quads. From the column width in frames, build_peak_columns reads either the first channel's raw
 * samples or a level of the asset's peak pyramid. track_peaks keeps its results per asset, frame
 * range and column count in a cache bounded by kWaveformCacheEntries, dropping the entry with the
 * oldest stamp when full. build_waveform_mesh draws a min–max bar per column in the range colour,
 * then rms bars over them, all centred on the row's middle.
 */
#include "ui/timeline/waveform.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "dsp/numeric.hpp"

namespace vorlane::ui::timeline {

namespace {

std::uint32_t pack(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) noexcept {
  return IM_COL32(r, g, b, a);
}

// Columns merged from several pyramid bins: extremes of min and max, rms as
// the root of the mean square.
PeakColumn merge_bins(std::span<const model::PeakBin> bins) noexcept {
  // A single bin is returned unchanged. The callers never pass an empty span because b > a.
  if (bins.size() == 1) {
    return {bins[0].min, bins[0].max, bins[0].rms};
  }
  float lo = bins[0].min;
  float hi = bins[0].max;
  double sum_sq = 0.0;
  for (const model::PeakBin& bin : bins) {
    lo = std::min(lo, bin.min);
    hi = std::max(hi, bin.max);
    sum_sq += static_cast<double>(bin.rms) * bin.rms;
  }
  return {lo, hi, static_cast<float>(std::sqrt(sum_sq / static_cast<double>(bins.size())))};
}

// s and h are in frames. Column i covers [s + i*h, s + (i+1)*h), floored and ceiled to whole
// frames with at least one frame each. Example: s = 0, h = 2.5 makes column 0 frames 0..2 and
// column 1 frames 2..4, so neighbouring columns can share a frame. Columns starting past the last
// readable frame stay empty.
void columns_from_samples(const model::Asset& asset, double s, double h, std::size_t n,
                          std::vector<PeakColumn>& out) {
  const std::span<const float> samples = asset.samples();
  const std::uint64_t channels = std::max<std::uint64_t>(asset.channels(), 1);
  // Frames whose first sample exists in the mapping.
  const std::uint64_t frames = std::min(asset.total_frames(), samples.size() / channels);
  for (std::size_t i = 0; i < n; ++i) {
    const double pos = s + static_cast<double>(i) * h;
    const auto a = dsp::saturate_cast<std::uint64_t>(std::floor(pos));
    if (a >= frames) {
      out.push_back({});
      continue;
    }
    auto b = dsp::saturate_cast<std::uint64_t>(std::ceil(s + static_cast<double>(i + 1) * h));
    b = std::min(std::max(b, a + 1), frames);
    float lo = samples[a * channels];
    float hi = lo;
    double sum_sq = 0.0;
    for (std::uint64_t f = a; f < b; ++f) {
      const float v = samples[f * channels];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      sum_sq += static_cast<double>(v) * v;
    }
    out.push_back({lo, hi, static_cast<float>(std::sqrt(sum_sq / static_cast<double>(b - a)))});
  }
}

// The same walk in bin units: frame positions are divided by frames_per_bin (at least 1), and the
// bins a column touches are merged. A level with no channels has no bins, so all its columns are
// empty.
void columns_from_level(const model::PeakLevel& level, double s, double h, std::size_t n,
                        std::vector<PeakColumn>& out) {
  const double block = static_cast<double>(std::max<std::uint64_t>(level.frames_per_bin, 1));
  const std::span<const model::PeakBin> bins =
      level.channels.empty() ? std::span<const model::PeakBin>{} : level.channels[0];
  for (std::size_t i = 0; i < n; ++i) {
    const double pos = s + static_cast<double>(i) * h;
    const auto a = dsp::saturate_cast<std::uint64_t>(std::floor(pos / block));
    if (a >= bins.size()) {
      out.push_back({});
      continue;
    }
    auto b = dsp::saturate_cast<std::uint64_t>(std::ceil((pos + h) / block));
    b = std::min<std::uint64_t>(std::max(b, a + 1), bins.size());
    out.push_back(merge_bins(bins.subspan(a, b - a)));
  }
}

}  // namespace

// A width that rounds to 0 still gets one column.
std::size_t waveform_column_count(float width) noexcept {
  const auto n = dsp::saturate_round<std::uint64_t>(width);
  if (n > kMaxWaveformColumns) {
    return kMaxWaveformColumns;
  }
  return n == 0 ? 1 : static_cast<std::size_t>(n);
}

std::optional<std::size_t> waveform_level(const model::PeakPyramid& pyramid,
                                          double frames_per_column) noexcept {
  // Below kSamplePathLimit frames per column the raw samples are used, and a NaN fails the >= test
  // and does the same.
  if (!(frames_per_column >= kSamplePathLimit) || pyramid.levels.empty()) {
    return std::nullopt;
  }
  // Keeps the last level whose bin is no wider than a column; with levels ordered by growing bin
  // size that is the coarsest level that fits. When no level fits, level 0 is used.
  std::size_t pick = 0;
  for (std::size_t i = 0; i < pyramid.levels.size(); ++i) {
    if (static_cast<double>(pyramid.levels[i].frames_per_bin) <= frames_per_column) {
      pick = i;
    }
  }
  return pick;
}

void build_peak_columns(const model::Asset& asset, std::uint64_t s, std::uint64_t e, std::size_t n,
                        std::vector<PeakColumn>& out) {
  out.clear();
  // An empty or reversed range, an asset without frames or n = 0 yields no columns; otherwise
  // exactly n columns are pushed. Example: frames 0..48000 in 400 columns gives h = 120.
  if (s >= e || asset.total_frames() == 0 || n == 0) {
    return;
  }
  out.reserve(n);
  const double h = static_cast<double>(e - s) / static_cast<double>(n);
  const double start = static_cast<double>(s);
  if (const auto level = waveform_level(asset.peaks(), h)) {
    columns_from_level(asset.peaks().levels[*level], start, h, n, out);
  } else {
    columns_from_samples(asset, start, h, n, out);
  }
}

const std::vector<PeakColumn>& track_peaks(WaveformColumnCache& cache, std::uint64_t& clock,
                                           const model::Asset& asset, std::uint64_t s,
                                           std::uint64_t e, std::size_t n) {
  // Each call takes the next clock value, hit or miss, so stamps order entries by last use.
  const std::uint64_t stamp = ++clock;
  const WaveformKey key{asset.id(), s, e, n};
  if (const auto it = cache.find(key); it != cache.end()) {
    it->second.stamp = stamp;
    return it->second.columns;
  }
  std::vector<PeakColumn> buffer;
  // When the cache is full, a linear scan finds the least recently used entry, and its column
  // vector becomes the buffer. Since build_peak_columns only clears it, its allocation is reused.
  if (cache.size() >= kWaveformCacheEntries) {
    auto oldest = cache.begin();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      if (it->second.stamp < oldest->second.stamp) {
        oldest = it;
      }
    }
    buffer = std::move(oldest->second.columns);
    cache.erase(oldest);
  }
  build_peak_columns(asset, s, e, n, buffer);
  auto& entry = cache[key];
  entry.stamp = stamp;
  entry.columns = std::move(buffer);
  return entry.columns;
}

// Corners go top left, top right, bottom right, bottom left (for y0 < y1), forming triangles 0-1-2
// and 0-2-3; indices are offset by the vertex count before the push.
void push_mesh_quad(Mesh& mesh, float x0, float y0, float x1, float y1, std::uint32_t col) {
  const auto n = static_cast<std::uint32_t>(mesh.vertices.size());
  mesh.vertices.push_back({x0, y0, 0.0f, 0.0f, col});
  mesh.vertices.push_back({x1, y0, 0.0f, 0.0f, col});
  mesh.vertices.push_back({x1, y1, 0.0f, 0.0f, col});
  mesh.vertices.push_back({x0, y1, 0.0f, 0.0f, col});
  for (const std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) {
    mesh.indices.push_back(n + k);
  }
}

WaveformColours waveform_colours(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                 bool dark) noexcept {
  // The range colour is the track colour at a fixed alpha; the renderer
  // blends straight alpha, so it is handed over unpremultiplied.
  const std::uint8_t alpha = dark ? 145 : 135;
  // In the dark theme the rms colour lifts each channel by 45, capped at 255; otherwise each
  // channel is scaled by 0.78, for example 200 becomes 156. Both are opaque.
  const auto lift = [](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::min(255, static_cast<int>(c) + 45));
  };
  const auto shade = [](std::uint8_t c) {
    return static_cast<std::uint8_t>(static_cast<float>(c) * 0.78f);
  };
  WaveformColours out;
  out.range = pack(r, g, b, alpha);
  out.rms = dark ? pack(lift(r), lift(g), lift(b), 255) : pack(shade(r), shade(g), shade(b), 255);
  return out;
}

void build_waveform_mesh(Mesh& mesh, bool dark, float x0, float y0, float x1, float y1,
                         std::span<const PeakColumn> columns, std::uint8_t r, std::uint8_t g,
                         std::uint8_t b) {
  mesh.clear();
  // Rows of 2 points or less and spans of 1 point or less draw nothing; the negated tests also
  // reject NaN.
  if (columns.empty() || !(y1 - y0 > 2.0f) || !(x1 - x0 > 1.0f)) {
    return;
  }
  const WaveformColours colours = waveform_colours(r, g, b, dark);
  // Column i is centred at x0 + (i + 0.5) * a, its bar at least 1 point wide and clipped to [x0,
  // x1]. A full scale of ±1 reaches 46 % of the height from the centre. Example: 100 points for 50
  // columns gives a = 2, so column 0 spans x0..x0+2.
  const float a = (x1 - x0) / static_cast<float>(columns.size());
  const float half = std::max(a, 1.0f) / 2.0f;
  const float c = (y0 + y1) / 2.0f;
  const float d = 0.46f * (y1 - y0);
  // At most two quads per column: 8 vertices and 12 indices.
  mesh.vertices.reserve(columns.size() * 8);
  mesh.indices.reserve(columns.size() * 12);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const float x = x0 + (static_cast<float>(i) + 0.5f) * a;
    const float top = c - dsp::fclamp(columns[i].max, -1.0f, 1.0f) * d;
    // bottom stays at least 1 point below top, so a silent column still shows a hairline.
    const float bottom = std::max(c - dsp::fclamp(columns[i].min, -1.0f, 1.0f) * d, top + 1.0f);
    push_mesh_quad(mesh, std::max(x - half, x0), top, std::min(x + half, x1), bottom,
                   colours.range);
  }
  // The rms bars come in a second pass, after every range bar in the mesh; bars of 0.6 points or
  // less are skipped.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const float x = x0 + (static_cast<float>(i) + 0.5f) * a;
    const float h = dsp::fclamp(columns[i].rms, 0.0f, 1.0f) * d;
    if (h > 0.6f) {
      push_mesh_quad(mesh, std::max(x - half, x0), c - h, std::min(x + half, x1), c + h,
                     colours.rms);
    }
  }
}

}  // namespace vorlane::ui::timeline
