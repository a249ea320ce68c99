/*
 * These tests drive the stereo reverb through its public calls and check the exact sizes and
 * contents of its comb, allpass and pre-delay lines. Each test follows the same order: build with
 * stereo_reverb_new, configure and size the lines with reverb_set_params, then run audio in place
 * with reverb_process. The on and sizes helpers shorten the setup and the comparisons. The tests
 * also pin the rebuild rules across disable and enable, the parameter clamps, and a reserve step
 * that lets the first enable run without allocating.
 */
#include "dsp/stereo_reverb.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/memory_probes.hpp"
#include "support/realtime_checks.hpp"

namespace vorlane::dsp {
namespace {

// Only the enabled flag changes. Mix, width, room size and pre-delay keep the ReverbConfig
// defaults the tests rely on.
ReverbConfig on() {
  ReverbConfig c;
  c.enabled = true;
  return c;
}

// Gathers each comb's line length in bank order, so a whole bank compares against one table row
// with a single EXPECT_EQ.
std::vector<std::size_t> sizes(const std::vector<ReverbComb>& v) {
  std::vector<std::size_t> s;
  for (const auto& c : v) {
    s.push_back(c.line.size());
  }
  return s;
}
// Does the same for the allpass bank, as an overload on the element type.
std::vector<std::size_t> sizes(const std::vector<ReverbAllpass>& v) {
  std::vector<std::size_t> s;
  for (const auto& c : v) {
    s.push_back(c.line.size());
  }
  return s;
}

TEST(StereoReverb, LineLengthsTable) {
  struct Case {
    float rate;
    std::vector<std::size_t> combs_left, combs_right, allpasses_left, allpasses_right;
    std::size_t pre_delay;
  };
  // Each right-channel line is longer than its left partner by the stereo spread: 1139 - 1116 = 23
  // at 44100 Hz and 206 - 202 = 4 at 8000 Hz. The pre-delay line holds 110 ms: 4851 / 44100 and
  // 880 / 8000 both give 0.11 s.
  const Case cases[] = {
      {44100,
       {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617},
       {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640},
       {556, 441, 341, 225},
       {579, 464, 364, 248},
       4851},
      // scale 8000/44100, spread round(23 * scale) = 4
      {8000,
       {202, 216, 232, 246, 258, 270, 282, 293},
       {206, 220, 236, 250, 262, 274, 286, 297},
       {101, 80, 62, 41},
       {105, 84, 66, 45},
       880},
      {100,  // floored at 8000 Hz
       {202, 216, 232, 246, 258, 270, 282, 293},
       {206, 220, 236, 250, 262, 274, 286, 297},
       {101, 80, 62, 41},
       {105, 84, 66, 45},
       880},
  };
  for (const Case& c : cases) {
    StereoReverb r = stereo_reverb_new(c.rate);
    EXPECT_TRUE(r.combs_left.empty());  // nothing allocated while disabled
    // The lines are sized only here, on the first enabled call, from the rate passed in.
    reverb_set_params(r, c.rate, on());
    EXPECT_EQ(sizes(r.combs_left), c.combs_left) << c.rate;
    EXPECT_EQ(sizes(r.combs_right), c.combs_right) << c.rate;
    EXPECT_EQ(sizes(r.allpasses_left), c.allpasses_left) << c.rate;
    EXPECT_EQ(sizes(r.allpasses_right), c.allpasses_right) << c.rate;
    EXPECT_EQ(r.pre_delay.size(), c.pre_delay) << c.rate;
  }
}

TEST(StereoReverb, ImpulseArrivesAfterPreDelayAndShortestComb) {
  StereoReverb r = stereo_reverb_new(44100);
  reverb_set_params(r, 44100, on());
  const std::size_t pre = 794;  // round(18 ms * 44.1 kHz)
  std::vector<float> l(4096, 0.0f), rr(4096, 0.0f);
  l[0] = 1.0f;
  reverb_process(r, l, rr);
  // The dry gain is 1 - 0.45 * mix. With the default mix of 0.22 that gives 0.901, which is all of
  // l[0] because the wet path has not produced anything yet.
  const float dry = 1.0f - 0.45f * 0.22f;
  EXPECT_FLOAT_EQ(l[0], dry);
  // The earliest wet output is the 794-frame pre-delay plus the shortest left comb of 1116 frames,
  // so frames 1 through 1909 must be silent on both sides.
  for (std::size_t i = 1; i < pre + 1116; ++i) {
    ASSERT_EQ(l[i], 0.0f) << i;
    ASSERT_EQ(rr[i], 0.0f) << i;
  }
  EXPECT_NE(l[pre + 1116], 0.0f);
  // The right input is all zero, so the right channel has no dry part at frame 0.
  EXPECT_EQ(rr[0], 0.0f);
}

TEST(StereoReverb, WidthPreDelayAndDisabled) {
  // Each call builds a new reverb at 48000 Hz and runs 8192 frames of two different tones. It
  // returns the processed channels, copies of the input and the reverb state.
  auto render = [](ReverbConfig c) {
    StereoReverb r = stereo_reverb_new(48000);
    reverb_set_params(r, 48000, c);
    std::vector<float> l(8192), rr(8192);
    for (std::size_t i = 0; i < l.size(); ++i) {
      l[i] = std::sin(0.01f * float(i));
      rr[i] = 0.3f * std::cos(0.013f * float(i));
    }
    const auto l0 = l, r0 = rr;
    reverb_process(r, l, rr);
    return std::tuple{l, rr, l0, r0, r};
  };
  // Width 0: both outputs carry the same wet mix.
  auto c = on();
  c.width = 0;
  auto [l, rr, l0, r0, rev] = render(c);
  // Taking away dry * input leaves only the wet signal. At width 0 that wet part must match on
  // both channels to within 1e-6, checked every 97th frame.
  const float dry = 1.0f - 0.45f * c.mix;
  for (std::size_t i = 0; i < l.size(); i += 97) {
    EXPECT_NEAR(l[i] - dry * l0[i], rr[i] - dry * r0[i], 1e-6f) << i;
  }
  // pre_delay 200 acts as 80; 0 leaves the pre-delay line untouched.
  auto a = on(), b = on(), z = on();
  a.pre_delay_ms = 200;
  b.pre_delay_ms = 80;
  z.pre_delay_ms = 0;
  // A 200 ms request gives exactly the same output as 80 ms, so the pre-delay is capped at 80.
  EXPECT_EQ(std::get<0>(render(a)), std::get<0>(render(b)));
  // With a zero pre-delay the pre-delay line is never written, so its index stays 0 and every
  // sample stays 0.
  auto zr = std::get<4>(render(z));
  EXPECT_EQ(zr.pre_delay_index, 0u);
  for (float v : zr.pre_delay) {
    ASSERT_EQ(v, 0.0f);
  }
  // room_size 0 acts as 0.1; 1 as 0.96.
  auto s0 = on(), s1 = on(), s2 = on(), s3 = on();
  s0.room_size = 0;
  s1.room_size = 0.1f;
  s2.room_size = 1;
  s3.room_size = 0.96f;
  // Identical outputs show that room size is clamped to the range 0.1 to 0.96.
  EXPECT_EQ(std::get<0>(render(s0)), std::get<0>(render(s1)));
  EXPECT_EQ(std::get<0>(render(s2)), std::get<0>(render(s3)));
  // Disabled: untouched.
  auto off = on();
  off.enabled = false;
  auto [ol, orr, ol0, or0, orev] = render(off);
  // A disabled reverb leaves both buffers bit for bit as they were.
  EXPECT_EQ(ol, ol0);
  EXPECT_EQ(orr, or0);
}

TEST(StereoReverb, LinesSurviveOffOnAndResetClears) {
  StereoReverb r = stereo_reverb_new(48000);
  reverb_set_params(r, 48000, on());
  std::vector<float> l(2048, 0.5f), rr(2048, 0.5f);
  reverb_process(r, l, rr);
  // This is a copy of comb 3's contents after real audio, used later to tell whether the line was
  // rebuilt.
  const auto saved = r.combs_left[3].line;
  auto off = on();
  off.enabled = false;
  reverb_set_params(r, 44100, off);  // disabled: no rebuild even on a rate move
  // The lines were built for 48000 Hz, and 44100.3 is about 3900 Hz away. The enable rebuilds them
  // at new lengths, so the contents differ from the copy.
  reverb_set_params(r, 44100.3f, on());
  EXPECT_NE(r.combs_left[3].line, saved);  // rate moved 3900 Hz since the build: rebuilt
  reverb_set_params(r, 48000, on());
  reverb_process(r, l, rr);
  const auto kept = r.combs_left[3].line;
  reverb_set_params(r, 48000, off);
  // A move of only 0.4 Hz keeps the lines and their audio, even across an off and on.
  reverb_set_params(r, 48000.4f, on());
  EXPECT_EQ(r.combs_left[3].line, kept);
  // Reset zeroes each line's samples, its index and its store value, but keeps the allocation. At
  // 48000 Hz the first comb has 1215 frames, which is 1116 * 48000 / 44100 = 1214.7 rounded.
  reverb_reset(r);
  for (const auto& c : r.combs_right) {
    EXPECT_EQ(c.index, 0u);
    EXPECT_EQ(c.store, 0.0f);
    for (float v : c.line) {
      ASSERT_EQ(v, 0.0f);
    }
  }
  EXPECT_EQ(r.combs_left[0].line.size(), 1215u);  // sizes stay
}

TEST(StereoReverb, ReservedRoomIsTouchedAndTheFirstEnableUsesIt) {
  StereoReverb r = stereo_reverb_new(48000);
  // Reserve sets aside room for every line at this rate but does not count as a build.
  reverb_reserve(r, 48000);
  EXPECT_FALSE(reverb_built(r));
  std::vector<const std::vector<float>*> lines = {&r.pre_delay};
  for (const auto& c : r.combs_left)
    lines.push_back(&c.line);
  for (const auto& c : r.combs_right)
    lines.push_back(&c.line);
  for (const auto& a : r.allpasses_left)
    lines.push_back(&a.line);
  for (const auto& a : r.allpasses_right)
    lines.push_back(&a.line);
  // There are 25 buffers: one pre-delay line, 8 + 8 combs and 4 + 4 allpasses.
  ASSERT_EQ(lines.size(), 25u);
  std::vector<const float*> rooms;
  for (const auto* line : lines) {
    ASSERT_GT(line->capacity(), 0u);
    // The reserved memory must already be resident, so the first enable does not fault pages in on
    // the audio path.
    EXPECT_TRUE(test::pages_resident(line->data(), line->capacity() * sizeof(float)));
    rooms.push_back(line->data());
  }
  // The allocation count must stay at zero across the enable, and every line must keep its
  // reserved data pointer.
  test::CountAllocations count;
  reverb_set_params(r, 48000, on());
  EXPECT_EQ(count.count(), 0u);
  EXPECT_TRUE(reverb_built(r));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]->data(), rooms[i]) << i;
  }
}

}  // namespace
}  // namespace vorlane::dsp
