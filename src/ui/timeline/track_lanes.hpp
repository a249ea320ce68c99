#pragma once
// The body of the timeline panel: one row per track (header column and
// lane with clips, waveforms, fades, crossfade marks, markers, envelope,
// recording region, selection and playhead), then the final row.
//
// UI thread only, inside the panel's vertical scroll area. Each row is drawn
// and then takes its input; what the input changes is drawn from the next
// frame on. Edits are reported through the request slots, never applied to
// the track list while it is being walked (heights excepted: they are view
// state kept in the project and are no edit).

#include <cstdint>
#include <vector>

#include "model/timeline.hpp"
#include "ui/timeline/lane_layout.hpp"
#include "ui/timeline/row_requests.hpp"
#include "ui/timeline/spectrogram_tiles.hpp"
#include "ui/timeline/timeline_view_state.hpp"
#include "ui/timeline/waveform.hpp"
#include "ui/toolkit/engine_view.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::timeline {

/// The running recording as the lanes see it.
using toolkit::RecordingView;

/// Scratch buffers reused across clips within a frame.
struct LaneScratch {
  Mesh mesh;
  std::vector<PeakColumn> columns;
  std::vector<double> grid;
  std::vector<CrossfadeMark> crossfades;
  std::vector<std::size_t> drawn_clips;  ///< of the lane being drawn
};

/// Everything `draw_timeline` reads and writes, borrowed for one frame.
struct LanesContext {
  model::Timeline& project;
  TimelineViewState& view;
  const toolkit::ThemePalette& palette;
  toolkit::Language language;
  RowRequests& requests;
  TimelineAction& action;
  std::uint32_t rate;              ///< the project's rate; 0 counts as 1
  std::uint64_t playhead;          ///< frames
  const RecordingView* recording;  ///< null when no recording runs
  SpectrogramCache& spectrogram_cache;
  const SpectrogramSettings& spectrogram_settings;
  LaneScratch& scratch;
};

/// Edges of a track row and of the clip shapes in it.
struct RowGeometry {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
  float lane_left = 0.0f;  ///< left + header width
  float body_top = 0.0f;
  float body_bottom = 0.0f;
  float band_bottom = 0.0f;  ///< bottom of the clips' title band
};
RowGeometry row_geometry(float left, float right, float top, float height) noexcept;

/// The drawing of one lane, from its background to its playhead line.
void draw_lane(toolkit::Painter& painter, LanesContext& ctx, const model::Track& track,
               std::size_t index, const RowGeometry& geometry);

/// Draws and operates all rows in the current window, starting at its
/// cursor, as wide as its content region.
void draw_timeline(LanesContext& ctx);

/// The recording region in a lane [lane_left, lane_right] x [top, bottom].
void draw_recording_region(toolkit::Painter& painter, LanesContext& ctx, float lane_left,
                           float lane_right, float top, float bottom);

/// The row after the last track: drop hint and the add and open buttons.
void draw_final_row(LanesContext& ctx);

}  // namespace vorlane::ui::timeline
