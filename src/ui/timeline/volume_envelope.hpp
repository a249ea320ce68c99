#pragma once
// A track's volume envelope over its lane: a thin line whenever the track
// has points, and with the track's envelope switch on a full editor (points,
// 0 dB reference, readout) in which the pointer adds, drags and removes
// points instead of operating clips. One undo step per gesture; a press on a
// point that never moves takes none.
//
// The mapping between gain and height, the point hit test, the reordering
// and the input step are plain functions so tests need no GUI; the lanes
// call `draw_volume_envelope` and `handle_envelope_input`
// (timeline_parts.hpp).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/timeline.hpp"
#include "ui/platform/cursors.hpp"
#include "ui/timeline/row_requests.hpp"
#include "ui/timeline/timeline_coords.hpp"
#include "ui/timeline/timeline_parts.hpp"
#include "ui/timeline/timeline_view_state.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/pointer.hpp"

namespace vorlane::ui::timeline {

/// The readout's own glyphs (a single-language text), for the font ranges.
inline constexpr toolkit::LocalText kEnvelopeReadoutGlyphs = {"-∞ dB @", "-∞ dB @", "-∞ dB @",
                                                              "-∞ dB @", "-∞ dB @"};

/// The band of a row the envelope spans: 10 points inside its top and bottom.
struct EnvelopeArea {
  float top = 0.0f;
  float bottom = 0.0f;
};
EnvelopeArea envelope_area(const LaneRect& lane) noexcept;

/// y of a gain: +12 dB at the top, -60 dB at the bottom, 0 dB at 1/6.
float envelope_y(const EnvelopeArea& area, float gain_db) noexcept;

/// The gain at a y, clamped to -60..+12 dB; within 0.7 dB of 0 it is 0.
float envelope_gain_at(const EnvelopeArea& area, float y) noexcept;

/// Points drawn per pixel column before a column shows only its first,
/// highest, lowest and last point.
inline constexpr std::size_t kEnvelopePointsPerColumn = 4;

/// Indices [begin, end) of points in frame order.
struct PointRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

/// The points whose x may lie within [x0, x1] (a frame of margin on each
/// side), found by binary search over their frames (sorted).
PointRange points_between_x(std::span<const model::AutomationPoint> points, const TimeAxis& axis,
                            float x0, float x1) noexcept;

/// The envelope's polyline over the lane: from the lane's left edge when the
/// first point lies right of it, the visible points and one on each side, to
/// the right edge when the last point lies left of it. A pixel column with
/// more than `kEnvelopePointsPerColumn` points keeps its first, highest,
/// lowest and last, so the line stays within a few points per column.
void envelope_line(std::span<const model::AutomationPoint> points, const TimeAxis& axis,
                   const EnvelopeArea& area, const LaneRect& lane, std::vector<ImVec2>& out);

/// The point within 10 points of `pos`: the nearest, the first on a tie.
std::optional<std::size_t> envelope_point_under(std::span<const model::AutomationPoint> points,
                                                const TimeAxis& axis, const EnvelopeArea& area,
                                                ImVec2 pos) noexcept;

/// "+1.5 dB @ 00:02.500", or "-∞ dB @ …" at -59.5 dB and below.
std::string envelope_readout(float gain_db, std::uint64_t frame, std::uint32_t rate);

/// Top left of the readout box of the point at (x, y): right of and above
/// the point, left of it near the lane's right end, kept 4 points inside
/// the lane's left and top edges.
ImVec2 envelope_readout_box(float x, float y, const LaneRect& lane) noexcept;

/// Sets point `index` to (frame, gain) and moves it to keep the frames
/// ascending; equal frames are left in place. Returns its new index.
std::size_t move_envelope_point(std::vector<model::AutomationPoint>& points, std::size_t index,
                                std::uint64_t frame, float gain_db);

struct EnvelopeInputResult {
  std::optional<platform::CursorIcon> cursor;
  bool scrolled = false;  ///< an edge auto-scroll moved the view
};

/// One frame of the envelope editor's pointer input on track `track_index`
/// (nothing while its envelope switch is off). `dt` is the frame time for
/// the edge auto-scroll.
EnvelopeInputResult envelope_input(model::Timeline& project, std::size_t track_index,
                                   TimelineViewState& view, const LaneRect& lane,
                                   std::uint32_t rate, const toolkit::PointerResponse& pointer,
                                   RowRequests& requests, double dt);

}  // namespace vorlane::ui::timeline
