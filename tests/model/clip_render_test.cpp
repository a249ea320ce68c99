/*
 * Tests that clips on a timeline are mixed into a block of left and right samples, that clip gain,
 * mute and fades shape them, and that volume automation then scales the mix. Each test builds its
 * assets through asset_of, places them with clip_of, and calls render_clip_block or
 * apply_volume_automation on buffers filled with a marker value, so that untouched samples can be
 * told apart from rendered ones.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/numeric.hpp"
#include "model/clip_render.hpp"

namespace vorlane::model {
namespace {

// Writes the interleaved floats raw, four bytes each, into a new cache file, then opens it at
// 48000 Hz with size / ch frames.
AssetHandle asset_of(const std::vector<float>& interleaved, std::uint16_t ch) {
  auto f = create_cache_file();
  EXPECT_TRUE(f.has_value());
  const auto bytes = static_cast<ssize_t>(interleaved.size() * 4);
  EXPECT_EQ(::write(f->fd(), interleaved.data(), interleaved.size() * 4), bytes);
  auto a = open_sample_cache("a", std::nullopt, 48000, ch, interleaved.size() / ch, std::move(*f));
  EXPECT_TRUE(a.has_value());
  return *a;
}

Clip clip_of(AssetHandle a, std::uint64_t start, std::uint64_t length) {
  Clip c;
  c.asset = std::move(a);
  c.timeline_start = start;
  c.length = length;
  return c;
}

TEST(ClipRender, PlacesClipsAndReadsChannels) {
  std::vector<float> ones(1000, 1.0f);
  AssetHandle mono = asset_of(ones, 1);
  std::vector<float> quad(4 * 1000);
  for (std::size_t f = 0; f < 1000; ++f) {
    quad[4 * f] = 0.1f;
    quad[4 * f + 1] = 0.2f;
    quad[4 * f + 2] = 9.0f;
    quad[4 * f + 3] = 9.0f;
  }
  AssetHandle four = asset_of(quad, 4);
  std::vector<Clip> clips{clip_of(mono, 100, 50), clip_of(four, 120, 2000)};
  std::vector<float> l(200, 7.0f);
  std::vector<float> r(150, 7.0f);  // n = 150
  // Buffer index i is timeline frame 90 + i. l[35] is frame 125: mono 1.0 plus the quad's channel
  // 0 (0.1) gives 1.1, and channel 1 (0.2) gives 1.2 on the right. The 9.0 lanes never appear, so
  // only the first two channels are read. l[70] is frame 160, after the mono clip ends at 150.
  render_clip_block(clips, 90, l, r);
  EXPECT_EQ(l[9], 0.0f);  // before the clip, overwritten
  EXPECT_EQ(l[10], 1.0f);
  EXPECT_EQ(r[10], 1.0f);        // mono on both sides
  EXPECT_FLOAT_EQ(l[35], 1.1f);  // overlapping clips add up
  EXPECT_FLOAT_EQ(r[35], 1.2f);
  EXPECT_FLOAT_EQ(l[70], 0.1f);
  EXPECT_EQ(l[150], 7.0f);  // beyond n untouched
  // Past the asset's end: silence.
  std::vector<float> l2(10);
  std::vector<float> r2(10);
  // Frame 1115 + 4 is quad asset frame 999, its last. One frame later is asset frame 1000, past
  // the end, even though the clip runs on to 2120.
  render_clip_block(clips, 1115, l2, r2);
  EXPECT_FLOAT_EQ(l2[4], 0.1f);
  EXPECT_EQ(l2[5], 0.0f);
}

TEST(ClipRender, GainMuteAndFades) {
  std::vector<float> ones(1000, 1.0f);
  AssetHandle a = asset_of(ones, 1);
  Clip c = clip_of(a, 0, 1000);
  c.fade_in_frames = 100;
  c.fade_out_frames = 100;
  std::vector<float> l(1000);
  std::vector<float> r(1000);
  // With 100-frame fades, l[50] = 0.5 and the last frame keeps one step of the cosine fade-out, so
  // it is small but not zero.
  render_clip_block(std::span(&c, 1), 0, l, r);
  EXPECT_EQ(l[0], 0.0f);
  EXPECT_FLOAT_EQ(l[50], 0.5f);
  EXPECT_FLOAT_EQ(l[999], 0.5f - 0.5f * std::cos(dsp::kPi / 100.0f));
  EXPECT_GT(l[999], 0.0f);
  EXPECT_EQ(l[500], 1.0f);
  // Block boundaries do not matter.
  std::vector<float> l3(7);
  std::vector<float> r3(7);
  // The last 7-frame block runs past the clip's end; only frames inside the clip are compared.
  for (std::uint64_t p = 0; p < 1000; p += 7) {
    render_clip_block(std::span(&c, 1), p, l3, r3);
    for (std::uint64_t j = 0; j < 7 && p + j < 1000; ++j) {
      ASSERT_EQ(l3[j], l[p + j]) << p + j;
    }
  }
  // At -120 dB every sample renders as exactly zero, the same as muting.
  c.gain_db = -120.0f;
  render_clip_block(std::span(&c, 1), 0, l, r);
  EXPECT_EQ(*std::max_element(l.begin(), l.end()), 0.0f);
  c.gain_db = 0.0f;
  c.muted = true;
  render_clip_block(std::span(&c, 1), 0, l, r);
  EXPECT_EQ(*std::max_element(l.begin(), l.end()), 0.0f);
}

TEST(ClipRender, VolumeAutomation) {
  // Points at 100 (0 dB) and 200 (-20 dB) give -10 dB at frame 150, because the gain is
  // interpolated in dB. The second point at frame 200 overrides the first.
  std::vector<AutomationPoint> pts{{100, 0.0f}, {200, -20.0f}, {200, -6.0f}, {300, -59.5f}};
  std::vector<float> l(400, 1.0f);
  std::vector<float> r(400, 1.0f);
  apply_volume_automation(pts, 0, l, r);
  EXPECT_EQ(l[0], 1.0f);    // before the first: its gain
  EXPECT_EQ(l[100], 1.0f);  // at it
  EXPECT_FLOAT_EQ(l[150], std::pow(10.0f, -10.0f * 0.05f));
  EXPECT_FLOAT_EQ(l[200], std::pow(10.0f, -6.0f * 0.05f));  // the later point rules
  EXPECT_EQ(l[300], 0.0f);                                  // -59.5 dB: silence
  EXPECT_EQ(r[399], 0.0f);
  // +20 dB is limited to +12 dB, which is 10^(12/20) = 10^0.6.
  std::vector<AutomationPoint> boost{{0, 20.0f}};
  std::vector<float> one{1.0f};
  std::vector<float> other{1.0f};
  apply_volume_automation(boost, 5, one, other);
  EXPECT_FLOAT_EQ(one[0], std::pow(10.0f, 0.6f));  // capped at +12
  std::vector<float> keep{0.5f};
  std::vector<float> keep_r{0.5f};
  apply_volume_automation({}, 0, keep, keep_r);
  EXPECT_EQ(keep[0], 0.5f);
  // -59.4 dB still passes a little signal, while -59.5 dB gave silence above.
  std::vector<AutomationPoint> quiet{{0, -59.4f}};
  apply_volume_automation(quiet, 0, keep, keep_r);
  EXPECT_GT(keep[0], 0.0f);
}

}  // namespace
}  // namespace vorlane::model
