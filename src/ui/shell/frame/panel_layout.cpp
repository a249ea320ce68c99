/*
 * Lays out and draws the main window's four panels. The pure helpers split the screen from the bar
 * heights and side width kept in `app.ui.layout`, and cut tour targets out of drawn panels.
 * `show_panels` draws the top chrome, bottom bar, side panel and central panel in that order, each
 * between a `begin_panel`/`end_panel` pair. It gathers every hook's request into one
 * `PanelRequests` and stores the bars' measured heights for the next frame's layout.
 */
#include "ui/shell/frame/panel_layout.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/shell/frame/bars_hook.hpp"

namespace vorlane::ui::shell {

// Example: a 1200 x 800 screen, bar heights 30 and 10 and a 500-wide open side panel give bars 30
// and 20 high, a middle band at y 30 that is 750 high, a 430-wide side panel at x 770 and a
// 770-wide central panel.
PanelRects layout_panels(float width, float height, float top_height, float bottom_height,
                         bool side_open, float side_width) noexcept {
  PanelRects r;
  // A remembered height below 20, such as 0, still yields a 20-point bar.
  const float top_h = std::max(top_height, kBarMinHeight);
  const float bottom_h = std::max(bottom_height, kBarMinHeight);
  r.top = {0.0f, 0.0f, width, top_h};
  r.bottom = {0.0f, height - bottom_h, width, bottom_h};
  const float middle_y = top_h;
  // When the bars together are taller than the screen, the middle band is 0 high rather than
  // negative.
  const float middle_h = std::max(height - top_h - bottom_h, 0.0f);
  float central_w = width;
  if (side_open) {
    // The width is clamped to its range and then to the screen, so on a screen narrower than 272
    // the side panel covers the whole width and the central panel is 0 wide.
    const float w = std::min(clamp_side_width(side_width), width);
    r.side = ScreenRect{width - w, middle_y, w, middle_h};
    central_w = width - w;
  }
  r.central = {0.0f, middle_y, std::max(central_w, 0.0f), middle_h};
  return r;
}

float clamp_side_width(float width) noexcept {
  // std::clamp passes a NaN through unchanged because every comparison with it is false, so the
  // NaN is caught first.
  if (std::isnan(width)) {
    return kSidePanelDefaultWidth;
  }
  return std::clamp(width, kSidePanelMinWidth, kSidePanelMaxWidth);
}

// Example: a drag begun at x 900 with the panel 310 wide reaches 360 at x 850; at x 1000 it would
// be 210, which is clamped to 272.
float side_width_after_drag(float origin_width, float origin_x, float pointer_x) noexcept {
  // The splitter is the panel's left edge: dragging left widens the panel.
  return clamp_side_width(origin_width + (origin_x - pointer_x));
}

ScreenRect tour_target_fx_panel(const ScreenRect& side) noexcept {
  return {side.x, side.y, side.w, std::min(side.h, 560.0f)};
}

ScreenRect tour_target_track_headers(const ScreenRect& c) noexcept {
  // The target sits below the ruler and is at most the header column wide; its height is held
  // between 80 and 380, so a 600-high panel gives 380 and a 100-high one gives 80.
  return {c.x, c.y + kRulerHeight, std::min(c.w, kTrackHeaderWidth),
          std::clamp(c.h - kRulerHeight, 80.0f, 380.0f)};
}

ScreenRect tour_target_lanes(const ScreenRect& c) noexcept {
  // The target sits right of the header column and is at least 120 wide, even when the central
  // panel is narrower.
  return {c.x + kTrackHeaderWidth, c.y, std::max(c.w - kTrackHeaderWidth, 120.0f),
          std::min(c.h, 370.0f)};
}

fx::AnalyserSnapshot analyser_snapshot(const engine::AudioEngine& engine) {
  fx::AnalyserSnapshot snap;
  if (!output_stream_open(engine)) {
    snap.spectrum_db.fill(engine::kSpectrumFloorDb);
    snap.master_readings = {0.0f,
                            0.0f,
                            0.0f,
                            engine::kMeterFloor,
                            engine::kMeterFloor,
                            engine::kMeterFloor,
                            engine::kMeterFloor,
                            0.0f,
                            0.0f};
    return snap;
  }
  const engine::EngineShared& s = *engine.shared();
  // Each word is loaded on its own with relaxed order, so one snapshot may mix values from
  // different engine updates.
  constexpr auto relaxed = std::memory_order_relaxed;
  static_assert(fx::kAnalyserBands == engine::kSpectrumBands);
  static_assert(fx::kAnalyserScopePoints == engine::kScopePoints);
  for (std::size_t i = 0; i < fx::kAnalyserBands; ++i) {
    snap.spectrum_db[i] = s.spectrum_bands[i].load(relaxed);
  }
  for (std::size_t i = 0; i < fx::kAnalyserScopePoints; ++i) {
    // (left << 16) | right, each a signed 16-bit sample.
    const std::uint32_t packed = s.scope_points[i].load(relaxed);
    // Example: 0x7FFF8001 gives left 32767, which becomes 1.0, and right -32767, which becomes
    // -1.0; -32768 maps just below -1.
    const auto left = static_cast<std::int16_t>(static_cast<std::uint16_t>(packed >> 16));
    const auto right = static_cast<std::int16_t>(static_cast<std::uint16_t>(packed & 0xFFFFu));
    snap.scope_points[i] = {static_cast<float>(left) / 32767.0f,
                            static_cast<float>(right) / 32767.0f};
  }
  // The field order matches the resting list above: three gain reductions, short-term and
  // integrated loudness, true peak and its hold, correlation, latency.
  snap.master_readings = {s.track_gain_reduction_db.load(relaxed),
                          s.master_gain_reduction_db.load(relaxed),
                          s.limiter_gain_reduction_db.load(relaxed),
                          s.short_term_lufs.load(relaxed),
                          s.integrated_lufs.load(relaxed),
                          s.true_peak_db.load(relaxed),
                          s.true_peak_max_db.load(relaxed),
                          s.correlation.load(relaxed),
                          s.latency_ms.load(relaxed)};
  return snap;
}

namespace {

// These are untitled windows whose place and size the code sets each frame, with nothing saved to
// the ini file; clicking one does not raise it over other windows.
constexpr ImGuiWindowFlags kPanelFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;

/// A panel's frame: fill, optional 1-point stroke, inner margins (left,
/// right, top, bottom). ImGui has one padding per axis: the left and top
/// margins are the window padding; a larger bottom margin is added to the
/// content's extent (every panel's right margin equals its left one).
struct PanelFrameStyle {
  toolkit::Color32 fill;
  std::optional<toolkit::Color32> stroke;
  float left, right, top, bottom;
};

/// Begins a borderless fixed window; the caller ends it with `end_panel`.
void begin_panel(const char* id, const PanelFrameStyle& f) {
  // Four style vars and two colours are pushed here, and `end_panel` pops exactly these counts, so
  // both must change together.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, f.stroke ? 1.0f : 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(f.left, f.top));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, toolkit::to_imvec4(f.fill));
  // Without a stroke the border colour falls back to the fill, and the border size is 0.
  ImGui::PushStyleColor(ImGuiCol_Border, toolkit::to_imvec4(f.stroke.value_or(f.fill)));
  ImGui::Begin(id, nullptr, kPanelFlags);
}

/// Ends the panel; gives its screen rectangle.
ScreenRect end_panel(const PanelFrameStyle& f) {
  // Growing the content extent by the difference makes an auto-fitting window taller; for example,
  // the top chrome's margins of 5 and 6 add 1 point.
  if (f.bottom > f.top) {
    ImGui::GetCurrentWindow()->DC.CursorMaxPos.y += f.bottom - f.top;
  }
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(4);
  return {pos.x, pos.y, size.x, size.y};
}

/// The side panel's splitter on its left edge: a drag changes the width
/// within its range; the width is kept in the App.
void side_splitter(App& app, const ScreenRect& side) {
  PanelLayoutMemory& mem = app.ui.layout;
  const ImVec2 min(side.x, side.y);
  const ImVec2 max(side.x + kSplitterGrabWidth, side.y + side.h);
  // With intersect false, the strip's rectangle replaces the window's clip rectangle, so the grab
  // strip at the very left edge is not cut off by the panel's own clipping.
  ImGui::PushClipRect(min, max, false);
  ImGui::SetCursorScreenPos(min);
  // The height is kept at 1 or more because ImGui rejects a zero-sized invisible button.
  ImGui::InvisibleButton("##fx_side_splitter", ImVec2(kSplitterGrabWidth, std::max(side.h, 1.0f)));
  const float pointer_x = ImGui::GetIO().MousePos.x;
  if (ImGui::IsItemActivated()) {
    // The drag keeps its starting width and pointer x. Each frame's width is computed from that
    // origin, so clamping at a limit causes no drift.
    mem.side_drag = std::pair{mem.side_width, pointer_x};
  }
  if (ImGui::IsItemActive() && mem.side_drag) {
    mem.side_width = side_width_after_drag(mem.side_drag->first, mem.side_drag->second, pointer_x);
  } else {
    // Any frame in which the strip is not held ends the drag.
    mem.side_drag.reset();
  }
  ImGui::PopClipRect();
}

}  // namespace

PanelRequests show_panels(App& app, const PanelFrame& frame) {
  PanelRequests requests;
  const toolkit::ThemePalette& pal = frame.palette;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  PanelLayoutMemory& mem = app.ui.layout;
  // The layout is built from last frame's bar heights. Only the side and central rectangles are
  // used, because the bars size themselves.
  const PanelRects rects = layout_panels(display.x, display.y, mem.top_height, mem.bottom_height,
                                         app.ui.fx_panel_open, mem.side_width);

  // 1. Top chrome: height from its content (auto-fit), at least 20.
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  // A height of 0 makes ImGui fit the height to the content, within the constraint below.
  ImGui::SetNextWindowSize(ImVec2(display.x, 0.0f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(display.x, kBarMinHeight), ImVec2(display.x, FLT_MAX));
  const PanelFrameStyle top_frame{pal.chrome_bg, pal.border, 6.0f, 6.0f, 5.0f, 6.0f};
  begin_panel(kTopChromeId, top_frame);
  if (app.hooks.show_transport_bar) {
    bars::TransportBarRequest bar;
    app.hooks.show_transport_bar(bar, app, frame);
    place_transport_tour_targets(app, bar);
    requests.transport_command = bar.pending_command;
  }
  // The measured height sets the top of the middle band in the next frame's layout.
  mem.top_height = end_panel(top_frame).h;

  // 2. Bottom bar, anchored at the bottom edge.
  ImGui::SetNextWindowPos(ImVec2(0.0f, display.y), ImGuiCond_Always, ImVec2(0.0f, 1.0f));
  ImGui::SetNextWindowSize(ImVec2(display.x, 0.0f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(display.x, kBarMinHeight), ImVec2(display.x, FLT_MAX));
  const PanelFrameStyle bottom_frame{pal.chrome_bg, pal.border, 12.0f, 12.0f, 4.0f, 4.0f};
  begin_panel(kBottomBarId, bottom_frame);
  if (app.hooks.show_bottom_toolbar) {
    app.hooks.show_bottom_toolbar(requests.toolbar, app, frame);
  }
  mem.bottom_height = end_panel(bottom_frame).h;

  // 3. Effects side panel.
  if (rects.side) {
    const ScreenRect& side = *rects.side;
    // The meters are read only while the side panel is shown.
    const fx::AnalyserSnapshot snapshot = analyser_snapshot(app.audio.engine);
    ImGui::SetNextWindowPos(ImVec2(side.x, side.y));
    ImGui::SetNextWindowSize(ImVec2(side.w, side.h));
    const PanelFrameStyle side_frame{pal.panel_bg, pal.border, 10.0f, 10.0f, 8.0f, 8.0f};
    begin_panel(kSidePanelId, side_frame);
    if (app.hooks.show_track_fx_panel) {
      app.hooks.show_track_fx_panel(requests.fx, app, frame, snapshot);
    }
    side_splitter(app, side);
    const ScreenRect drawn = end_panel(side_frame);
    // The target is taken from the drawn window rather than from the computed rectangle.
    app.overlay.tour_targets[4] = tour_target_fx_panel(drawn);
  }

  // 4. Central panel.
  const ScreenRect& c = rects.central;
  ImGui::SetNextWindowPos(ImVec2(c.x, c.y));
  ImGui::SetNextWindowSize(ImVec2(c.w, c.h));
  // With no stroke and no margins, the timeline fills the whole central rectangle.
  const PanelFrameStyle central_frame{pal.bg, std::nullopt, 0.0f, 0.0f, 0.0f, 0.0f};
  begin_panel(kCentralPanelId, central_frame);
  if (app.hooks.show_timeline_panel) {
    app.hooks.show_timeline_panel(requests.timeline, app, frame);
  }
  const ScreenRect drawn = end_panel(central_frame);
  app.overlay.tour_targets[2] = tour_target_track_headers(drawn);
  app.overlay.tour_targets[3] = tour_target_lanes(drawn);
  return requests;
}

}  // namespace vorlane::ui::shell
