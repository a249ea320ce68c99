/*
 * Defines JSON reading and writing of the effect configuration records by tables: each constexpr
 * array lists one record's members as field descriptors, each tied to the key it is read and
 * written under. A macro turns each table into the read and write functions of JsonValue for that
 * type through read_record and write_record. Nested members, such as a track's noise_reduction or
 * the slots in au_plugins, go through the JsonValue of their own types, several of which the same
 * macro defines here.
 */
#include "project/fx_config_json.hpp"

namespace vorlane::core::json {
namespace {

using dsp::AuPluginSlot;
using dsp::CompressorConfig;
using dsp::DeEsserConfig;
using dsp::DelayConfig;
using dsp::MasterBusConfig;
using dsp::NoiseGateConfig;
using dsp::NoiseReductionConfig;
using dsp::ParametricEqConfig;
using dsp::ReverbConfig;
using dsp::TrackFxConfig;
using dsp::TruePeakLimiterConfig;

// Short name for the presence marker given to the fields that take one; the others use field's
// default presence.
constexpr Presence kDefaulted = Presence::Defaulted;

// std::array deduces its element type from the entries, so every field() in one table must give
// the same type. Only freq_smoothing_bins names a kind (UsizeKind) explicitly.
constexpr std::array kNoiseReduction = {
    field<&NoiseReductionConfig::enabled>("enabled"),
    field<&NoiseReductionConfig::reduction_db>("reduction_db"),
    field<&NoiseReductionConfig::sensitivity>("sensitivity"),
    field<&NoiseReductionConfig::freq_smoothing_bins, UsizeKind>("freq_smoothing_bins"),
};

constexpr std::array kNoiseGate = {
    field<&NoiseGateConfig::enabled>("enabled"),
    field<&NoiseGateConfig::threshold_db>("threshold_db"),
    field<&NoiseGateConfig::range_db>("range_db"),
    field<&NoiseGateConfig::attack_ms>("attack_ms"),
    field<&NoiseGateConfig::hold_ms>("hold_ms"),
    field<&NoiseGateConfig::release_ms>("release_ms"),
};

// Entry order is the order handed to read_record and write_record; the key text is the name both
// use, so changing it changes the name that files must carry.
constexpr std::array kParametricEq = {
    field<&ParametricEqConfig::enabled>("enabled"),
    field<&ParametricEqConfig::high_pass_hz>("high_pass_hz"),
    field<&ParametricEqConfig::low_freq_hz>("low_freq_hz"),
    field<&ParametricEqConfig::low_gain_db>("low_gain_db"),
    field<&ParametricEqConfig::mid_freq_hz>("mid_freq_hz"),
    field<&ParametricEqConfig::mid_gain_db>("mid_gain_db"),
    field<&ParametricEqConfig::mid_q>("mid_q"),
    field<&ParametricEqConfig::high_freq_hz>("high_freq_hz"),
    field<&ParametricEqConfig::high_gain_db>("high_gain_db"),
    field<&ParametricEqConfig::low_pass_hz>("low_pass_hz"),
};

constexpr std::array kDeEsser = {
    field<&DeEsserConfig::enabled>("enabled"),
    field<&DeEsserConfig::freq_hz>("freq_hz"),
    field<&DeEsserConfig::threshold_db>("threshold_db"),
    field<&DeEsserConfig::max_reduction_db>("max_reduction_db"),
};

constexpr std::array kCompressor = {
    field<&CompressorConfig::enabled>("enabled"),
    field<&CompressorConfig::threshold_db>("threshold_db"),
    field<&CompressorConfig::ratio>("ratio"),
    field<&CompressorConfig::attack_ms>("attack_ms"),
    field<&CompressorConfig::release_ms>("release_ms"),
    field<&CompressorConfig::knee_db>("knee_db"),
    field<&CompressorConfig::makeup_gain_db>("makeup_gain_db"),
};

constexpr std::array kDelay = {
    field<&DelayConfig::enabled>("enabled"),     field<&DelayConfig::delay_ms>("delay_ms"),
    field<&DelayConfig::feedback>("feedback"),   field<&DelayConfig::mix>("mix"),
    field<&DelayConfig::ping_pong>("ping_pong"), field<&DelayConfig::tone_hz>("tone_hz"),
};

constexpr std::array kReverb = {
    field<&ReverbConfig::enabled>("enabled"), field<&ReverbConfig::room_size>("room_size"),
    field<&ReverbConfig::damping>("damping"), field<&ReverbConfig::pre_delay_ms>("pre_delay_ms"),
    field<&ReverbConfig::width>("width"),     field<&ReverbConfig::mix>("mix"),
};

constexpr std::array kTruePeakLimiter = {
    field<&TruePeakLimiterConfig::enabled>("enabled"),
    field<&TruePeakLimiterConfig::input_drive_db>("input_drive_db"),
    field<&TruePeakLimiterConfig::ceiling_dbtp>("ceiling_dbtp"),
    field<&TruePeakLimiterConfig::release_ms>("release_ms"),
    field<&TruePeakLimiterConfig::auto_release>("auto_release"),
};

// state_plist_b64 holds the slot's saved state as Base64 text, which the plug-in registry decodes
// strictly and applies once per state_revision; only these two carry kDefaulted, unlike the slot's
// identity and naming fields.
constexpr std::array kAuPluginSlot = {
    field<&AuPluginSlot::id>("id"),
    field<&AuPluginSlot::component_type>("component_type"),
    field<&AuPluginSlot::component_subtype>("component_subtype"),
    field<&AuPluginSlot::component_manufacturer>("component_manufacturer"),
    field<&AuPluginSlot::name>("name"),
    field<&AuPluginSlot::manufacturer_name>("manufacturer_name"),
    field<&AuPluginSlot::enabled>("enabled"),
    field<&AuPluginSlot::state_plist_b64>("state_plist_b64", kDefaulted),
    field<&AuPluginSlot::state_revision>("state_revision", kDefaulted),
};

// The first five effect records use field's default presence; delay, reverb and au_plugins carry
// kDefaulted.
constexpr std::array kTrackFx = {
    field<&TrackFxConfig::noise_reduction>("noise_reduction"),
    field<&TrackFxConfig::gate>("gate"),
    field<&TrackFxConfig::eq>("eq"),
    field<&TrackFxConfig::deesser>("deesser"),
    field<&TrackFxConfig::compressor>("compressor"),
    field<&TrackFxConfig::delay>("delay", kDefaulted),
    field<&TrackFxConfig::reverb>("reverb", kDefaulted),
    field<&TrackFxConfig::au_plugins>("au_plugins", kDefaulted),
};

// Every master bus member carries kDefaulted.
constexpr std::array kMasterBus = {
    field<&MasterBusConfig::eq>("eq", kDefaulted),
    field<&MasterBusConfig::compressor>("compressor", kDefaulted),
    field<&MasterBusConfig::limiter>("limiter", kDefaulted),
    field<&MasterBusConfig::au_plugins>("au_plugins", kDefaulted),
    field<&MasterBusConfig::mono_monitor>("mono_monitor", kDefaulted),
};

}  // namespace

// Only read_record receives the record's name; write_record gets just the table and the value.
#define VORLANE_DEFINE_JSON_RECORD(TYPE, NAME, FIELDS)        \
  JsonStatus JsonValue<TYPE>::read(JsonReader& r, TYPE& v) {  \
    return read_record(r, NAME, FIELDS, v);                   \
  }                                                           \
  void JsonValue<TYPE>::write(JsonWriter& w, const TYPE& v) { \
    write_record(w, FIELDS, v);                               \
  }

// Each line defines both functions for one type, pairing it with its record name and table.
VORLANE_DEFINE_JSON_RECORD(NoiseReductionConfig, "NoiseReductionConfig", kNoiseReduction)
VORLANE_DEFINE_JSON_RECORD(NoiseGateConfig, "NoiseGateConfig", kNoiseGate)
VORLANE_DEFINE_JSON_RECORD(ParametricEqConfig, "ParametricEqConfig", kParametricEq)
VORLANE_DEFINE_JSON_RECORD(DeEsserConfig, "DeEsserConfig", kDeEsser)
VORLANE_DEFINE_JSON_RECORD(CompressorConfig, "CompressorConfig", kCompressor)
VORLANE_DEFINE_JSON_RECORD(DelayConfig, "DelayConfig", kDelay)
VORLANE_DEFINE_JSON_RECORD(ReverbConfig, "ReverbConfig", kReverb)
VORLANE_DEFINE_JSON_RECORD(TruePeakLimiterConfig, "TruePeakLimiterConfig", kTruePeakLimiter)
VORLANE_DEFINE_JSON_RECORD(AuPluginSlot, "AuPluginSlot", kAuPluginSlot)
VORLANE_DEFINE_JSON_RECORD(TrackFxConfig, "TrackFxConfig", kTrackFx)
VORLANE_DEFINE_JSON_RECORD(MasterBusConfig, "MasterBusConfig", kMasterBus)

#undef VORLANE_DEFINE_JSON_RECORD

}  // namespace vorlane::core::json
