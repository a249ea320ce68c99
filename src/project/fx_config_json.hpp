#pragma once
// JSON form of the effect-settings records (dsp/fx_config.hpp) as the project
// file stores them: every key written in field order; on reading, the
// optional keys of `TrackFxConfig`, `MasterBusConfig` and `AuPluginSlot` take
// their defaults and every other key is required. The field lists live in
// fx_config_json.cpp.

#include "core/json_record.hpp"
#include "dsp/fx_config.hpp"

namespace vorlane::core::json {

#define VORLANE_DECLARE_JSON_RECORD(TYPE)            \
  template <>                                        \
  struct JsonValue<TYPE> {                           \
    static JsonStatus read(JsonReader& r, TYPE& v);  \
    static void write(JsonWriter& w, const TYPE& v); \
  }

VORLANE_DECLARE_JSON_RECORD(dsp::NoiseReductionConfig);
VORLANE_DECLARE_JSON_RECORD(dsp::NoiseGateConfig);
VORLANE_DECLARE_JSON_RECORD(dsp::ParametricEqConfig);
VORLANE_DECLARE_JSON_RECORD(dsp::DeEsserConfig);
VORLANE_DECLARE_JSON_RECORD(dsp::CompressorConfig);
VORLANE_DECLARE_JSON_RECORD(dsp::DelayConfig);
VORLANE_DECLARE_JSON_RECORD(dsp::ReverbConfig);
VORLANE_DECLARE_JSON_RECORD(dsp::TruePeakLimiterConfig);
VORLANE_DECLARE_JSON_RECORD(dsp::AuPluginSlot);
VORLANE_DECLARE_JSON_RECORD(dsp::TrackFxConfig);
VORLANE_DECLARE_JSON_RECORD(dsp::MasterBusConfig);

}  // namespace vorlane::core::json
