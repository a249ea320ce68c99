/*
 * Tests how split_segments_by_markers cuts a project into export segments, how trim_unicode_space
 * trims marker names, and the error texts of prepare_au_render. The helper project has one track
 * whose single clip ends at a given frame, and that frame becomes the project end. Markers are
 * appended out of order, so the splitter has to order them itself. Each table case builds a fresh
 * project ending at 1000, adds its markers, and compares the returned segments with the expected
 * list. The render tests also check that a failing call leaves the revision alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "media/au_render.hpp"
#include "model/segments.hpp"

namespace vorlane::media {
using model::Clip;
using model::ExportSegment;
using model::new_project;
using model::next_id;
using model::SelectionKind;
using model::split_segments_by_markers;
using model::Timeline;
using model::trim_unicode_space;

namespace {

// A project whose only clip ends at `end` (no asset needed for lengths).
Timeline project_ending_at(std::uint64_t end) {
  Timeline tl = new_project();
  tl.tracks.resize(1);
  tl.tracks[0].id = next_id();
  Clip c;
  // Starting at end / 2 with length end - end / 2 makes the clip end exactly at end, even when end
  // is odd: 1001 gives start 500 and length 501.
  c.timeline_start = end / 2;
  c.length = end - end / 2;
  tl.tracks[0].clips.push_back(c);
  return tl;
}

void add_marker(Timeline& tl, const char* name, std::uint64_t frame) {
  tl.markers.push_back({name, next_id(), frame, 0});  // deliberately unsorted
}

TEST(Segments, Table) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::uint64_t>> markers;
    bool intro;
    std::vector<ExportSegment> want;
  };
  // Segments run from each kept marker to the next one or to the end at 1000. An Intro segment
  // appears only when the first marker lies after 0, and markers at or past 1000 are dropped. Of
  // two markers on one frame, the later-added one is kept. A name that trims to nothing becomes
  // Segment_ plus the marker's 1-based position, and that count includes skipped markers.
  const std::vector<Case> cases{
      {"marker at 0 with intro", {{"A", 0}}, true, {{"A", 0, 1000}}},
      {"intro and unsorted",
       {{"B", 600}, {" A\t", 200}},
       true,
       {{"Intro", 0, 200}, {"A", 200, 600}, {"B", 600, 1000}}},
      {"no intro", {{"A", 200}}, false, {{"A", 200, 1000}}},
      {"same frame skipped but counted",
       {{"x", 100}, {"y", 100}, {"", 500}},
       false,
       {{"y", 100, 500}, {"Segment_3", 500, 1000}}},
      {"spaces only",
       {{"  ", 0}, {"\xE3\x80\x80", 10}},
       false,
       {{"Segment_1", 0, 10}, {"Segment_2", 10, 1000}}},
      {"at or past the end", {{"A", 0}, {"B", 1000}, {"C", 1200}}, false, {{"A", 0, 1000}}},
      {"intro alone", {{"A", 5000}}, true, {{"Intro", 0, 1000}}},
  };
  for (const Case& c : cases) {
    Timeline tl = project_ending_at(1000);
    for (auto [name, frame] : c.markers) {
      add_marker(tl, name, frame);
    }
    EXPECT_EQ(split_segments_by_markers(tl, c.intro), c.want) << c.what;
  }
}

TEST(Segments, EmptyCases) {
  // Three ways to get no segments even with the intro requested: no tracks, a project end of 0, or
  // no markers.
  Timeline none = new_project();
  add_marker(none, "A", 0);
  EXPECT_TRUE(split_segments_by_markers(none, true).empty());  // no tracks
  Timeline silent = project_ending_at(0);
  add_marker(silent, "A", 0);
  EXPECT_TRUE(split_segments_by_markers(silent, true).empty());                  // end 0
  EXPECT_TRUE(split_segments_by_markers(project_ending_at(100), true).empty());  // no markers
}

TEST(Segments, TrimsUnicodeSpace) {
  // Characters at both ends are removed, whether ASCII or multibyte, and the inner text is left as
  // it is.
  EXPECT_EQ(trim_unicode_space("\xC2\xA0 Verse 1\xE2\x80\xA9\n"), "Verse 1");
  EXPECT_EQ(trim_unicode_space("Chào"), "Chào");
  EXPECT_EQ(trim_unicode_space(" \xE2\x80\x8B "), "\xE2\x80\x8B");  // zero-width: not space
  EXPECT_EQ(trim_unicode_space("\xFF a \xFF"), "\xFF a \xFF");      // malformed bytes kept
  EXPECT_EQ(trim_unicode_space(""), "");
}

TEST(AuRender, AlwaysFailsWithTheRightText) {
  const std::string no_track = "Invalid edit operation: Không tìm thấy track.";
  const std::string no_au =
      "Invalid edit operation: Track chưa có Audio Unit nào đang bật để Render.";
  // With no selection, the empty project fails on having no frames before any track lookup. With a
  // 10 to 20 selection, it fails on the unknown track id instead.
  Timeline empty = new_project();
  auto r = prepare_au_render(empty, 12345);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(), "Audio stream contains no frames");

  empty.selection = {SelectionKind::AllTracks, 0, 10, 20};
  EXPECT_EQ(prepare_au_render(empty, 12345).error().display(), no_track);

  Timeline tl = project_ending_at(1000);
  dsp::AuPluginSlot slot;
  slot.enabled = true;
  tl.tracks[0].fx.au_plugins.push_back(slot);
  const std::uint64_t rev = tl.revision;
  // A default slot marked enabled still yields the no_au text, and an id 999 past the real one
  // yields no_track. Neither failure changes the revision.
  EXPECT_EQ(prepare_au_render(tl, tl.tracks[0].id).error().display(), no_au);
  EXPECT_EQ(prepare_au_render(tl, tl.tracks[0].id + 999).error().display(), no_track);
  EXPECT_EQ(tl.revision, rev);
}

}  // namespace
}  // namespace vorlane::media
