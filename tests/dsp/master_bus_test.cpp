/*
 * Tests the master bus, which chains an EQ, a compressor and a limiter. A new bus sets each
 * stage's rate. Default settings leave audio unchanged. The reported latency is the length of the
 * limiter's lookahead line and grows with the sample rate. Passing the same settings again keeps
 * every stage's running state, while reset clears that state but keeps the designs. Each test
 * calls master_bus_new, then master_bus_set_params, before it processes audio.
 */
#include "dsp/master_bus.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorlane::dsp {
namespace {

// Turns on all three stages and sets a 3 dB mid gain, so the peak section is active and has filter
// state to compare.
MasterBusConfig all_on() {
  MasterBusConfig c;
  c.eq.enabled = true;
  c.eq.mid_gain_db = 3;
  c.compressor.enabled = true;
  c.limiter.enabled = true;
  return c;
}

TEST(MasterBus, NewBusPassesAudioUntouched) {
  MasterBus bus = master_bus_new(48000);
  EXPECT_EQ(bus.limiter.rate, 48000.0f);
  // A 1000 Hz request comes back as 8000 Hz on the limiter, so a low rate is raised to that floor.
  EXPECT_EQ(master_bus_new(1000).limiter.rate, 8000.0f);
  EXPECT_EQ(bus.compressor.rate, 48000.0f);
  EXPECT_EQ(bus.eq.rate, 48000.0f);
  master_bus_set_params(bus, 48000, MasterBusConfig{});
  // The values 1.5 and -2.0 lie outside ±1, so an unchanged result also shows that a disabled
  // limiter does no clipping.
  std::vector<float> l{0.1f, 1.5f, -2.0f}, r{0.0f, 0.2f, 0.3f};
  const auto l0 = l, r0 = r;
  master_bus_process(bus, l, r);
  EXPECT_EQ(l, l0);
  EXPECT_EQ(r, r0);
  EXPECT_EQ(master_bus_latency(bus), 0u);
  // With the limiter off its delay lines stay empty, which matches the zero latency above.
  EXPECT_TRUE(bus.limiter.line_left.empty());
}

TEST(MasterBus, LatencyFollowsTheLimiterAndTheRate) {
  MasterBus bus = master_bus_new(48000);
  auto cfg = all_on();
  master_bus_set_params(bus, 48000, cfg);
  // The latency is the limiter line length: 77 samples at 48 kHz, 71 at 44.1 kHz and 149 at 96
  // kHz, as the size check on the last line confirms.
  EXPECT_EQ(master_bus_latency(bus), 77u);
  master_bus_set_params(bus, 44100, cfg);
  EXPECT_EQ(master_bus_latency(bus), 71u);
  // A rate change while the limiter is off still resizes it when switched on.
  auto off = cfg;
  off.limiter.enabled = false;
  master_bus_set_params(bus, 96000, off);
  EXPECT_EQ(master_bus_latency(bus), 0u);
  master_bus_set_params(bus, 96000, cfg);
  EXPECT_EQ(master_bus_latency(bus), 149u);
  EXPECT_EQ(bus.limiter.line_left.size(), 149u);
}

TEST(MasterBus, UnchangedSettingsKeepStateAndResetClearsIt) {
  MasterBus bus = master_bus_new(48000);
  master_bus_set_params(bus, 48000, all_on());
  std::vector<float> l(4096), r(4096);
  for (std::size_t i = 0; i < l.size(); ++i) {
    l[i] = 1.5f * std::sin(0.05f * float(i));
    r[i] = 0.5f * l[i];
  }
  master_bus_process(bus, l, r);
  // Copies the whole bus so that each stage's state can be compared after set_params is called
  // with identical settings.
  const MasterBus before = bus;
  master_bus_set_params(bus, 48000, all_on());
  EXPECT_EQ(bus.limiter.line_left, before.limiter.line_left);
  EXPECT_EQ(bus.limiter.gain, before.limiter.gain);
  EXPECT_EQ(bus.compressor.envelope_db, before.compressor.envelope_db);
  EXPECT_EQ(bus.eq.sections[ParametricEq::kPeak].left.s1,
            before.eq.sections[ParametricEq::kPeak].left.s1);
  // The 1.5-amplitude sine pushes both the compressor and the limiter into gain reduction, so both
  // meters are negative here.
  EXPECT_LT(bus.compressor.gain_reduction_db, 0.0f);
  EXPECT_LT(bus.limiter.gain_reduction_db, 0.0f);

  master_bus_reset(bus);
  EXPECT_EQ(bus.eq.sections[ParametricEq::kPeak].left.s1, 0.0f);
  EXPECT_EQ(bus.compressor.envelope_db, -120.0f);
  EXPECT_EQ(bus.compressor.gain_reduction_db, 0.0f);
  EXPECT_EQ(bus.limiter.gain, 1.0f);
  EXPECT_EQ(bus.limiter.gain_reduction_db, 0.0f);
  EXPECT_EQ(bus.limiter.output_true_peak_db, -120.0f);
  // Reset refills the lookahead line at its current length, 77 at 48 kHz, rather than emptying it.
  EXPECT_EQ(bus.limiter.line_left.size(), 77u);
  EXPECT_TRUE(bus.eq.sections[ParametricEq::kPeak].active);  // settings and designs stay
}

}  // namespace
}  // namespace vorlane::dsp
