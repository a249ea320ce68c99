/*
 * Tests the plugin delay compensation line, which delays both channels by a set number of samples
 * across successive block calls. Setting the same delay again keeps the buffered contents. A
 * different delay refills the line with silence, and a zero delay leaves its storage empty.
 * pdc_reserve allocates and touches room in advance, so a later delay within that room needs no
 * allocation.
 */
#include "dsp/pdc_delay_line.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/memory_probes.hpp"
#include "support/realtime_checks.hpp"

namespace vorlane::dsp {
namespace {

TEST(PdcDelayLine, DelaysByExactlyTheSetAmount) {
  // The delays include values longer than one 512-frame block, such as 2048 and 3000, so buffered
  // samples must cross block boundaries.
  for (std::uint64_t delay : {0u, 1u, 77u, 512u, 2048u, 3000u}) {
    PdcDelayLine line;
    set_pdc_delay(line, delay);
    std::vector<float> in(8192);
    for (std::size_t i = 0; i < in.size(); ++i) {
      // Using i + 1 makes every input non-zero, so delayed silence cannot be confused with a real
      // sample.
      in[i] = float(i + 1);
    }
    std::vector<float> l = in, r = in;
    for (auto& x : r) {
      x = -x;
    }
    for (std::size_t off = 0; off < in.size(); off += 512) {
      pdc_process(line, std::span(l).subspan(off, 512), std::span(r).subspan(off, 512));
    }
    for (std::size_t i = 0; i < in.size(); ++i) {
      const float want = i < delay ? 0.0f : in[i - delay];
      ASSERT_EQ(l[i], want) << delay << " " << i;
      ASSERT_EQ(r[i], -want) << delay << " " << i;
    }
  }
}

TEST(PdcDelayLine, SameValueKeepsContentsNewValueClears) {
  PdcDelayLine line;
  set_pdc_delay(line, 4);
  std::vector<float> l{1, 2, 3, 4, 5, 6}, r{1, 2, 3, 4, 5, 6};
  pdc_process(line, l, r);
  set_pdc_delay(line, 4);  // unchanged: the next block continues seamlessly
  std::vector<float> l2{7, 8}, r2{7, 8};
  pdc_process(line, l2, r2);
  // With delay 4, samples 1 to 6 leave 3, 4, 5 and 6 in the line, so the next two outputs are 3
  // and 4.
  EXPECT_EQ(l2, (std::vector<float>{3, 4}));
  set_pdc_delay(line, 3);  // changed: silence refills the line
  std::vector<float> l3{9, 10, 11, 12}, r3{9, 10, 11, 12};
  pdc_process(line, l3, r3);
  // The new delay of 3 starts from silence, so three zeros come out before 9.
  EXPECT_EQ(l3, (std::vector<float>{0, 0, 0, 9}));
  set_pdc_delay(line, 0);
  EXPECT_TRUE(line.left.empty());
  // The channels have different lengths, and with zero delay the left one passes unchanged.
  std::vector<float> l4{1, 2}, r4{3};
  pdc_process(line, l4, r4);
  EXPECT_EQ(l4, (std::vector<float>{1, 2}));
}

TEST(PdcDelayLine, ReservedRoomIsTouchedAndADelayWithinItUsesIt) {
  PdcDelayLine line;
  pdc_reserve(line, 2048);
  EXPECT_TRUE(line.left.empty());
  for (const std::vector<float>* side : {&line.left, &line.right}) {
    ASSERT_GE(side->capacity(), 2048u);
    // pages_resident checks that reserve touched the memory, not just the capacity.
    EXPECT_TRUE(test::pages_resident(side->data(), 2048 * sizeof(float)));
  }
  const float* room = line.left.data();
  // Counts heap allocations made while it is alive, which should be none because the reserved room
  // is reused.
  test::CountAllocations count;
  set_pdc_delay(line, 2048);
  EXPECT_EQ(count.count(), 0u);
  EXPECT_EQ(line.left.data(), room);
}

}  // namespace
}  // namespace vorlane::dsp
