#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "model/navigation.hpp"
#include "model/tracks.hpp"
#include "model/zero_crossing.hpp"

namespace vorlane::model {
namespace {

AssetHandle mono_asset(const std::vector<float>& v) {
  auto f = create_cache_file();
  EXPECT_TRUE(f.has_value());
  EXPECT_EQ(::write(f->fd(), v.data(), v.size() * 4), static_cast<ssize_t>(v.size() * 4));
  auto a = open_sample_cache("mono", std::nullopt, 48000, 1, v.size(), std::move(*f));
  EXPECT_TRUE(a.has_value());
  return *a;
}

Clip clip_at(std::uint64_t start, std::uint64_t length, AssetHandle a = nullptr,
             std::uint64_t offset = 0) {
  Clip c;
  c.asset = std::move(a);
  c.id = next_id();
  c.timeline_start = start;
  c.length = length;
  c.source_offset = offset;
  return c;
}

TEST(Navigation, MarkersSkipTheSixteenFrameTolerance) {
  const std::vector<Marker> m{{"b", 2, 2000, 0}, {"a", 1, 1000, 0}};
  EXPECT_EQ(next_marker_frame(m, 1010), 2000u);
  EXPECT_EQ(prev_marker_frame(m, 1010), std::nullopt);
  EXPECT_EQ(prev_marker_frame(m, 1017), 1000u);
  EXPECT_EQ(prev_marker_frame(m, 1016), std::nullopt);
  EXPECT_EQ(next_marker_frame(m, 983), 1000u);
  EXPECT_EQ(next_marker_frame(m, 984), 2000u);
  EXPECT_EQ(next_marker_frame(m, 1984), std::nullopt);
  EXPECT_EQ(next_marker_frame(m, UINT64_MAX), std::nullopt);
  EXPECT_EQ(prev_marker_frame({}, 5000), std::nullopt);
}

TEST(Navigation, ClipEdges) {
  std::vector<Track> tracks(2);
  tracks[0].id = 10;
  tracks[0].clips = {clip_at(100, 50), clip_at(300, 100)};
  tracks[1].id = 11;
  tracks[1].clips = {clip_at(120, 10)};
  Track empty;
  empty.id = 12;
  tracks.push_back(empty);

  EXPECT_EQ(next_clip_edge(tracks, 100, false, 0), 120u);
  EXPECT_EQ(next_clip_edge(tracks, 100, true, 10), 150u);
  EXPECT_EQ(next_clip_edge(tracks, 100, true, 12), 120u);  // no clips: all tracks
  EXPECT_EQ(next_clip_edge(tracks, 100, true, 99), 120u);  // no such track
  EXPECT_EQ(next_clip_edge(tracks, 400, false, 0), std::nullopt);
  EXPECT_EQ(prev_clip_edge(tracks, 5, false, 0), 0u);
  EXPECT_EQ(prev_clip_edge(tracks, 0, false, 0), std::nullopt);
  EXPECT_EQ(prev_clip_edge(tracks, 140, false, 0), 130u);
  EXPECT_EQ(prev_clip_edge(tracks, 140, true, 10), 100u);
  EXPECT_EQ(project_end_frame(tracks), 400u);
  EXPECT_EQ(project_end_frame({}), 0u);

  tracks[1].clips.push_back(clip_at(UINT64_MAX - 5, 100));  // end saturates
  EXPECT_EQ(project_end_frame(tracks), UINT64_MAX);
}

TEST(Navigation, DurationInSeconds) {
  Timeline tl = new_project();
  tl.tracks.resize(1);
  tl.tracks[0].clips = {clip_at(0, 72000)};
  EXPECT_DOUBLE_EQ(project_duration_secs(tl), 1.5);
  tl.sample_rate = 0;
  EXPECT_DOUBLE_EQ(project_duration_secs(tl), 72000.0);
}

TEST(ZeroCrossing, WindowFollowsTheRate) {
  EXPECT_EQ(zero_crossing_window(48000), 384u);
  EXPECT_EQ(zero_crossing_window(8000), 64u);
  EXPECT_EQ(zero_crossing_window(192000), 1024u);
  EXPECT_EQ(zero_crossing_window(1000), 32u);
}

TEST(ZeroCrossing, NearestRules) {
  // A sign change between 3 and 4 (|v(4)| smaller: candidate 4), and another
  // between 11 and 12 (|v(11)| smaller: candidate 11).
  const std::vector<float> v{0.5f,  0.4f,  0.3f,  0.2f,  -0.1f,  -0.3f, -0.5f,
                             -0.6f, -0.5f, -0.4f, -0.3f, -0.05f, 0.2f,  0.4f};
  AssetHandle a = mono_asset(v);
  EXPECT_EQ(nearest_zero_crossing(*a, 7, 10), 4u);     // 3 away vs 4 away
  EXPECT_EQ(nearest_zero_crossing(*a, 8, 10), 11u);    // 4 away vs 3 away
  EXPECT_EQ(nearest_zero_crossing(*a, 7, 2), 5u);      // no crossing in [5, 9]: quietest
  EXPECT_EQ(nearest_zero_crossing(*a, 100, 10), 13u);  // beyond the end
  // Tie: crossings 2 away on both sides, the lower frame wins.
  const std::vector<float> tie{0.5f, 0.5f, -0.2f, -0.5f, -0.5f, -0.5f, 0.2f, 0.5f};
  EXPECT_EQ(nearest_zero_crossing(*mono_asset(tie), 4, 4), 2u);
  // Already quiet enough: unchanged.
  const std::vector<float> quiet{0.5f, 0.00005f, 0.5f};
  EXPECT_EQ(nearest_zero_crossing(*mono_asset(quiet), 1, 4), 1u);
}

TEST(ZeroCrossing, NoCrossingGivesTheQuietestFrame) {
  const std::vector<float> v{0.9f, 0.8f, 0.7f, 0.3f, 0.6f, 0.7f, 0.8f, 0.9f};
  AssetHandle a = mono_asset(v);
  EXPECT_EQ(nearest_zero_crossing(*a, 5, 3), 3u);
  EXPECT_EQ(nearest_zero_crossing(*a, 3, 1), 3u);  // nothing quieter in [2, 4]
}

TEST(ZeroCrossing, StereoUsesTheMeanOfTwoChannels) {
  // Left stays positive, the mean crosses zero between frames 2 and 3.
  std::vector<float> l{0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  std::vector<float> r{0.5f, 0.0f, -0.4f, -0.6f, -1.0f};
  auto a = write_sample_cache("s", 48000, l, r);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(nearest_zero_crossing(**a, 4, 4), 2u);
}

TEST(ZeroCrossing, FindOnTheTimeline) {
  std::vector<float> v(1000, 0.5f);
  for (std::size_t i = 500; i < 1000; ++i) {
    v[i] = -0.5f;
  }
  AssetHandle a = mono_asset(v);
  Timeline tl = new_project();
  tl.tracks.resize(2);
  tl.tracks[0].id = 1;
  tl.tracks[1].id = 2;
  tl.tracks[1].clips = {clip_at(1000, 1000, a)};  // asset frame = position - 1000
  EXPECT_EQ(find_zero_crossing(tl, 1400, false, 0), 1500u);
  EXPECT_EQ(find_zero_crossing(tl, 1400, true, 2), 1500u);
  EXPECT_EQ(find_zero_crossing(tl, 1400, true, 1), 1400u);   // no clip in that track
  EXPECT_EQ(find_zero_crossing(tl, 1000, false, 0), 1000u);  // on the edge: not inside
  tl.snap_zero_crossing = false;
  EXPECT_EQ(find_zero_crossing(tl, 1400, false, 0), 1400u);
  tl.snap_zero_crossing = true;
  // A clip using the asset from frame 600: the crossing at 499 lies before its
  // own span of the asset and is discarded.
  tl.tracks[1].clips = {clip_at(1000, 300, a, 600)};
  EXPECT_EQ(find_zero_crossing(tl, 1010, false, 0), 1010u);
  // And one ending before the crossing's timeline frame.
  tl.tracks[1].clips = {clip_at(1000, 450, a)};
  EXPECT_EQ(find_zero_crossing(tl, 1440, false, 0), 1440u);
}

}  // namespace
}  // namespace vorlane::model
