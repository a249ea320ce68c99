// Hit testing of a clip lane: the priority of fade handles, trim edges,
// playhead and clip bodies per edit tool, the cursor of each hit, and the
// handle dots.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/timeline/clip_hit.hpp"

namespace vorlane::ui::timeline {
namespace {

using toolkit::CursorIcon;
using toolkit::PaintKind;

// Lane 242..1242 x 100..236 at one frame per point: a clip starting at frame
// f has x0 = 242 + f. Body 104..232, title band to 122, handle row y = 127.
constexpr LaneRect kLane{242.0f, 1242.0f, 100.0f, 236.0f};
constexpr std::uint32_t kRate = 100;
constexpr float kBandY = 110.0f;
constexpr float kHandleY = 127.0f;
constexpr float kBodyY = 170.0f;

model::Clip clip(std::uint64_t id, std::uint64_t start, std::uint64_t length,
                 std::uint64_t fade_in = 0, std::uint64_t fade_out = 0) {
  model::Clip c;
  c.id = id;
  c.name = "c" + std::to_string(id);
  c.timeline_start = start;
  c.length = length;
  c.fade_in_frames = fade_in;
  c.fade_out_frames = fade_out;
  return c;
}

TimelineViewState view_with(EditTool tool) {
  TimelineViewState v;
  v.px_per_s = 100.0;
  v.edit_tool = tool;
  return v;
}

TEST(ClipHit, LayoutPlacesHandlesOnTheRowBelowTheBand) {
  const ClipHandleLayout l = clip_handle_layout(clip(1, 100, 100), kLane, kRate, 0.0, 100.0);
  EXPECT_FLOAT_EQ(l.x0, 342.0f);
  EXPECT_FLOAT_EQ(l.x1, 442.0f);
  EXPECT_FLOAT_EQ(l.body_top, 104.0f);
  EXPECT_FLOAT_EQ(l.band_bottom, 122.0f);
  EXPECT_FLOAT_EQ(l.body_bottom, 232.0f);
  EXPECT_FLOAT_EQ(l.fade_in_handle.x, 349.5f);
  EXPECT_FLOAT_EQ(l.fade_out_handle.x, 434.5f);
  EXPECT_FLOAT_EQ(l.fade_in_handle.y, kHandleY);

  // Existing fades put the handle at the fade's end, kept 5 inside the clip.
  const ClipHandleLayout f = clip_handle_layout(clip(1, 100, 100, 30, 2), kLane, kRate, 0.0, 100.0);
  EXPECT_FLOAT_EQ(f.fade_in_handle.x, 372.0f);
  EXPECT_FLOAT_EQ(f.fade_out_handle.x, 437.0f);
  // A narrow clip puts both at its middle.
  const ClipHandleLayout n = clip_handle_layout(clip(1, 100, 8), kLane, kRate, 0.0, 100.0);
  EXPECT_FLOAT_EQ(n.fade_in_handle.x, 346.0f);
  EXPECT_FLOAT_EQ(n.fade_out_handle.x, 346.0f);
}

struct HitCase {
  const char* what;
  std::vector<model::Clip> clips;
  EditTool tool;
  std::uint64_t playhead;
  float x;
  float y;
  HitTarget target;
  std::optional<std::uint64_t> clip_id;
  ClipDragKind kind;
};

TEST(ClipHit, PriorityTable) {
  const auto S = EditTool::SmartSelect;
  const auto M = EditTool::Move;
  const auto R = EditTool::Razor;
  const auto H = HitTarget::ClipHandle;
  const std::uint64_t far = 100000;  // playhead off screen
  const std::vector<HitCase> cases = {
      // 100 wide, no fades: 3 right of x0 in the band is the trim edge (the
      // fade-in handle is 7.5 right of x0 on the row below) ...
      {"trim start beside fade",
       {clip(1, 100, 100)},
       S,
       far,
       345.0f,
       kBandY,
       H,
       1,
       ClipDragKind::TrimStart},
      // ... while 4.5 right of x0 on the handle row is the fade handle,
      // although it is inside the trim zone as well.
      {"fade before trim",
       {clip(1, 100, 100)},
       S,
       far,
       346.5f,
       kHandleY,
       H,
       1,
       ClipDragKind::FadeIn},
      {"fade out handle",
       {clip(1, 100, 100)},
       S,
       far,
       434.5f,
       kHandleY + 7.0f,
       H,
       1,
       ClipDragKind::FadeOut},
      {"trim end", {clip(1, 100, 100)}, S, far, 447.0f, kBodyY, H, 1, ClipDragKind::TrimEnd},
      {"trim zone 7 ends",
       {clip(1, 100, 100)},
       S,
       far,
       349.5f,
       kBodyY,
       HitTarget::Nothing,
       std::nullopt,
       ClipDragKind::Move},
      // 20 wide: no fade handle, trim zone 5 on each side.
      {"20 wide no fade",
       {clip(1, 100, 20)},
       S,
       far,
       347.0f,
       kHandleY,
       H,
       1,
       ClipDragKind::TrimStart},
      {"20 wide end zone", {clip(1, 100, 20)}, S, far, 357.0f, kBandY, H, 1, ClipDragKind::TrimEnd},
      {"20 wide middle", {clip(1, 100, 20)}, S, far, 352.0f, kBandY, H, 1, ClipDragKind::Move},
      // 21 wide offers no fade; 22 wide does.
      {"21 wide offers none",
       {clip(1, 100, 21)},
       S,
       far,
       349.5f,
       kHandleY,
       HitTarget::Nothing,
       std::nullopt,
       ClipDragKind::Move},
      {"22 wide offers", {clip(1, 100, 22)}, S, far, 349.5f, kHandleY, H, 1, ClipDragKind::FadeIn},
      // 8 wide: zone 2.5.
      {"8 wide zone edge",
       {clip(1, 100, 8)},
       S,
       far,
       344.5f,
       kBandY,
       H,
       1,
       ClipDragKind::TrimStart},
      {"8 wide past zone", {clip(1, 100, 8)}, S, far, 345.0f, kBandY, H, 1, ClipDragKind::Move},
      // A narrow clip with a fade still offers its handle.
      {"narrow with fade",
       {clip(1, 100, 10, 4)},
       S,
       far,
       347.0f,
       kHandleY,
       H,
       1,
       ClipDragKind::FadeIn},
      // Equal distance to both handles: the fade-in.
      {"tie to fade in", {clip(1, 100, 30)}, S, far, 357.0f, kHandleY, H, 1, ClipDragKind::FadeIn},
      {"nearer fade out",
       {clip(1, 100, 30)},
       S,
       far,
       357.5f,
       kHandleY,
       H,
       1,
       ClipDragKind::FadeOut},
      // A missing fade-in is not offered left of x0 + 1.
      {"no new fade left of clip",
       {clip(1, 100, 100)},
       S,
       far,
       342.5f,
       kHandleY,
       H,
       1,
       ClipDragKind::TrimStart},
      // Playhead over a title band: Smart Select grabs it, Move the clip.
      {"smart playhead",
       {clip(1, 100, 200)},
       S,
       200,
       443.0f,
       kBandY,
       HitTarget::Playhead,
       std::nullopt,
       ClipDragKind::Move},
      {"move clip over playhead",
       {clip(1, 100, 200)},
       M,
       200,
       443.0f,
       kBandY,
       H,
       1,
       ClipDragKind::Move},
      {"move playhead off clip",
       {clip(1, 100, 200)},
       M,
       500,
       747.0f,
       kBodyY,
       HitTarget::Playhead,
       std::nullopt,
       ClipDragKind::Move},
      {"playhead reach 5.5",
       {},
       S,
       500,
       747.5f,
       kBodyY,
       HitTarget::Playhead,
       std::nullopt,
       ClipDragKind::Move},
      {"playhead beyond reach",
       {},
       S,
       500,
       747.6f,
       kBodyY,
       HitTarget::Nothing,
       std::nullopt,
       ClipDragKind::Move},
      // Below the band: Smart Select selects time, Move grabs the clip.
      {"smart body",
       {clip(1, 100, 200)},
       S,
       far,
       400.0f,
       kBodyY,
       HitTarget::Nothing,
       std::nullopt,
       ClipDragKind::Move},
      {"move body", {clip(1, 100, 200)}, M, far, 400.0f, kBodyY, H, 1, ClipDragKind::Move},
      // Razor: y is not tested; empty lane has no clip.
      {"razor clip",
       {clip(1, 100, 200)},
       R,
       far,
       400.0f,
       5.0f,
       HitTarget::Razor,
       1,
       ClipDragKind::Move},
      {"razor empty",
       {clip(1, 100, 200)},
       R,
       far,
       900.0f,
       kBodyY,
       HitTarget::Razor,
       std::nullopt,
       ClipDragKind::Move},
      // Overlap: the later clip in the list answers first.
      {"later clip wins",
       {clip(1, 100, 200), clip(2, 200, 200)},
       M,
       far,
       482.0f,
       kBodyY,
       H,
       2,
       ClipDragKind::Move},
      {"later razor",
       {clip(1, 100, 200), clip(2, 200, 200)},
       R,
       far,
       482.0f,
       kBodyY,
       HitTarget::Razor,
       2,
       ClipDragKind::Move},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TimelineHit h =
        hit_test_timeline(c.clips, c.x, c.y, kLane, kRate, c.playhead, view_with(c.tool));
    EXPECT_EQ(h.target, c.target);
    EXPECT_EQ(h.clip_id, c.clip_id);
    if (c.target == H) {
      EXPECT_EQ(h.kind, c.kind);
    }
    if (c.target == HitTarget::Razor) {
      EXPECT_FLOAT_EQ(h.pointer_x, c.x);
    }
  }
}

TEST(ClipHit, HoveredClipIsTheTopmostWidenedBody) {
  const std::vector<model::Clip> clips = {clip(1, 100, 200), clip(2, 200, 200)};
  const auto hover = [&](float x, float y) {
    return hit_test_timeline(clips, x, y, kLane, kRate, 100000, view_with(EditTool::Move))
        .hovered_clip;
  };
  EXPECT_EQ(hover(482.0f, kBodyY), 2u);
  EXPECT_EQ(hover(336.5f, kBodyY), 1u);  // 6 left of x0 still counts
  EXPECT_EQ(hover(335.5f, kBodyY), std::nullopt);
  EXPECT_EQ(hover(400.0f, 102.0f), 1u);  // 2 above the body
  EXPECT_EQ(hover(400.0f, 101.5f), std::nullopt);
  EXPECT_EQ(hover(648.0f, 234.0f), 2u);  // 6 right of the later clip's end, 2 below
}

TEST(ClipHit, CursorOfEachHit) {
  TimelineHit h;
  EXPECT_EQ(hover_cursor(h, EditTool::SmartSelect), CursorIcon::Text);
  EXPECT_EQ(hover_cursor(h, EditTool::Move), CursorIcon::Default);
  h.target = HitTarget::ClipHandle;
  h.kind = ClipDragKind::Move;
  EXPECT_EQ(hover_cursor(h, EditTool::Move), CursorIcon::Grab);
  for (const auto k : {ClipDragKind::TrimStart, ClipDragKind::TrimEnd, ClipDragKind::FadeIn,
                       ClipDragKind::FadeOut}) {
    h.kind = k;
    EXPECT_EQ(hover_cursor(h, EditTool::SmartSelect), CursorIcon::ResizeHorizontal);
  }
  h.target = HitTarget::Playhead;
  EXPECT_EQ(hover_cursor(h, EditTool::SmartSelect), CursorIcon::ResizeHorizontal);
  h.target = HitTarget::Razor;
  EXPECT_EQ(hover_cursor(h, EditTool::Razor), CursorIcon::Crosshair);
}

TEST(ClipHit, HandleDotsForExistingAndOfferedFades) {
  const toolkit::ThemePalette pal = toolkit::theme_palette(true);
  const TimelineViewState view = view_with(EditTool::SmartSelect);
  toolkit::RecordingPainter painter;
  const std::vector<model::Clip> clips = {clip(1, 100, 100, 20, 0), clip(2, 300, 43)};

  HandleDotsInput in;
  draw_handle_dots(painter, clips, kLane, kRate, view, pal, in);
  // Only the existing fade-in has a dot when nothing is hovered.
  auto outlines = painter.of_kind(PaintKind::Circle);
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_FLOAT_EQ(outlines[0]->radius, 3.1f);
  EXPECT_EQ(outlines[0]->color, pal.accent);
  EXPECT_FLOAT_EQ(outlines[0]->points[0].x, 362.0f);

  // Hovering the first clip offers its missing fade-out.
  in.lane_hovered = true;
  in.hovered_clip = 1;
  painter.clear();
  draw_handle_dots(painter, clips, kLane, kRate, view, pal, in);
  outlines = painter.of_kind(PaintKind::Circle);
  ASSERT_EQ(outlines.size(), 2u);
  EXPECT_FLOAT_EQ(outlines[1]->radius, 3.0f);
  EXPECT_EQ(outlines[1]->color, pal.text_muted);
  EXPECT_FLOAT_EQ(outlines[1]->points[0].x, 434.5f);

  // 43 wide is offered handles by the hit test but shows no dots; neither
  // does a hovered clip while the Razor is the tool.
  in.hovered_clip = 2;
  painter.clear();
  draw_handle_dots(painter, clips, kLane, kRate, view, pal, in);
  EXPECT_EQ(painter.of_kind(PaintKind::Circle).size(), 1u);
  in.hovered_clip = 1;
  in.tool = EditTool::Razor;
  painter.clear();
  draw_handle_dots(painter, clips, kLane, kRate, view, pal, in);
  EXPECT_EQ(painter.of_kind(PaintKind::Circle).size(), 1u);

  // Clips under 2 points wide show no dots of their fades: a dot would
  // cover its neighbours, and a lane of many would pile thousands up.
  const std::vector<model::Clip> narrow = {clip(3, 500, 1, 1, 1), clip(4, 510, 2, 1, 1)};
  painter.clear();
  draw_handle_dots(painter, narrow, kLane, kRate, view, pal, HandleDotsInput{});
  outlines = painter.of_kind(PaintKind::Circle);
  ASSERT_EQ(outlines.size(), 2u);
  EXPECT_FLOAT_EQ(outlines[0]->points[0].x, 753.0f);
}

}  // namespace
}  // namespace vorlane::ui::timeline
