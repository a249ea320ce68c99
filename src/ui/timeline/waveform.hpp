#pragma once
// Waveform columns of a clip: one (min, max, rms) column per point of its
// width, from the samples when zoomed in or from the asset's peak pyramid
// when zoomed out, kept in the view's least-recently-used column cache, and
// drawn as one triangle mesh per clip.
//
// UI thread only. Building the columns reads only data that exists: every
// sample and bin index is clamped to the asset, so a range past the end of
// the asset gives zero columns, never an out-of-bounds read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/asset.hpp"
#include "ui/timeline/timeline_view_state.hpp"

namespace vorlane::ui::timeline {

/// Most columns of one clip.
inline constexpr std::size_t kMaxWaveformColumns = 2000;
/// Below this many frames per column the samples are read directly.
inline constexpr double kSamplePathLimit = 64.0;

/// Columns for a width in points: rounded, 2000 at most, at least 1.
std::size_t waveform_column_count(float width) noexcept;

/// The pyramid level to read for `frames_per_column`: the one with the
/// largest block that is at most that many frames; none when the samples are
/// to be read (fewer than 64 frames per column, or no levels).
std::optional<std::size_t> waveform_level(const model::PeakPyramid& pyramid,
                                          double frames_per_column) noexcept;

/// Fills `out` with `n` columns of the first channel over the asset frames
/// [s, e); leaves it empty when s >= e or the asset has no frames.
void build_peak_columns(const model::Asset& asset, std::uint64_t s, std::uint64_t e, std::size_t n,
                        std::vector<PeakColumn>& out);

/// The columns for (asset, s, e, n): from the cache, or built and stored,
/// evicting the least recently used entry beyond 64. Raises the clock once.
/// The reference is valid until the next lookup.
const std::vector<PeakColumn>& track_peaks(WaveformColumnCache& cache, std::uint64_t& clock,
                                           const model::Asset& asset, std::uint64_t s,
                                           std::uint64_t e, std::size_t n);

/// A vertex of a flat-coloured mesh (laid out as ImGui's vertex).
struct MeshVertex {
  float x = 0.0f;
  float y = 0.0f;
  float u = 0.0f;
  float v = 0.0f;
  std::uint32_t col = 0;  ///< packed RGBA as ImGui packs it, straight alpha
};

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  void clear() noexcept {
    vertices.clear();
    indices.clear();
  }
  bool empty() const noexcept { return vertices.empty() && indices.empty(); }
};

/// Appends an axis-aligned rectangle in one colour: four vertices
/// (x0,y0) (x1,y0) (x1,y1) (x0,y1) and the indices n,n+1,n+2, n,n+2,n+3.
void push_mesh_quad(Mesh& mesh, float x0, float y0, float x1, float y1, std::uint32_t col);

struct WaveformColours {
  std::uint32_t range = 0;  ///< min-max bars, translucent
  std::uint32_t rms = 0;    ///< RMS bars, opaque
};

/// Range bars: the colour at alpha 145 (dark) or 135 (light); RMS bars:
/// each channel + 45 saturating (dark) or x 0.78 truncated (light).
WaveformColours waveform_colours(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                 bool dark) noexcept;

/// Builds the range bars and then the RMS bars of `columns` into `mesh`
/// (cleared first) for the rectangle (x0, y0)..(x1, y1). Nothing when there
/// are no columns, the height is at most 2 or the width at most 1.
void build_waveform_mesh(Mesh& mesh, bool dark, float x0, float y0, float x1, float y1,
                         std::span<const PeakColumn> columns, std::uint8_t r, std::uint8_t g,
                         std::uint8_t b);

}  // namespace vorlane::ui::timeline
