// The ruler, the footer and the envelope editor wired into the whole panel,
// in a headless ImGui context.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include "model/tracks.hpp"
#include "ui/timeline/row_requests.hpp"
#include "ui/timeline/timeline_panel.hpp"
#include "ui/timeline/timeline_text.hpp"
#include "ui/toolkit/engine_view.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::timeline {
namespace {

struct PartsPanelFixture {
  std::vector<toolkit::LocalText> texts = timeline_texts();
  toolkit::HeadlessUi ui{{1400.0f, 860.0f}, toolkit::Language::En, texts};
  model::Timeline project = model::new_project();
  toolkit::EngineView engine;
  TimelineViewState view;
  SpectrogramCache cache;
  SpectrogramSettings settings;
  toolkit::ThemePalette palette = toolkit::theme_palette(false);
  TimelineAction last;

  PartsPanelFixture() {
    project.sample_rate = 1000;
    project.tracks.push_back(model::make_new_track("A", 0));
    view.px_per_s = 100.0;
    frame();
  }
  std::function<void(toolkit::FrameInput&)> body() {
    return [this](toolkit::FrameInput&) {
      last = show_timeline_panel(palette, toolkit::Language::En, toolkit::KeymapPreset::Vorlane,
                                 project, engine, view, cache, settings);
      apply_row_requests(project, view, last.rows);  // as the App does after the frame
    };
  }
  void frame() { ui.frame(body()); }
  // Click at `at`; the action of the release frame.
  TimelineAction click(ImVec2 at) {
    ui.move_mouse(at);
    frame();
    ui.set_button(0, true);
    frame();
    ui.set_button(0, false);
    frame();
    const TimelineAction seen = last;
    frame();
    return seen;
  }
  ImRect ruler() const {
    const ImRect* r = ui.rect_of("timeline_ruler");
    EXPECT_NE(r, nullptr);
    return r != nullptr ? *r : ImRect{};
  }
};

TEST(RulerAndFooterInPanel, RulerClickSeeksToTheFrameUnderThePointer) {
  PartsPanelFixture f;
  const ImRect r = f.ruler();
  const TimelineAction a = f.click({r.Min.x + 250.0f, r.Max.y - 6.0f});
  EXPECT_EQ(a, (TimelineAction{TimelineActionCode::Seek, 2500}));
}

TEST(RulerAndFooterInPanel, FooterRangeClickZoomsToFit) {
  PartsPanelFixture f;
  f.view.scroll_s = 40.0;
  f.view.px_per_s = 2000.0;
  f.frame();
  const ImRect* range = f.ui.rect_of("timeline_hscroll_footer");
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->GetHeight(), 20.0f);
  f.click(range->GetCenter());
  EXPECT_EQ(f.view.scroll_s, 0.0);
  EXPECT_LT(f.view.px_per_s, 2000.0);
}

// Zoom and scroll go on while a drag holds the pointer: a range drag in a
// lane, a scrub on the ruler.
TEST(RulerAndFooterInPanel, WheelWorksWhileADragIsHeld) {
  for (const bool on_ruler : {false, true}) {
    PartsPanelFixture f;
    const ImRect r = f.ruler();
    const ImVec2 from{r.Min.x + 300.0f, on_ruler ? r.Max.y - 6.0f : r.Max.y + 60.0f};
    f.ui.move_mouse(from);
    f.frame();
    f.ui.set_button(0, true);
    f.frame();
    f.ui.move_mouse({from.x + 30.0f, from.y});
    f.frame();  // dragging from here on

    f.ui.set_modifiers({.ctrl = true});
    f.ui.scroll(1.0f);
    f.frame();
    EXPECT_GT(f.view.px_per_s, 100.0) << on_ruler;
    double scroll = f.view.scroll_s;
    f.ui.set_modifiers({.shift = true});
    f.ui.scroll(-2.0f);
    f.frame();
    EXPECT_GT(f.view.scroll_s, scroll) << on_ruler;
    scroll = f.view.scroll_s;
    f.ui.set_modifiers({});
    f.ui.scroll(0.0f, -2.0f);
    f.frame();
    EXPECT_GT(f.view.scroll_s, scroll) << on_ruler;
    f.ui.set_button(0, false);
    f.frame();
  }
}

// The pan's grabbing hand wins over what the ruler, a lane or the footer
// would show under the pointer.
TEST(RulerAndFooterInPanel, MiddleButtonPanShowsTheGrabbingHandEverywhere) {
  PartsPanelFixture f;
  f.view.scroll_s = 5.0;
  f.frame();
  const ImRect r = f.ruler();
  const ImRect* footer = f.ui.rect_of("timeline_hscroll_bar");  // the footer's lane part
  ASSERT_NE(footer, nullptr);
  for (const ImVec2 at :
       {r.GetCenter(), ImVec2{r.Min.x + 300.0f, r.Max.y + 60.0f}, footer->GetCenter()}) {
    f.ui.move_mouse(at);
    f.frame();
    f.ui.set_button(2, true);
    f.frame();
    const double scroll = f.view.scroll_s;
    f.ui.move_mouse({at.x + 20.0f, at.y});
    f.ui.toolkit().cursor.reset();
    f.frame();
    EXPECT_NEAR(f.view.scroll_s, scroll - 0.2, 1e-9) << at.y;
    EXPECT_EQ(f.ui.toolkit().cursor, platform::CursorIcon::Grabbing) << at.y;
    f.ui.set_button(2, false);
    f.frame();
  }
}

TEST(RulerAndFooterInPanel, LaneEditsTheEnvelopeOnlyWhileItsSwitchIsOn) {
  PartsPanelFixture f;
  f.project.tracks[0].volume_automation = {{0, -6.0f}};
  const ImRect r = f.ruler();
  // Row 0 starts under the ruler; its envelope area is 10 points inside.
  const ImVec2 in_lane{r.Min.x + 300.0f, r.Max.y + 60.0f};
  f.click(in_lane);
  EXPECT_EQ(f.project.tracks[0].volume_automation.size(), 1u);
  f.project.tracks[0].show_automation = true;
  f.click(in_lane);
  ASSERT_EQ(f.project.tracks[0].volume_automation.size(), 2u);
  EXPECT_EQ(f.project.tracks[0].volume_automation[1].frame, 3000u);
  EXPECT_EQ(f.project.undo_stack.size(), 1u);
  EXPECT_GT(f.project.revision, 1u);
}

// A frame draws what is visible, whatever the project holds: vertices of a
// zoomed-out view over a small project and over a huge one of the same kind.
TEST(RulerAndFooterInPanel, AFrameGrowsWithWhatIsVisibleNotWithTheProject) {
  enum class Kind { Tracks, ClipsOnOneTrack, Markers };
  const auto vertices = [](Kind kind, int n) {
    PartsPanelFixture f;
    // Counted whole, as the OpenGL renderer draws it (vertex offsets).
    ImGui::SetCurrentContext(f.ui.context());
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    f.project.tracks.clear();
    const int tracks = kind == Kind::Tracks ? n : 4;
    const int clips = kind == Kind::ClipsOnOneTrack ? n : 2;
    const std::uint64_t span = 3'600'000;  // an hour at 1 kHz
    for (int t = 0; t < tracks; ++t) {
      model::Track track = model::make_new_track("T", f.project.tracks.size());
      const int count = t == 0 || kind != Kind::ClipsOnOneTrack ? clips : 0;
      const std::uint64_t step = span / static_cast<std::uint64_t>(count > 0 ? count : 1);
      for (int c = 0; c < count; ++c) {
        model::Clip clip;
        clip.id = model::next_id();
        clip.timeline_start = static_cast<std::uint64_t>(c) * step;
        clip.length = std::max<std::uint64_t>(step * 3 / 4, 1);
        clip.fade_in_frames = clip.length / 4;
        clip.fade_out_frames = clip.length / 4;
        track.clips.push_back(std::move(clip));
      }
      f.project.tracks.push_back(std::move(track));
    }
    if (kind == Kind::Markers) {
      for (int m = 0; m < n; ++m) {
        model::Marker marker;
        marker.id = model::next_id();
        marker.frame = static_cast<std::uint64_t>(m) * (span / static_cast<std::uint64_t>(n));
        marker.name = "M";
        f.project.markers.push_back(std::move(marker));
      }
    }
    f.frame();
    zoom_to_fit(f.view, f.project);
    f.frame();
    f.frame();
    return f.ui.draw_data()->TotalVtxCount;
  };
  struct Case {
    Kind kind;
    int small;
    int huge;
    int most;  ///< vertices of the huge one
  };
  // Clips on one track: nearly every pixel column ends inside a clip that
  // reaches into the next one, and clips of a pixel or less with fades
  // (37M vertices for 1M clips once).
  for (const Case c :
       {Case{Kind::Tracks, 128, 16384, 20'000}, Case{Kind::Markers, 2000, 200000, 100'000},
        Case{Kind::ClipsOnOneTrack, 20000, 400000, 20'000}}) {
    const int small = vertices(c.kind, c.small);
    const int huge = vertices(c.kind, c.huge);
    EXPECT_LT(huge, small + small / 2)
        << static_cast<int>(c.kind) << ": " << small << " vs " << huge;
    EXPECT_LT(huge, c.most) << static_cast<int>(c.kind);
  }
}

}  // namespace
}  // namespace vorlane::ui::timeline
