/*
 * Checks the JSON reading and writing of track and master-bus effect settings and plugin slots.
 * Writing puts every field in declaration order, writes non-finite floats as null and whole floats
 * without a fraction, and reading turns a null float back into its field's default. Records are
 * read from objects or from positional arrays; some keys may be left out and take defaults, while
 * a missing required key, a wrong type or length, or a duplicate key is refused with an exact
 * message that the tables below pin down.
 */
#include "project/fx_config_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vorlane::core::json {
namespace {

using dsp::AuPluginSlot;
using dsp::MasterBusConfig;
using dsp::TrackFxConfig;

// Returns "ok" or the refusal message, so the tables compare one string per case.
template <typename T>
std::string fault(std::string_view text) {
  auto r = read_document<T>(text);
  return r ? std::string("ok") : r.error().message;
}

// The five required effect records of a track, each in its default state.
std::string required_five() {
  const TrackFxConfig d;
  return "\"noise_reduction\":" + write_document(d.noise_reduction) +
         ",\"gate\":" + write_document(d.gate) + ",\"eq\":" + write_document(d.eq) +
         ",\"deesser\":" + write_document(d.deesser) +
         ",\"compressor\":" + write_document(d.compressor);
}

TEST(FxConfigJson, WritesEveryKeyInFieldOrder) {
  // Whole floats such as 320 come out with no fraction, and every key is written even when it
  // holds the default.
  EXPECT_EQ(write_document(dsp::DelayConfig{}),
            R"({"enabled":false,"delay_ms":320,"feedback":0.35,"mix":0.22,"ping_pong":true,)"
            R"("tone_hz":6500})");
  EXPECT_EQ(write_document(dsp::TruePeakLimiterConfig{}),
            R"({"enabled":false,"input_drive_db":0,"ceiling_dbtp":-1,"release_ms":80,)"
            R"("auto_release":true})");
  AuPluginSlot s;
  s.id = 9;
  s.component_type = 0x61756678;
  s.name = "EQ";
  // Integers are written in decimal, and an absent state is written as null rather than left out.
  EXPECT_EQ(write_document(s),
            R"({"id":9,"component_type":1635083896,"component_subtype":0,)"
            R"("component_manufacturer":0,"name":"EQ","manufacturer_name":"","enabled":false,)"
            R"("state_plist_b64":null,"state_revision":0})");
  const std::string track = write_document(TrackFxConfig{});
  // rfind with start 0 acts as a starts-with test: noise_reduction must be the first key.
  EXPECT_EQ(track.rfind(R"({"noise_reduction":{"enabled":false,"reduction_db":12,)", 0), 0u);
  EXPECT_NE(track.find(R"(,"reverb":{)"), std::string::npos);
  // The last 16 characters are the au_plugins key and its empty array plus the closing brace, so
  // au_plugins is the last field.
  EXPECT_EQ(track.substr(track.size() - 16), R"("au_plugins":[]})");
  // The 21 characters of mono_monitor, its value and the closing brace end the document, which
  // makes mono_monitor the last key.
  EXPECT_EQ(write_document(MasterBusConfig{}).find(R"("mono_monitor":false})"),
            write_document(MasterBusConfig{}).size() - 21);
}

TEST(FxConfigJson, RoundTripKeepsEveryValue) {
  TrackFxConfig t;
  t.noise_reduction = {true, 7.25f, 1.5f, 5};
  t.gate = {true, -50.5f, -20.0f, 1.0f, 2.0f, 3.0f};
  t.eq = {true, 30.0f, 100.0f, -3.0f, 900.0f, 2.5f, 0.7f, 9000.0f, 1.0f, 18000.0f};
  t.deesser = {true, 7000.0f, -30.0f, 12.0f};
  t.compressor = {true, -20.0f, 3.3f, 5.0f, 90.0f, 4.0f, 2.0f};
  t.delay = {true, 250.0f, 0.5f, 0.3f, false, 4000.0f};
  t.reverb = {true, 0.9f, 0.1f, 40.0f, 0.5f, 0.33f};
  AuPluginSlot slot;
  // The largest 64-bit id must survive the round trip exactly, which a path through double could
  // not keep.
  slot.id = 18446744073709551615u;
  slot.component_type = 4294967295u;
  // A quote, a newline and non-ASCII text must be escaped on writing and restored on reading.
  slot.name = "Tên \"plug\"\n";
  slot.manufacturer_name = "日本";
  slot.enabled = true;
  slot.state_plist_b64 = "YWJj";
  slot.state_revision = 3;
  t.au_plugins = {slot, AuPluginSlot{}};
  auto back = read_document<TrackFxConfig>(write_document(t));
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, t);

  MasterBusConfig m;
  m.eq.enabled = true;
  m.compressor.ratio = 10.0f;
  m.limiter = {true, 3.0f, -0.3f, 50.0f, false};
  m.au_plugins = {slot};
  m.mono_monitor = true;
  EXPECT_EQ(read_document<MasterBusConfig>(write_document(m)).value(), m);
  // value() throws if the read failed, so a refusal fails the test loudly.
  EXPECT_EQ(read_document<TrackFxConfig>(write_document(TrackFxConfig{})).value(), TrackFxConfig{});
}

// Non-finite settings are written as null and read back as the field's
// default, so a project holding them still opens.
TEST(FxConfigJson, NonFiniteSettingsReadBackAsDefaults) {
  TrackFxConfig t;
  t.compressor.enabled = true;
  t.compressor.ratio = std::numeric_limits<float>::quiet_NaN();
  t.compressor.threshold_db = -std::numeric_limits<float>::infinity();
  t.delay.feedback = std::numeric_limits<float>::infinity();
  t.eq.mid_q = 0.5f;
  const std::string text = write_document(t);
  // threshold_db comes before ratio in field order, and both non-finite values are written as
  // null.
  EXPECT_NE(text.find(R"("threshold_db":null,"ratio":null)"), std::string::npos);
  auto back = read_document<TrackFxConfig>(text);
  ASSERT_TRUE(back) << back.error().display();
  TrackFxConfig want = t;
  // The defaults applied here, ratio 4, threshold -18 and feedback 0.35, are the ones the default
  // records in this file carry.
  want.compressor.ratio = 4.0f;
  want.compressor.threshold_db = -18.0f;
  want.delay.feedback = 0.35f;
  EXPECT_EQ(*back, want);
}

TEST(FxConfigJson, OptionalKeysTakeTheirDefaults) {
  // Only the five leading effect records are required; delay, reverb and au_plugins take their
  // defaults when absent.
  auto t = read_document<TrackFxConfig>("{" + required_five() + "}");
  ASSERT_TRUE(t) << t.error().display();
  EXPECT_EQ(t->delay, dsp::DelayConfig{});
  EXPECT_TRUE(t->delay.ping_pong);
  EXPECT_EQ(t->reverb, dsp::ReverbConfig{});
  EXPECT_TRUE(t->au_plugins.empty());

  EXPECT_EQ(read_document<MasterBusConfig>("{}").value(), MasterBusConfig{});
  // Every master-bus key is optional, so an empty object and an empty array both yield the default
  // config.
  EXPECT_EQ(read_document<MasterBusConfig>("[]").value(), MasterBusConfig{});
  // A positional array fills fields from the front; this one gives only the EQ, and the rest
  // default.
  auto m = read_document<MasterBusConfig>(R"([{"enabled":true,"high_pass_hz":1,"low_freq_hz":2,)"
                                          R"("low_gain_db":3,"mid_freq_hz":4,"mid_gain_db":5,)"
                                          R"("mid_q":6,"high_freq_hz":7,"high_gain_db":8,)"
                                          R"("low_pass_hz":9}])");
  ASSERT_TRUE(m) << m.error().display();
  EXPECT_TRUE(m->eq.enabled);
  EXPECT_EQ(m->limiter, dsp::TruePeakLimiterConfig{});

  // A slot may omit state_plist_b64 or set it to null, as an object or as an array of 7 or 8
  // values; state_revision then reads as 0.
  for (const char* slot :
       {R"({"id":1,"component_type":2,"component_subtype":3,"component_manufacturer":4,)"
        R"("name":"n","manufacturer_name":"m","enabled":true})",
        R"({"id":1,"component_type":2,"component_subtype":3,"component_manufacturer":4,)"
        R"("name":"n","manufacturer_name":"m","enabled":true,"state_plist_b64":null})",
        R"([1,2,3,4,"n","m",true])", R"([1,2,3,4,"n","m",true,null])"}) {
    auto s = read_document<AuPluginSlot>(slot);
    ASSERT_TRUE(s) << slot << ": " << s.error().display();
    EXPECT_FALSE(s->state_plist_b64.has_value());
    EXPECT_EQ(s->state_revision, 0u);
    EXPECT_EQ(s->component_manufacturer, 4u);
  }
  // A whole numeral is accepted where a float is due.
  auto c = read_document<dsp::CompressorConfig>(
      R"({"enabled":false,"threshold_db":-18,"ratio":4,"attack_ms":10,"release_ms":120,)"
      R"("knee_db":6,"makeup_gain_db":0,"unknown":{"nested":[1,{"a":null}]}})");
  ASSERT_TRUE(c) << c.error().display();
  EXPECT_EQ(c->ratio, 4.0f);
}

TEST(FxConfigJson, RefusalMessages) {
  const std::string five = required_five();
  const std::pair<std::string, std::string> track_cases[] = {
      {"{" + five.substr(five.find(",\"gate\"") + 1) + "}", "missing field `noise_reduction`"},
      {R"({"noise_reduction":{"enabled":false,"reduction_db":12,"sensitivity":2,)"
       R"("freq_smoothing_bins":2}})",
       "missing field `gate`"},
      {"{" + five + R"(,"delay":null})", "invalid type: null, expected struct DelayConfig"},
      {"{" + five + R"(,"au_plugins":null})", "invalid type: null, expected a sequence"},
      {"{" + five +
           R"(,"delay":{"enabled":false,"delay_ms":1,"feedback":1,"mix":1,)"
           R"("ping_pong":true}})",
       "missing field `tone_hz`"},
      {"[1,2,3,4]", "invalid type: integer `1`, expected struct NoiseReductionConfig"},
      {"[[],[],[],[]]", "invalid length 0, expected struct NoiseReductionConfig with 4 elements"},
      {"{" + five + "," + five.substr(0, five.find(",\"gate\"")) + "}",
       "duplicate field `noise_reduction`"},
  };
  for (const auto& [input, message] : track_cases) {
    EXPECT_EQ(fault<TrackFxConfig>(input), message) << input;
  }
  // An array of four effect records stops before the fifth, required one.
  const TrackFxConfig d;
  const std::string four = "[" + write_document(d.noise_reduction) + "," + write_document(d.gate) +
                           "," + write_document(d.eq) + "," + write_document(d.deesser) + "]";
  // TrackFxConfig has eight fields; an array of four ends before the required compressor, so the
  // length is refused rather than a field being reported missing.
  EXPECT_EQ(fault<TrackFxConfig>(four),
            "invalid length 4, expected struct TrackFxConfig with 8 elements");
  const std::pair<const char*, const char*> nr_cases[] = {
      {R"({"enabled":false,"reduction_db":1,"sensitivity":1,"freq_smoothing_bins":-1})",
       "invalid value: integer `-1`, expected usize"},
      {R"({"enabled":false,"reduction_db":1,"sensitivity":1,"freq_smoothing_bins":2.5})",
       "invalid type: floating point `2.5`, expected usize"},
      {R"({"enabled":1,"reduction_db":1,"sensitivity":1,"freq_smoothing_bins":2})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"enabled":false,"enabled":false})", "duplicate field `enabled`"},
  };
  for (const auto& [input, message] : nr_cases) {
    EXPECT_EQ(fault<dsp::NoiseReductionConfig>(input), message) << input;
  }
  EXPECT_EQ(
      fault<AuPluginSlot>(R"({"id":1,"component_type":2,"component_subtype":3,)"
                          R"("component_manufacturer":4,"name":"n","manufacturer_name":"m"})"),
      "missing field `enabled`");
  // An array of six falls short of AuPluginSlot's required seven and is refused with its full
  // field count of nine.
  EXPECT_EQ(fault<AuPluginSlot>(R"([1,2,3,4,"n","m"])"),
            "invalid length 6, expected struct AuPluginSlot with 9 elements");
  // The first element {} stands for the master EQ, whose own enabled key is required even though
  // the bus's keys are not.
  EXPECT_EQ(fault<MasterBusConfig>(R"([{},{},{},[],false,1])"), "missing field `enabled`");
  // null cannot stand for the EQ record in the first position.
  EXPECT_EQ(fault<MasterBusConfig>(R"([null])"),
            "invalid type: null, expected struct ParametricEqConfig");
}

}  // namespace
}  // namespace vorlane::core::json
