#pragma once
// What lies under the pointer in a clip lane: the handle geometry of a clip
// (fade handles, body and title band), the hit test that every press, hover
// cursor and hover decoration starts from, the cursor of a hover hit, and
// the handle dots of the fades.
//
// Pure geometry over the track's clips and the view, except the dots, which
// go through a painter. The later clip of a track's list is drawn on top, so
// it answers first in every step of the hit test.

#include <cstdint>
#include <optional>
#include <span>

#include <imgui.h>

#include "model/timeline.hpp"
#include "ui/timeline/timeline_parts.hpp"
#include "ui/timeline/timeline_view_state.hpp"
#include "ui/toolkit/cursor.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::timeline {

/// Where a clip and its fade handles lie in a lane, in points; x0 and x1 are
/// not clamped to the lane.
struct ClipHandleLayout {
  float x0 = 0.0f;
  float x1 = 0.0f;
  float body_top = 0.0f;
  float body_bottom = 0.0f;
  float band_bottom = 0.0f;
  ImVec2 fade_in_handle{0.0f, 0.0f};
  ImVec2 fade_out_handle{0.0f, 0.0f};
};

ClipHandleLayout clip_handle_layout(const model::Clip& clip, const LaneRect& lane,
                                    std::uint32_t rate, double scroll_s, double px_per_s) noexcept;

enum class HitTarget : std::uint8_t {
  ClipHandle = 0,  ///< a press starts a clip drag of `kind` on `clip_id`
  Playhead = 1,    ///< a press grabs the playhead
  Razor = 2,       ///< the Razor's cut position, over `clip_id` when set
  Nothing = 3,
};

struct TimelineHit {
  HitTarget target = HitTarget::Nothing;
  /// ClipHandle: the clip; Razor: the clip under the pointer, when any.
  std::optional<std::uint64_t> clip_id;
  ClipDragKind kind = ClipDragKind::Move;  ///< ClipHandle only
  float pointer_x = 0.0f;                  ///< Razor: the cut position
  float pointer_y = 0.0f;                  ///< Playhead: where it was grabbed
  /// The topmost clip whose body, widened by 6 sideways and 2 up and down,
  /// holds the pointer; independent of the target.
  std::optional<std::uint64_t> hovered_clip;

  bool operator==(const TimelineHit&) const = default;
};

/// The hit at (x, y) in `lane` for the track's `clips`, under the view's
/// edit tool, scroll and zoom, with the playhead at `playhead` frames.
TimelineHit hit_test_timeline(std::span<const model::Clip> clips, float x, float y,
                              const LaneRect& lane, std::uint32_t rate, std::uint64_t playhead,
                              const TimelineViewState& view) noexcept;

/// The pointer cursor of a hover hit under `tool`.
toolkit::CursorIcon hover_cursor(const TimelineHit& hit, EditTool tool) noexcept;

/// What the handle dots need to know besides the clips.
/// Every clip a hit test at x can find lies within this many points of x:
/// the candidates a lane hands it.
inline constexpr float kHitSlackPx = 16.0f;

struct HandleDotsInput {
  bool lane_hovered = false;
  bool clip_drag_in_row = false;
  bool playhead_grabbed_in_row = false;
  EditTool tool = EditTool::SmartSelect;
  std::optional<std::uint64_t> hovered_clip;  ///< of the hover hit
  /// When set, only the clips at these indices (the lane's drawn clips) get
  /// the dots of their fades.
  std::optional<std::span<const std::size_t>> drawn;
  /// When set, the clips that may be the hovered one (those near the
  /// pointer); else all.
  std::optional<std::span<const model::Clip>> near_pointer;
};

/// Dots on the handles of existing fades, and, for the hovered clip when no
/// drag runs here, dots on the handles a press would create a fade from.
void draw_handle_dots(toolkit::Painter& painter, std::span<const model::Clip> clips,
                      const LaneRect& lane, std::uint32_t rate, const TimelineViewState& view,
                      const toolkit::ThemePalette& palette, const HandleDotsInput& in);

}  // namespace vorlane::ui::timeline
