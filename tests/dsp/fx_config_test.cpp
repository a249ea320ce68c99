/*
 * Checks that every effect record, plugin slot and container starts with its expected defaults,
 * and that record equality treats a NaN setting as a change. Each record's defaults are compared
 * as one tuple built with std::tie, so a failure prints the whole record at once. The container
 * test relies on each record's operator== to compare a member against a freshly built default.
 */
#include "dsp/fx_config.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace vorlane::dsp {
namespace {

// Each record's defaults as a tuple in field order: a swapped field or a
// wrong default changes the tuple.
TEST(FxConfigDefaults, MatchTheTables) {
  // The smoothing count is written as std::uint64_t{2}, so that element is compared as an unsigned
  // integer and not as a float like its neighbours.
  const NoiseReductionConfig nr;
  EXPECT_EQ(std::tie(nr.enabled, nr.reduction_db, nr.sensitivity, nr.freq_smoothing_bins),
            std::make_tuple(false, 12.0f, 2.0f, std::uint64_t{2}));
  const NoiseGateConfig g;
  EXPECT_EQ(std::tie(g.enabled, g.threshold_db, g.range_db, g.attack_ms, g.hold_ms, g.release_ms),
            std::make_tuple(false, -42.0f, -36.0f, 4.0f, 90.0f, 160.0f));
  const ParametricEqConfig eq;
  EXPECT_EQ(
      std::tie(eq.enabled, eq.high_pass_hz, eq.low_freq_hz, eq.low_gain_db, eq.mid_freq_hz,
               eq.mid_gain_db, eq.mid_q, eq.high_freq_hz, eq.high_gain_db, eq.low_pass_hz),
      std::make_tuple(false, 20.0f, 120.0f, 0.0f, 1000.0f, 0.0f, 1.0f, 8000.0f, 0.0f, 20000.0f));
  const DeEsserConfig de;
  EXPECT_EQ(std::tie(de.enabled, de.freq_hz, de.threshold_db, de.max_reduction_db),
            std::make_tuple(false, 6500.0f, -24.0f, 9.0f));
  const CompressorConfig c;
  EXPECT_EQ(std::tie(c.enabled, c.threshold_db, c.ratio, c.attack_ms, c.release_ms, c.knee_db,
                     c.makeup_gain_db),
            std::make_tuple(false, -18.0f, 4.0f, 10.0f, 120.0f, 6.0f, 0.0f));
  const DelayConfig d;
  EXPECT_EQ(std::tie(d.enabled, d.delay_ms, d.feedback, d.mix, d.ping_pong, d.tone_hz),
            std::make_tuple(false, 320.0f, 0.35f, 0.22f, true, 6500.0f));
  const ReverbConfig r;
  EXPECT_EQ(std::tie(r.enabled, r.room_size, r.damping, r.pre_delay_ms, r.width, r.mix),
            std::make_tuple(false, 0.58f, 0.45f, 18.0f, 0.85f, 0.22f));
  const TruePeakLimiterConfig l;
  EXPECT_EQ(std::tie(l.enabled, l.input_drive_db, l.ceiling_dbtp, l.release_ms, l.auto_release),
            std::make_tuple(false, 0.0f, -1.0f, 80.0f, true));
  // A default slot carries no saved state, starts at revision 0 and is disabled.
  const AuPluginSlot s;
  EXPECT_FALSE(s.state_plist_b64.has_value());
  EXPECT_EQ(s.state_revision, 0u);
  EXPECT_FALSE(s.enabled);
}

// Both containers must hold default records, which they are compared against through each record's
// operator==, and begin with no plugin slots.
TEST(FxConfigDefaults, ContainersHoldDefaultRecordsAndNoSlots) {
  const TrackFxConfig t;
  EXPECT_EQ(t.delay, DelayConfig{});
  EXPECT_EQ(t.reverb, ReverbConfig{});
  EXPECT_TRUE(t.au_plugins.empty());
  const MasterBusConfig m;
  EXPECT_EQ(m.limiter, TruePeakLimiterConfig{});
  EXPECT_FALSE(m.mono_monitor);
  EXPECT_TRUE(m.au_plugins.empty());
}

// NaN never compares equal to itself, so a copy holding a NaN ratio is still unequal to its
// source, and a NaN setting is therefore always seen as a change.
TEST(FxConfig, NanSettingAlwaysCountsAsChanged) {
  CompressorConfig a;
  a.ratio = std::numeric_limits<float>::quiet_NaN();
  const CompressorConfig b = a;
  EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace vorlane::dsp
