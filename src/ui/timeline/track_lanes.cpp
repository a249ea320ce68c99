/*
 * Draws the timeline's track rows each frame with Dear ImGui. draw_timeline stacks the project's
 * tracks by their heights and calls draw_row only for rows that fall in the visible scroll area.
 * draw_row paints the header and lays out its three control rows in a child window, handles the
 * height handle, then draws the lane and sends its pointer input to either envelope or clip
 * editing. draw_lane paints in a fixed order: background, grid, clips, crossfades, markers,
 * envelope, recording, selection, playhead, so each layer covers the ones before it. LanesContext
 * carries project, view, palette, requests and scratch buffers that are refilled row by row;
 * draw_row reads scratch.drawn_clips right after draw_lane has filled it for the same track.
 */
#include "ui/timeline/track_lanes.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "dsp/numeric.hpp"
#include "ui/timeline/recording_region.hpp"
#include "ui/timeline/spectrogram_tiles.hpp"
#include "ui/timeline/timeline_coords.hpp"
#include "ui/timeline/timeline_parts.hpp"
#include "ui/timeline/timeline_text.hpp"
#include "ui/toolkit/cursor.hpp"
#include "ui/toolkit/pointer.hpp"

namespace vorlane::ui::timeline {

using toolkit::Color32;
using toolkit::with_alpha;

namespace {

// The height handle spans 4 points above the row's bottom edge and 2 below it; draw_timeline
// widens its visibility test by the same 2 points so the handle still works when only its lower
// part is on screen.
constexpr float kHeightHandleAbove = 4.0f;
constexpr float kHeightHandleBelow = 2.0f;

// Track colours are drawn fully opaque; translucency is added later with with_alpha at each use.
Color32 opaque(model::Rgb c) {
  return Color32{c.r, c.g, c.b, 255};
}

// The translucent shades differ in alpha by theme: light value first.
std::uint8_t by_theme(bool dark, std::uint8_t light, std::uint8_t dark_value) {
  return dark ? dark_value : light;
}

// Every lane element maps frames and seconds to x through an axis built from the same scroll, zoom
// and rate, so clips, markers, selection and playhead line up.
TimeAxis axis_for(const LanesContext& ctx, float lane_left) {
  return TimeAxis{lane_left, ctx.view.scroll_s, ctx.view.px_per_s, ctx.rate};
}

void paint_mesh(toolkit::Painter& painter, const Mesh& mesh) {
  // An empty mesh paints nothing, and in particular it reserves no draw-list space.
  if (mesh.empty()) {
    return;
  }
  // Fast path: when painting into a real ImGui draw list, the mesh's vertices and indices are
  // written straight into its buffers.
  if (auto* dl_painter = dynamic_cast<toolkit::DrawListPainter*>(&painter)) {
    // One reservation for the whole clip: a single shape, not one per column.
    ImDrawList& dl = dl_painter->draw_list();
    // Using the font atlas's white pixel as the UV makes each vertex show its plain colour.
    const ImVec2 uv = dl._Data->TexUvWhitePixel;
    // The index and vertex counts passed here must match exactly what the two loops below write,
    // or the draw list's buffers get out of step.
    dl.PrimReserve(static_cast<int>(mesh.indices.size()), static_cast<int>(mesh.vertices.size()));
    // PrimReserve may have started a new vertex offset; read the base after.
    const auto first = static_cast<ImDrawIdx>(dl._VtxCurrentIdx);
    for (const MeshVertex& v : mesh.vertices) {
      dl._VtxWritePtr->pos = ImVec2(v.x, v.y);
      dl._VtxWritePtr->uv = uv;
      dl._VtxWritePtr->col = v.col;
      ++dl._VtxWritePtr;
    }
    // Mesh indices count from the mesh's own first vertex, so each one is shifted by the draw
    // list's current base.
    for (const std::uint32_t i : mesh.indices) {
      *dl._IdxWritePtr++ = static_cast<ImDrawIdx>(first + i);
    }
    // Moving the current index forward lets the next primitive in the list index after these
    // vertices.
    dl._VtxCurrentIdx += static_cast<unsigned int>(mesh.vertices.size());
    return;
  }
  // Recording painters see the quads one by one.
  for (std::size_t q = 0; q + 3 < mesh.vertices.size(); q += 4) {
    const ImVec2 corners[4] = {{mesh.vertices[q].x, mesh.vertices[q].y},
                               {mesh.vertices[q + 1].x, mesh.vertices[q + 1].y},
                               {mesh.vertices[q + 2].x, mesh.vertices[q + 2].y},
                               {mesh.vertices[q + 3].x, mesh.vertices[q + 3].y}};
    const ImU32 c = mesh.vertices[q].col;
    // Unpacks the packed ImU32 colour into its channels using ImGui's own shift constants, so the
    // result follows the build's channel order.
    const Color32 col{static_cast<std::uint8_t>(c >> IM_COL32_R_SHIFT),
                      static_cast<std::uint8_t>(c >> IM_COL32_G_SHIFT),
                      static_cast<std::uint8_t>(c >> IM_COL32_B_SHIFT),
                      static_cast<std::uint8_t>(c >> IM_COL32_A_SHIFT)};
    const Color32 colors[4] = {col, col, col, col};
    painter.quad_filled(corners, colors);
  }
}

void draw_waveform_columns(toolkit::Painter& painter, LaneScratch& scratch, bool dark, float x0,
                           float y0, float x1, float y1, std::span<const PeakColumn> columns,
                           Color32 colour) {
  // The mesh lives in the shared scratch, so each call overwrites the previous clip's mesh instead
  // of allocating a new one.
  build_waveform_mesh(scratch.mesh, dark, x0, y0, x1, y1, columns, colour.r, colour.g, colour.b);
  paint_mesh(painter, scratch.mesh);
}

void draw_waveform(toolkit::Painter& painter, LanesContext& ctx, const model::Asset& asset,
                   const SourceRange& range, float width, float x0, float y0, float x1, float y1,
                   Color32 colour) {
  // The number of peak columns follows the clip's on-screen width, and peaks come from the view's
  // waveform cache for just the visible source frames.
  const std::size_t n = waveform_column_count(width);
  const auto& columns = track_peaks(ctx.view.waveform_cache, ctx.view.waveform_cache_clock, asset,
                                    range.first, range.last, n);
  // The waveform is inset 2 points from the top and bottom of its area.
  draw_waveform_columns(painter, ctx.scratch, ctx.palette.dark, x0, y0 + 2.0f, x1, y1 - 2.0f,
                        columns, colour);
}

// IDs are built from a kind string plus the track id, not the row index, so the resize handle and
// the lane of the same track get different IDs, and both stay stable when tracks are reordered.
ImGuiID id_for(const char* kind, std::uint64_t track_id) {
  ImGui::PushID(kind);
  const ImGuiID id =
      ImGui::GetID(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(track_id)));
  ImGui::PopID();
  return id;
}

// A rectangle with its two top corners rounded, as a clockwise polygon.
struct TopRoundedRect {
  // Fourteen points: six per rounded corner (five segments give six points) plus the two bottom
  // corners.
  std::array<ImVec2, 2 * 6 + 2> points;
};
TopRoundedRect top_rounded_rect(float x0, float y0, float x1, float y1, float radius) {
  // The radius is limited to half the width and to the full height and never goes negative; for
  // example a 6 point wide band with radius 4 uses r = 3.
  const float r = std::max(0.0f, std::min({radius, (x1 - x0) * 0.5f, y1 - y0}));
  TopRoundedRect out;
  std::size_t k = 0;
  constexpr int kSegments = 5;
  constexpr float kPi = dsp::kPi;
  // Top left corner from 180 to 270 degrees, then top right from 270 to 360
  // (y grows downwards, so increasing angles run clockwise on screen).
  for (int i = 0; i <= kSegments; ++i) {
    // At i = 0 the angle is pi, giving (x0, y0 + r); at i = 5 it is 1.5 pi, giving (x0 + r, y0),
    // the top edge.
    const float a = kPi + 0.5f * kPi * static_cast<float>(i) / kSegments;
    out.points[k++] = {x0 + r + r * std::cos(a), y0 + r + r * std::sin(a)};
  }
  for (int i = 0; i <= kSegments; ++i) {
    const float a = 1.5f * kPi + 0.5f * kPi * static_cast<float>(i) / kSegments;
    out.points[k++] = {x1 - r + r * std::cos(a), y0 + r + r * std::sin(a)};
  }
  out.points[k++] = {x1, y1};
  out.points[k++] = {x0, y1};
  return out;
}

void draw_clip(toolkit::Painter& painter, LanesContext& ctx, const model::Track& track,
               const model::Clip& clip, const ClipSpan& span, const RowGeometry& g,
               Color32 colour) {
  const toolkit::ThemePalette& pal = ctx.palette;
  const bool dark = pal.dark;
  const float x0 = span.x0;
  const float x1 = span.x1;
  const bool selected = ctx.view.selected_clip == ClipRef{track.id, clip.id};

  // Body and title band.
  painter.rect_filled({x0, g.body_top}, {x1, g.body_bottom}, pal.surface, kClipRounding);
  painter.rect_filled({x0, g.body_top}, {x1, g.body_bottom},
                      with_alpha(colour, by_theme(dark, 14, 22)), kClipRounding);
  const std::uint8_t band_alpha = selected ? by_theme(dark, 55, 85) : by_theme(dark, 32, 48);
  const auto band = top_rounded_rect(x0, g.body_top, x1, g.band_bottom, kClipRounding);
  painter.convex_polygon_filled(band.points, with_alpha(colour, band_alpha));
  painter.line({x0, g.band_bottom}, {x1, g.band_bottom}, with_alpha(colour, 65), 0.8f);

  // The name is drawn only on clips wider than kClipNameMinWidth, and it is clipped to the band
  // minus 5 points on each side.
  if (span.w > kClipNameMinWidth) {
    const float size = 10.5f;
    const ImVec2 extent = painter.text_size(toolkit::FontFamily::Proportional, size, clip.name);
    painter.push_clip_rect({x0 + 5.0f, g.body_top}, {x1 - 5.0f, g.band_bottom});
    painter.text(toolkit::FontFamily::Proportional, size,
                 {x0 + 6.0f, (g.body_top + g.band_bottom - extent.y) * 0.5f}, pal.text, clip.name);
    painter.pop_clip_rect();
  }

  // Content under the band.
  const TimeAxis axis = axis_for(ctx, g.lane_left);
  // Only the source frames under the visible part of the clip are fetched, so a long clip scrolled
  // mostly off screen costs only its visible columns.
  const SourceRange range = visible_source_range(clip, axis.frame_at_x(x0), axis.frame_at_x(x1));
  // A clip with no asset still gets its body, band, fades and outline, but shows no waveform or
  // spectrogram.
  if (clip.asset) {
    const model::Asset& asset = *clip.asset;
    switch (track.view_mode) {
      case model::TrackViewMode::Waveform:
        draw_waveform(painter, ctx, asset, range, span.w, x0, g.band_bottom, x1, g.body_bottom,
                      colour);
        break;
      case model::TrackViewMode::Spectrogram:
        request_spectrogram_tile(painter, ctx.spectrogram_cache, ctx.spectrogram_settings,
                                 clip.asset, range.first, range.last, x0, g.band_bottom, x1,
                                 g.body_bottom, pal);
        break;
      case model::TrackViewMode::Split: {
        // Split mode puts the waveform in the upper 52 percent of the area under the band and the
        // spectrogram in the rest, with a border line between them.
        const float split = g.band_bottom + (g.body_bottom - g.band_bottom) * 0.52f;
        draw_waveform(painter, ctx, asset, range, span.w, x0, g.band_bottom, x1, split, colour);
        request_spectrogram_tile(painter, ctx.spectrogram_cache, ctx.spectrogram_settings,
                                 clip.asset, range.first, range.last, x0, split, x1, g.body_bottom,
                                 pal);
        painter.line({x0, split}, {x1, split}, pal.border, 0.8f);
        break;
      }
    }
  }

  // Fades: shade and a line from the visible edge.
  const Color32 shade{0, 0, 0, by_theme(dark, 26, 95)};
  if (clip.fade_in_frames > 0) {
    // The fade end is start plus length, for example 1000 + 500 = 1500; if the sum wraps below the
    // start it is treated as UINT64_MAX, so the fade runs past the right of the view.
    const std::uint64_t f = clip.timeline_start + clip.fade_in_frames;
    const float xf = axis.x_of_frame(f < clip.timeline_start ? UINT64_MAX : f);
    // Nothing is drawn when the fade ends left of the visible edge; otherwise its far end is held
    // to the clip's visible right edge.
    if (x0 < xf) {
      const float xe = std::min(x1, xf);
      painter.triangle_filled({x0, g.band_bottom}, {xe, g.band_bottom}, {x0, g.body_bottom}, shade);
      painter.line({x0, g.body_bottom}, {xe, g.band_bottom}, pal.accent, 1.3f);
    }
  }
  if (clip.fade_out_frames > 0) {
    const std::uint64_t end = clip.end();
    // A fade-out longer than the clip's end frame starts at frame 0 and does not wrap.
    const std::uint64_t f = end > clip.fade_out_frames ? end - clip.fade_out_frames : 0;
    const float xg = axis.x_of_frame(f);
    if (x1 > xg) {
      const float xs = std::max(x0, xg);
      painter.triangle_filled({xs, g.band_bottom}, {x1, g.band_bottom}, {x1, g.body_bottom}, shade);
      painter.line({xs, g.band_bottom}, {x1, g.body_bottom}, pal.accent, 1.3f);
    }
  }

  // Outline inside the body.
  if (selected) {
    painter.rect({x0 + 0.75f, g.body_top + 0.75f}, {x1 - 0.75f, g.body_bottom - 0.75f}, pal.text,
                 kClipRounding, 1.5f);
  } else {
    painter.rect({x0 + 0.5f, g.body_top + 0.5f}, {x1 - 0.5f, g.body_bottom - 0.5f},
                 with_alpha(colour, 125), kClipRounding, 1.0f);
  }
}

// A run of narrow clips over [x0, x1]: the body, its tint, the title band
// and the outline of a clip, square.
void draw_clip_strip(toolkit::Painter& painter, const toolkit::ThemePalette& pal, float x0,
                     float x1, const RowGeometry& g, Color32 colour) {
  const bool dark = pal.dark;
  // Uses the same alphas as an unselected clip, but with square corners and no name, content or
  // fades, so a run of tiny clips costs one strip.
  painter.rect_filled({x0, g.body_top}, {x1, g.body_bottom}, pal.surface, 0.0f);
  painter.rect_filled({x0, g.body_top}, {x1, g.body_bottom},
                      with_alpha(colour, by_theme(dark, 14, 22)), 0.0f);
  painter.rect_filled({x0, g.body_top}, {x1, g.band_bottom},
                      with_alpha(colour, by_theme(dark, 32, 48)), 0.0f);
  painter.line({x0, g.band_bottom}, {x1, g.band_bottom}, with_alpha(colour, 65), 0.8f);
  painter.rect({x0 + 0.5f, g.body_top + 0.5f}, {x1 - 0.5f, g.body_bottom - 0.5f},
               with_alpha(colour, 125), 0.0f, 1.0f);
}

// One track row: header, height handle, lane, input. Returns nothing; the
// row's rectangle has been allocated by the caller.
void draw_row(LanesContext& ctx, std::size_t index, const RowGeometry& g) {
  // The track is taken by non-const reference because dragging the height handle writes into it.
  model::Track& track = ctx.project.tracks[index];
  const toolkit::ThemePalette& pal = ctx.palette;
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  toolkit::DrawListPainter painter(dl);
  const Color32 colour = opaque(track_colour_drawn(track.color, pal.dark));
  const float header_right = g.left + kHeaderWidth;

  // Header background.
  const bool selected = ctx.view.selected_track == track.id;
  // A selected track's header uses the surface colour; the others use the panel background.
  painter.rect_filled({g.left, g.top}, {header_right, g.bottom},
                      selected ? pal.surface : pal.panel_bg, 0.0f);
  // A 3.5 point bar in the track colour marks the header's left edge.
  painter.rect_filled({g.left, g.top}, {g.left + 3.5f, g.bottom}, colour, 0.0f);
  painter.line({header_right, g.top}, {header_right, g.bottom}, pal.border, 1.0f);
  painter.line({g.left, g.bottom - 0.5f}, {header_right, g.bottom - 0.5f}, pal.border, 1.0f);

  // Header contents in their own child area.
  ImGui::PushID(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(track.id)));
  // The child area is offset 12 points from the left and 6 from the top, and header_size subtracts
  // the same margins (plus 9 on the right) so it fits inside the row.
  ImGui::SetCursorScreenPos({g.left + 12.0f, g.top + 6.0f});
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 3.0f});
  ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
  const ImVec2 header_size{kHeaderWidth - 12.0f - 9.0f, g.bottom - g.top - 12.0f};
  // The child's ID comes from "track_header" inside the track's pushed ID, so each track's header
  // is a separate child window.
  if (ImGui::BeginChild(ImGui::GetID("track_header"), header_size, false,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                            ImGuiWindowFlags_NoBackground)) {
    // The three rows are laid out top to bottom: name row, toggle row, level row, with small gaps
    // between them.
    show_track_row_menu(ctx.project, index, pal, ctx.language, ctx.view, ctx.requests);
    ImGui::Dummy({0.0f, 2.0f});
    show_track_header(ctx.project, index, pal, ctx.language, ctx.view, ctx.requests, ctx.action);
    ImGui::Dummy({0.0f, 3.0f});
    show_track_gain_pan(ctx.project, index, pal, ctx.view, ctx.requests);
  }
  // EndChild is called whether or not BeginChild returned true, as ImGui requires; the style pops
  // afterwards match the pushes above.
  ImGui::EndChild();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();

  // Height handle: reaches 2 points into the next row, which it is drawn
  // before, so it wins the overlap.
  {
    const ImGuiID id = id_for("track_resize", track.id);
    const ImRect handle({g.left, g.bottom - kHeightHandleAbove},
                        {header_right, g.bottom + kHeightHandleBelow});
    const toolkit::PointerResponse r = toolkit::pointer_response(id, handle);
    if (r.hovered || r.dragged) {
      toolkit::set_cursor(toolkit::CursorIcon::ResizeVertical);
    }
    // Each frame's drag delta is added to the drawn height from row_height, and the result is
    // clamped to the minimum and maximum row heights.
    if (r.dragged) {
      // View state kept in the project: no undo step, no revision.
      track.height = std::clamp(row_height(track.height) + r.delta.y, kMinRowHeight, kMaxRowHeight);
    }
  }

  // Lane: drawn, then its input.
  const ImRect lane_rect({g.lane_left, g.top}, {g.right, g.bottom});
  const ImGuiID lane_id = id_for("track_lane", track.id);
  // The lane's pointer response is taken before drawing so the clip decorations can show hover and
  // drag states in this same frame.
  const toolkit::PointerResponse lane_response = toolkit::pointer_response(lane_id, lane_rect);
  // Clipping to the lane keeps clips, envelope and recording region from drawing into the header.
  painter.push_clip_rect(lane_rect.Min, lane_rect.Max);
  draw_lane(painter, ctx, track, index, g);
  const LaneRect lane{g.lane_left, g.right, g.top, g.bottom};
  // The envelope switch turns the lane into an envelope editor; a track
  // whose envelope only shows as a line keeps operating its clips.
  const bool envelope_editing = track.show_automation;
  draw_clip_decorations(painter, track, ctx.view, pal, lane, ctx.rate, lane_response, ctx.playhead,
                        ctx.recording != nullptr, envelope_editing,
                        track_clip_reach(ctx.view, ctx.project, track),
                        std::span<const std::size_t>(ctx.scratch.drawn_clips));
  painter.pop_clip_rect();
  painter.line({g.lane_left, g.bottom - 0.5f}, {g.right, g.bottom - 0.5f}, pal.border, 1.0f);
  // Lane input goes to exactly one handler, depending on the envelope switch.
  if (envelope_editing) {
    handle_envelope_input(ctx.project, index, ctx.view, lane, ctx.rate, lane_response,
                          ctx.requests);
  } else {
    handle_lane_input(ctx.project, index, ctx.view, lane, ctx.rate, ctx.playhead, lane_response,
                      ctx.requests, ctx.action, ctx.language);
  }
  // Matches the PushID by track id at the start of the row.
  ImGui::PopID();
}

}  // namespace

// For example, top 100 and height 80 give bottom 180 and a lane starting kHeaderWidth right of
// left.
RowGeometry row_geometry(float left, float right, float top, float height) noexcept {
  RowGeometry g;
  g.left = left;
  g.right = right;
  g.top = top;
  g.bottom = top + height;
  g.lane_left = left + kHeaderWidth;
  g.body_top = g.top + kClipInset;
  g.body_bottom = g.bottom - kClipInset;
  // On very short rows the title band is cut at the body's bottom, so it never reaches past the
  // body.
  g.band_bottom = std::min(g.body_top + kTitleBand, g.body_bottom);
  return g;
}

// The lane's drawing, steps background to playhead.
void draw_lane(toolkit::Painter& painter, LanesContext& ctx, const model::Track& track,
               std::size_t index, const RowGeometry& g) {
  const Color32 colour = opaque(track_colour_drawn(track.color, ctx.palette.dark));
  const toolkit::ThemePalette& pal = ctx.palette;
  const bool dark = pal.dark;
  const float lane_left = g.lane_left;
  const float lane_right = g.right;
  const TimeAxis axis = axis_for(ctx, lane_left);

  // Rows alternate between two background colours by their index.
  painter.rect_filled({lane_left, g.top}, {lane_right, g.bottom},
                      index % 2 == 0 ? pal.bg : pal.bg_alt, 0.0f);

  // Grid times are written into a reused scratch vector, and lines that fall outside the lane are
  // skipped.
  grid_line_times(ctx.view.scroll_s, ctx.view.px_per_s, lane_right - lane_left, ctx.scratch.grid);
  for (const double t : ctx.scratch.grid) {
    const float x = axis.x_of_seconds(t);
    if (x >= lane_left && x <= lane_right) {
      painter.line({x, g.top}, {x, g.bottom}, pal.grid_line, 0.6f);
    }
  }
  const float mid = (g.top + g.bottom) * 0.5f;
  painter.line({lane_left, mid}, {lane_right, mid}, pal.grid_line_strong, 0.6f);

  const std::span<const std::uint64_t> reach = track_clip_reach(ctx.view, ctx.project, track);
  // drawn_clips receives the indexes of the clips to draw; draw_row later passes this same list to
  // the clip decorations.
  clips_to_draw(track.clips, reach, axis, lane_right, ctx.scratch.drawn_clips);
  // Narrow clips gather into strips, drawn in list order with the rest.
  std::optional<std::pair<float, float>> strip;
  const auto end_strip = [&] {
    if (strip) {
      draw_clip_strip(painter, ctx.palette, strip->first, strip->second, g, colour);
      strip.reset();
    }
  };
  for (const std::size_t i : ctx.scratch.drawn_clips) {
    const model::Clip& clip = track.clips[i];
    const auto span = visible_clip_span(clip, axis, lane_right);
    if (!span) {
      continue;
    }
    const bool selected = ctx.view.selected_clip == ClipRef{track.id, clip.id};
    // Narrow clips that are not selected go into strips; a selected clip is always drawn in full
    // so its outline can be seen.
    if (span->x_end - span->x_start < kNarrowClipWidth && !selected) {
      const float x1 = span->x0 + span->w;
      // Gaps under half a pixel do not show.
      if (strip && span->x0 <= strip->second + 0.5f) {
        strip->second = std::max(strip->second, x1);
      } else {
        end_strip();
        strip.emplace(span->x0, x1);
      }
      continue;
    }
    // A full clip closes any open strip first, so everything stays painted in list order.
    end_strip();
    draw_clip(painter, ctx, track, clip, *span, g, colour);
  }
  end_strip();

  crossfade_marks(track.clips, ctx.scratch.drawn_clips, axis, lane_right, ctx.scratch.crossfades);
  for (const CrossfadeMark& m : ctx.scratch.crossfades) {
    // Each crossfade is a tinted box from 22 points below the row top to the body's bottom,
    // crossed by both diagonals.
    const ImVec2 a{m.xa, g.top + 22.0f};
    const ImVec2 b{m.xb, g.body_bottom};
    painter.rect_filled(a, b, with_alpha(pal.accent, 22), 0.0f);
    painter.line(a, b, with_alpha(pal.accent, 150), 1.1f);
    painter.line({b.x, a.y}, {a.x, b.y}, with_alpha(pal.accent, 150), 1.1f);
  }

  const Color32 marker_colour = with_alpha(pal.accent, by_theme(dark, 58, 70));
  const MarkerRange in_view = markers_between_x(ctx.project.markers, axis, lane_left, lane_right);
  std::optional<float> last_column;
  const std::span<const model::Marker> markers = ctx.project.markers;
  // Every pass moves i to a search result that begins at i + 1, so the loop always advances.
  for (std::size_t i = in_view.begin; i < in_view.end;) {
    const float x = axis.x_of_frame(markers[i].frame);
    // Lines that share a pixel column draw one line; the markers after it
    // there are passed over by binary search (a frame short of the next
    // column, as the frame under it is rounded).
    if (x >= lane_left && x <= lane_right && last_column != std::floor(x)) {
      last_column = std::floor(x);
      painter.line({x, g.top}, {x, g.bottom}, marker_colour, 0.8f);
    }
    // For example, a marker at x = 250.3 draws in column 250; the search then jumps to the first
    // marker at or after one frame before the frame under x = 251, so the rest of column 250 is
    // skipped.
    const std::uint64_t next_column = axis.frame_at_x(std::floor(x) + 1.0f);
    const auto after =
        std::lower_bound(markers.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                         markers.begin() + static_cast<std::ptrdiff_t>(in_view.end),
                         next_column > 0 ? next_column - 1 : 0,
                         [](const model::Marker& m, std::uint64_t f) { return m.frame < f; });
    i = static_cast<std::size_t>(after - markers.begin());
  }

  const LaneRect lane{lane_left, lane_right, g.top, g.bottom};
  // The envelope is drawn when it has points or when the switch is on, even if it has no points
  // yet.
  if (!track.volume_automation.empty() || track.show_automation) {
    draw_volume_envelope(painter, track, ctx.view, pal, lane, ctx.rate);
  }

  // The recording region appears only on the track being recorded into.
  if (ctx.recording != nullptr && ctx.recording->track_id == track.id) {
    draw_recording_region(painter, ctx, lane_left, lane_right, g.top, g.bottom);
  }

  const model::Selection& sel = ctx.project.selection;
  // A selection is drawn only if it is non-empty and covers either all tracks or this track, and
  // only its visible part is shaded.
  if (sel.kind != model::SelectionKind::None && sel.start < sel.end &&
      (sel.kind == model::SelectionKind::AllTracks || sel.track_id == track.id)) {
    const float xa = std::max(axis.x_of_frame(sel.start), lane_left);
    const float xb = std::min(axis.x_of_frame(sel.end), lane_right);
    if (xa < xb) {
      painter.rect_filled({xa, g.top}, {xb, g.bottom},
                          with_alpha(pal.selection, by_theme(dark, 32, 46)), 0.0f);
      const Color32 edge = with_alpha(pal.selection, 255);
      painter.line({xa, g.top}, {xa, g.bottom}, edge, 1.2f);
      painter.line({xb, g.top}, {xb, g.bottom}, edge, 1.2f);
    }
  }

  // The playhead turns to the danger colour while recording.
  const float xp = axis.x_of_frame(ctx.playhead);
  if (xp >= lane_left && xp <= lane_right) {
    painter.line({xp, g.top}, {xp, g.bottom}, ctx.recording != nullptr ? pal.danger : pal.playhead,
                 1.5f);
  }
}

void draw_timeline(LanesContext& ctx) {
  // Zero vertical item spacing makes the rows stack with no gaps between them.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 0.0f});
  // Indexes of tracks that are gone go too, now and then.
  if (ctx.view.clip_reach.size() > ctx.project.tracks.size() + 64) {
    ctx.view.clip_reach.clear();
  }
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 start = ImGui::GetCursorScreenPos();
  float top = start.y;
  for (std::size_t i = 0; i < ctx.project.tracks.size(); ++i) {
    const float h = row_height(ctx.project.tracks[i].height);
    const RowGeometry g = row_geometry(start.x, start.x + width, top, h);
    // Rows outside the scroll area's view take their space but draw
    // nothing and lay out nothing: they cannot be seen or pointed at this
    // frame, and a project of thousands of tracks costs only their sum.
    if (ImGui::IsRectVisible({g.left, g.top - kHeightHandleBelow},
                             {g.right, g.bottom + kHeightHandleBelow})) {
      // The cursor is set to each visible row's top before the row lays out its header widgets.
      ImGui::SetCursorScreenPos({start.x, top});
      draw_row(ctx, i, g);
    }
    top += h;
  }
  // Rewinding the cursor and adding one dummy item of the full stacked height gives the window a
  // content size that covers every row, seen or not, so the scroll range is right.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy({width, top - start.y});
  draw_final_row(ctx);
  ImGui::PopStyleVar();
}

void draw_recording_region(toolkit::Painter& painter, LanesContext& ctx, float lane_left,
                           float lane_right, float top, float bottom) {
  const RecordingView& rec = *ctx.recording;
  const toolkit::ThemePalette& pal = ctx.palette;
  const TimeAxis axis = axis_for(ctx, lane_left);
  // The region is at least kMinRecordingRegionFrames long, so it can be seen as soon as recording
  // starts.
  const std::uint64_t span_frames = std::max(rec.frames_recorded, kMinRecordingRegionFrames);
  const std::uint64_t end =
      rec.start_frame + span_frames < rec.start_frame ? UINT64_MAX : rec.start_frame + span_frames;
  const float xs = axis.x_of_frame(rec.start_frame);
  const float xe = axis.x_of_frame(end);
  // Nothing is drawn when the whole region lies outside the lane.
  if (xe < lane_left || xs > lane_right) {
    return;
  }
  const float x0 = std::max(xs, lane_left);
  const float x1 = std::min(xe, lane_right);
  painter.rect_filled({x0, top + 4.0f}, {x1, bottom - 4.0f},
                      with_alpha(pal.danger, by_theme(pal.dark, 24, 60)), kClipRounding);

  const std::size_t n = recording_column_count(x1 - x0);
  // Frames from S under the region's edges, taken signed: the frame under
  // x0 may round to one before the start.
  const std::uint64_t f0 = axis.frame_at_x(x0);
  const std::uint64_t f1 = axis.frame_at_x(x1);
  // Offsets into the recording are clamped at zero; for example, with start 48000 and f0 = 47999,
  // a is 0.
  const std::uint64_t a = f0 > rec.start_frame ? f0 - rec.start_frame : 0;
  const std::uint64_t b_raw = f1 > rec.start_frame ? f1 - rec.start_frame : 0;
  // The range always spans at least one frame: with a = 0 and b_raw = 0, b becomes 1.
  const std::uint64_t b = std::max(a + 1, b_raw);
  // The live waveform is drawn only while rec.live is set; the frame, tint and REC label are drawn
  // either way.
  if (rec.live) {
    aggregate_recording_bins(rec.live_bins, static_cast<double>(rec.frames_per_bin), a, b - a, n,
                             ctx.scratch.columns);
    draw_waveform_columns(painter, ctx.scratch, pal.dark, x0, top + 18.0f, x1, bottom - 18.0f,
                          ctx.scratch.columns, pal.danger);
  }

  painter.circle_filled({x0 + 10.0f, top + 14.0f}, 3.2f, pal.danger);
  const float size = 9.5f;
  const ImVec2 extent = painter.text_size(toolkit::FontFamily::Monospace, size, "REC");
  painter.text(toolkit::FontFamily::Monospace, size, {x0 + 18.0f, top + 14.0f - extent.y * 0.5f},
               pal.danger, "REC");
  painter.rect({x0, top + 4.0f}, {x1, bottom - 4.0f}, pal.danger, kClipRounding, 1.4f);
}

}  // namespace vorlane::ui::timeline
