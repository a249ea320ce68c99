#include "project/project_io.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "media/mix_renderer.hpp"
#include "project/project_manifest.hpp"
#include "support/file_access.hpp"
#include "support/swapped_folders.hpp"
#include "support/test_env.hpp"

namespace vorlane::project {
using core::CoreError;
using core::CoreResult;
using model::AssetHandle;
using model::create_cache_file;
using model::LoopRange;
using model::MasterBusConfig;
using model::new_project;
using model::next_id;
using model::NoiseProfile;
using model::open_sample_cache;
using model::SelectionKind;
using model::Timeline;
using model::Track;
using model::TrackViewMode;

namespace {

namespace fs = std::filesystem;
using test::count_sf32;

// An asset of `channels` interleaved channels whose samples count up from
// `first` (so every sample differs).
AssetHandle make_asset(std::string name, std::uint16_t channels, std::uint64_t frames,
                       float first = 0.0f, std::uint32_t rate = 44100) {
  auto f = create_cache_file();
  EXPECT_TRUE(f);
  std::vector<float> s(std::size_t{channels} * frames);
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = first + static_cast<float>(i) * 0.001f;
  }
  EXPECT_EQ(::write(f->fd(), s.data(), s.size() * 4), static_cast<ssize_t>(s.size() * 4));
  auto a = open_sample_cache(std::move(name), std::nullopt, rate, channels, frames, std::move(*f));
  EXPECT_TRUE(a) << a.error().display();
  return *a;
}

using test::read_file;

void write_file(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string u64_le(std::uint64_t v) {
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) {
    s[i] = static_cast<char>(v >> (8 * i));
  }
  return s;
}

// A container around a manifest text and payload bytes.
std::string container(std::string_view manifest, std::string_view payload = {}) {
  return std::string("VORLANE1") + u64_le(manifest.size()) + std::string(manifest) +
         std::string(payload);
}

std::string load_error(const fs::path& p) {
  auto r = load_project_file(p);
  return r ? std::string("ok") : r.error().display();
}

constexpr std::string_view kFx =
    R"({"noise_reduction":[false,12,2,2],"gate":[false,-42,-36,4,90,160],)"
    R"("eq":[false,20,120,0,1000,0,1,8000,0,20000],"deesser":[false,6500,-24,9],)"
    R"("compressor":[false,-18,4,10,120,6,0]})";

std::string track_json(std::string_view extra, std::string_view clips = "[]") {
  return std::string(R"({"id":5,"name":"T","color":[1,2,3],"gain_db":0,"pan":0,"muted":false,)"
                     R"("solo":false,"armed":false,"height":)") +
         std::string(extra) + R"(,"view_mode":"Split","fx":)" + std::string(kFx) + R"(,"clips":)" +
         std::string(clips) + "}";
}

std::string manifest_json(std::string_view assets, std::string_view tracks,
                          std::string_view head = R"("version":1)",
                          std::string_view rate = "44100") {
  return "{" + std::string(head) + R"(,"name":"P","sample_rate":)" + std::string(rate) +
         R"(,"master_gain_db":-1.5,"assets":[)" + std::string(assets) + R"(],"tracks":[)" +
         std::string(tracks) + "]}";
}

Timeline sample_project() {
  Timeline tl = new_project(44100);
  tl.name = "Own name";
  tl.master_gain_db = -3.25f;
  tl.master_fx.limiter.enabled = true;
  dsp::AuPluginSlot master_slot;
  master_slot.id = 77;
  master_slot.name = "M";
  tl.master_fx.au_plugins.push_back(master_slot);
  tl.master_fx.mono_monitor = true;
  tl.loop_enabled = true;
  tl.loop_range = LoopRange{100, 50};
  tl.auto_crossfade = false;
  tl.snap_zero_crossing = false;
  tl.noise_profile = std::make_shared<const NoiseProfile>(
      NoiseProfile{2048, 44100, std::vector<float>(1025, 0.25f)});
  tl.markers = {{"B", 11, 500, 3}, {"A", 12, 500, 250}};
  const AssetHandle stereo = make_asset("drums", 2, 3000, 0.5f);
  const AssetHandle mono = make_asset("voice", 1, 1500, -0.5f, 48000);
  Track t1;
  t1.id = 21;
  t1.name = "Trống";
  t1.color = {10, 20, 30};
  t1.gain_db = -6.0f;
  t1.pan = 0.25f;
  t1.muted = true;
  t1.solo = true;
  t1.armed = true;
  t1.show_automation = true;
  t1.height = 200.0f;
  t1.view_mode = TrackViewMode::Spectrogram;
  t1.fx.delay.enabled = true;
  dsp::AuPluginSlot slot;
  slot.id = 30;
  slot.name = "Slot";
  slot.state_plist_b64 = "QUJD";
  t1.fx.au_plugins.push_back(slot);
  t1.volume_automation = {{0, -3.0f}, {100, 6.0f}};
  t1.clips.push_back({.name = "a",
                      .asset = stereo,
                      .id = 22,
                      .timeline_start = 0,
                      .source_offset = 10,
                      .length = 1000,
                      .fade_in_frames = 5,
                      .fade_out_frames = 6,
                      .gain_db = 1.5f,
                      .muted = true});
  t1.clips.push_back({.name = "b",
                      .asset = stereo,
                      .id = 23,
                      .timeline_start = 2000,
                      .length = 4000});  // extends past its asset: kept as stored
  Track t2;
  t2.id = 24;
  t2.name = "Voice";
  t2.clips.push_back({.name = "v", .asset = mono, .id = 25, .timeline_start = 7, .length = 1500});
  tl.tracks = {t1, t2};
  return tl;
}

TEST(ProjectFile, RoundTripKeepsEveryFieldAndEverySampleByte) {
  const Timeline tl = sample_project();
  const fs::path path = test::temp_dir() / "sub" / "dir" / "My song.vorlane";
  ASSERT_TRUE(save_project(tl, path));
  EXPECT_FALSE(fs::exists(project_temp_path(path)));

  // Container: magic, length, one-line manifest, then each asset once.
  const std::string bytes = read_file(path);
  ASSERT_EQ(bytes.substr(0, 8), "VORLANE1");
  std::uint64_t len = 0;
  std::memcpy(&len, bytes.data() + 8, 8);
  auto m = read_project_manifest(std::string_view(bytes).substr(16, len));
  ASSERT_TRUE(m) << m.error().display();
  EXPECT_EQ(m->name, "My song");
  EXPECT_EQ(m->version, 1u);
  ASSERT_EQ(m->assets.size(), 2u);
  EXPECT_EQ(m->assets[0].name, "drums");
  EXPECT_EQ(m->assets[0].byte_len, 2u * 3000 * 4);
  EXPECT_EQ(m->assets[1].byte_len, 1u * 1500 * 4);
  EXPECT_EQ(bytes.size(), 16 + len + 2 * 3000 * 4 + 1500 * 4);
  EXPECT_EQ(std::string_view(bytes).substr(16, len).find('\n'), std::string::npos);

  const std::size_t before = count_sf32();
  auto loaded = load_project_file(path);
  ASSERT_TRUE(loaded) << loaded.error().display();
  EXPECT_EQ(count_sf32(), before + 2);
  Timeline& got = *loaded;
  EXPECT_EQ(got.name, "My song");
  EXPECT_EQ(got.sample_rate, 44100u);
  EXPECT_EQ(got.master_gain_db, tl.master_gain_db);
  EXPECT_EQ(got.master_fx, tl.master_fx);
  EXPECT_EQ(got.loop_enabled, true);
  EXPECT_EQ(got.loop_range, tl.loop_range);
  EXPECT_FALSE(got.auto_crossfade);
  EXPECT_FALSE(got.snap_zero_crossing);
  ASSERT_TRUE(got.noise_profile);
  EXPECT_EQ(*got.noise_profile, *tl.noise_profile);
  EXPECT_EQ(got.markers, tl.markers);
  EXPECT_EQ(got.file_path, path);
  EXPECT_EQ(got.revision, 1u);
  EXPECT_FALSE(got.modified);
  EXPECT_EQ(got.selection.kind, SelectionKind::None);
  EXPECT_TRUE(got.undo_stack.empty());
  ASSERT_EQ(got.tracks.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    Track want = tl.tracks[i];
    Track have = got.tracks[i];
    ASSERT_EQ(want.clips.size(), have.clips.size());
    for (std::size_t c = 0; c < want.clips.size(); ++c) {
      const AssetHandle& wa = want.clips[c].asset;
      const AssetHandle& ha = have.clips[c].asset;
      EXPECT_NE(wa->id(), ha->id());  // fresh ids for unpacked assets
      EXPECT_EQ(ha->name(), wa->name());
      EXPECT_EQ(ha->sample_rate(), wa->sample_rate());
      EXPECT_EQ(ha->channels(), wa->channels());
      EXPECT_EQ(ha->source_path(), path);
      ASSERT_EQ(ha->samples().size(), wa->samples().size());
      EXPECT_EQ(std::memcmp(ha->samples().data(), wa->samples().data(), wa->samples().size() * 4),
                0);
      want.clips[c].asset = nullptr;
      have.clips[c].asset = nullptr;
    }
    EXPECT_EQ(have, want);
  }
  // Two clips of one asset share it again.
  EXPECT_EQ(got.tracks[0].clips[0].asset, got.tracks[0].clips[1].asset);
}

TEST(ProjectFile, NonFiniteSettingsSaveAndReopenAsDefaults) {
  Timeline tl = new_project(48000);
  tl.master_gain_db = std::numeric_limits<float>::quiet_NaN();
  tl.master_fx.compressor.ratio = std::numeric_limits<float>::infinity();
  Track t;
  t.id = 1;
  t.gain_db = -std::numeric_limits<float>::infinity();
  t.height = std::numeric_limits<float>::quiet_NaN();
  t.fx.reverb.mix = std::numeric_limits<float>::quiet_NaN();
  t.volume_automation = {{5, std::numeric_limits<float>::infinity()}};
  tl.tracks.push_back(t);
  const fs::path path = test::temp_dir() / "nan.vorlane";
  ASSERT_TRUE(save_project(tl, path));
  auto got = load_project_file(path);
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_EQ(got->master_gain_db, 0.0f);
  EXPECT_EQ(got->master_fx.compressor.ratio, 4.0f);
  EXPECT_EQ(got->tracks[0].gain_db, 0.0f);
  EXPECT_EQ(got->tracks[0].height, 136.0f);
  EXPECT_EQ(got->tracks[0].fx.reverb.mix, 0.22f);
  EXPECT_EQ(got->tracks[0].volume_automation[0].gain_db, 0.0f);
}

TEST(ProjectFile, HeaderAndContainerFaults) {
  const std::string empty_ok = manifest_json("", "");
  const std::string one_asset =
      manifest_json(R"({"id":1,"name":"a","sample_rate":8000,"channels":2,)"
                    R"("total_frames":4,"byte_len":32})",
                    "");
  const std::pair<std::string, std::string> cases[] = {
      {"VORLA", "Audio decode error: File không đúng định dạng Vorlane (.vorlane)"},
      {"", "Audio decode error: File không đúng định dạng Vorlane (.vorlane)"},
      {"VORLANE2" + u64_le(1) + "{",
       "Audio decode error: Header không hợp lệ — không phải file dự án Vorlane"},
      {"VORLANE1abcd", "I/O error: failed to fill whole buffer"},
      {"VORLANE1" + u64_le(0),
       "Audio decode error: Kích thước manifest dự án không hợp lệ (0 bytes)"},
      {"VORLANE1" + u64_le(67108865),
       "Audio decode error: Kích thước manifest dự án không hợp lệ (67108865 bytes)"},
      {"VORLANE1" + u64_le(18446744073709551615u),
       "Audio decode error: Kích thước manifest dự án không hợp lệ (18446744073709551615 bytes)"},
      // The largest length passes the size check; the file is then too short.
      {"VORLANE1" + u64_le(67108864) + "{}", "I/O error: failed to fill whole buffer"},
      {container("{}"),
       "Audio decode error: Lỗi đọc metadata dự án: missing field `version` at line 1 column 2"},
      {container(empty_ok + "x"),
       "Audio decode error: Lỗi đọc metadata dự án: trailing characters at line 1 column " +
           std::to_string(empty_ok.size() + 1)},
      {container(manifest_json("", "", R"("version":2)")),
       "Audio decode error: Phiên bản file .vorlane v2 chưa được hỗ trợ"},
      {container(manifest_json(R"({"id":1,"name":"bad","sample_rate":8000,"channels":2,)"
                               R"("total_frames":4,"byte_len":31})",
                               "")),
       "Audio decode error: Asset 'bad' có byte_len không khớp (31 != 32)"},
      {container(one_asset, std::string(31, '\0')), "I/O error: failed to fill whole buffer"},
      {container(manifest_json("", track_json("100", R"([{"id":9,"name":"lost","asset_id":3,)"
                                                     R"("timeline_start":0,"source_offset":0,)"
                                                     R"("length":1,"gain_db":0,)"
                                                     R"("fade_in_frames":0,"fade_out_frames":0,)"
                                                     R"("muted":false}])"))),
       "Audio decode error: Thiếu dữ liệu media asset #3 cho clip 'lost'"},
  };
  const fs::path path = test::temp_dir() / "bad.vorlane";
  for (const auto& [bytes, message] : cases) {
    write_file(path, bytes);
    EXPECT_EQ(load_error(path), message) << bytes.substr(0, 40);
    EXPECT_EQ(count_sf32(), 0u) << bytes.substr(0, 40);
  }
  EXPECT_EQ(load_error(test::temp_dir() / "missing.vorlane").rfind("I/O error: ", 0), 0u);

  // Trailing bytes after the last payload are ignored.
  write_file(path, container(one_asset, std::string(32, '\0') + "tail"));
  EXPECT_EQ(load_error(path), "ok");
  EXPECT_EQ(count_sf32(), 0u);  // no clip uses the asset: released at once
}

TEST(ProjectFile, TruncatedPayloadOfALaterAssetLeavesNoCacheFile) {
  const Timeline tl = sample_project();
  const fs::path path = test::temp_dir() / "cut.vorlane";
  ASSERT_TRUE(save_project(tl, path));
  const std::string whole = read_file(path);
  const std::size_t base = count_sf32();
  for (const std::size_t cut : {whole.size() - 1, whole.size() - 1500 * 4 - 3}) {
    write_file(path, whole.substr(0, cut));
    EXPECT_EQ(load_error(path), "I/O error: failed to fill whole buffer");
    EXPECT_EQ(count_sf32(), base);
  }
}

TEST(ProjectFile, AssetSizesThatOverflowAreRefusedBeforeAnythingIsMade) {
  // channels x frames x 4 computed with wrap-around, as a crafted file states
  // its byte_len so that the wrapped product matches it.
  const auto wrapped = [](std::uint64_t channels, std::uint64_t frames) {
    return channels * frames * 4;
  };
  constexpr std::uint64_t k2p61 = std::uint64_t{1} << 61;
  constexpr std::uint64_t k2p62 = std::uint64_t{1} << 62;
  // The fewest frames of 65,535 channels whose bytes pass 2^64.
  constexpr std::uint64_t kWideFrames = UINT64_MAX / (65535u * 4u) + 1;
  struct Case {
    const char* what;
    std::uint64_t channels;
    std::uint64_t frames;
    std::uint64_t byte_len;
    std::string error;
  };
  const std::string overflow = "Invalid edit operation: Audio size overflow";
  const Case cases[] = {
      {"wraps to 0", 2, k2p61, wrapped(2, k2p61), overflow},
      {"wraps to 1000", 1, k2p62 + 250, wrapped(1, k2p62 + 250), overflow},
      {"4 channels", 4, k2p62 + 64, wrapped(4, k2p62 + 64), overflow},
      {"65,535 channels", 65535, kWideFrames, wrapped(65535, kWideFrames), overflow},
      {"0 channels count as 1", 0, k2p62, 0, overflow},
      // Overflow is named even when byte_len does not match the wrapped size.
      {"overflow with another byte_len", 2, k2p61, 8, overflow},
      // The largest size that fits: no overflow, but far more than the file.
      {"largest size, short file", 1, k2p62 - 1, wrapped(1, k2p62 - 1),
       "I/O error: failed to fill whole buffer"},
  };
  const fs::path path = test::temp_dir() / "wrap.vorlane";
  for (const Case& c : cases) {
    const std::string asset = R"({"id":1,"name":"w","sample_rate":48000,"channels":)" +
                              std::to_string(c.channels) + R"(,"total_frames":)" +
                              std::to_string(c.frames) + R"(,"byte_len":)" +
                              std::to_string(c.byte_len) + "}";
    const std::string clip = R"([{"id":9,"name":"c","asset_id":1,"timeline_start":0,)"
                             R"("source_offset":0,"length":1,"gain_db":0,)"
                             R"("fade_in_frames":0,"fade_out_frames":0,"muted":false}])";
    // The stated payload is really there, except for the size no file holds.
    const std::size_t payload = c.byte_len < 300000 ? c.byte_len : 8;
    write_file(path,
               container(manifest_json(asset, track_json("100", clip)), std::string(payload, 'x')));
    EXPECT_EQ(load_error(path), c.error) << c.what;
    EXPECT_EQ(count_sf32(), 0u) << c.what;
  }
}

TEST(ProjectFile, LoadRulesOfTheManifest) {
  const fs::path path = test::temp_dir() / "rules.vorlane";
  auto load = [&](const std::string& manifest, std::string_view payload = {}) {
    write_file(path, container(manifest, payload));
    return load_project_file(path);
  };
  // Defaults of a minimal manifest; sample rate floor; height clamps.
  auto minimal = load(
      manifest_json("", track_json("20") + "," + track_json("1000"), R"("version":1)", "4000"));
  ASSERT_TRUE(minimal) << minimal.error().display();
  EXPECT_EQ(minimal->name, "P");
  EXPECT_EQ(minimal->sample_rate, 8000u);
  EXPECT_EQ(minimal->master_fx, MasterBusConfig{});
  EXPECT_FALSE(minimal->loop_enabled);
  EXPECT_FALSE(minimal->loop_range);
  EXPECT_TRUE(minimal->auto_crossfade);
  EXPECT_TRUE(minimal->snap_zero_crossing);
  EXPECT_FALSE(minimal->noise_profile);
  EXPECT_TRUE(minimal->markers.empty());
  EXPECT_EQ(minimal->tracks[0].height, 68.0f);
  EXPECT_EQ(minimal->tracks[1].height, 360.0f);
  EXPECT_EQ(minimal->tracks[0].view_mode, TrackViewMode::Split);
  EXPECT_TRUE(minimal->tracks[0].volume_automation.empty());
  EXPECT_FALSE(minimal->tracks[0].show_automation);
  EXPECT_EQ(load(manifest_json("", "", R"("version":1)", "0"))->sample_rate, 8000u);

  // Clips, markers and points sort stably; ids raise the id counter; a
  // repeated asset id keeps the later asset; channels 0 loads as mono.
  const std::string assets =
      R"({"id":4,"name":"first","sample_rate":8000,"channels":1,"total_frames":1,"byte_len":4},)"
      R"({"id":4,"name":"second","sample_rate":8000,"channels":0,"total_frames":2,"byte_len":8})";
  auto clip = [](int id, int start) {
    return "{\"id\":" + std::to_string(id) + R"(,"name":"c","asset_id":4,"timeline_start":)" +
           std::to_string(start) +
           R"(,"source_offset":0,"length":9,"gain_db":0,"fade_in_frames":0,)"
           R"("fade_out_frames":0,"muted":false})";
  };
  std::string head = R"("version":1,"markers":[{"id":41,"frame":9,"name":"x","color_idx":0},)"
                     R"({"id":3,"frame":2,"name":"y","color_idx":1},)"
                     R"({"id":2,"frame":9,"name":"z","color_idx":2}])";
  std::string tracks =
      track_json("100", "[" + clip(8, 50) + "," + clip(6, 10) + "," + clip(7, 50) + "]");
  tracks.insert(tracks.size() - 1,
                R"(,"volume_automation":[{"frame":5,"gain_db":1},{"frame":1,"gain_db":2},)"
                R"({"frame":5,"gain_db":3}],"extra":{"k":[1,{"n":null}]})");
  const std::size_t base = count_sf32();
  auto sorted =
      load(manifest_json(assets, tracks, head), std::string(4, '\0') + std::string(8, '\x01'));
  ASSERT_TRUE(sorted) << sorted.error().display();
  EXPECT_EQ(count_sf32(), base + 1);  // the replaced asset is gone
  const auto& clips = sorted->tracks[0].clips;
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips[0].id, 6u);
  EXPECT_EQ(clips[1].id, 8u);
  EXPECT_EQ(clips[2].id, 7u);
  EXPECT_EQ(clips[0].asset->name(), "second");
  EXPECT_EQ(clips[0].asset->channels(), 1);
  EXPECT_EQ(clips[0].asset->total_frames(), 2u);
  const auto& pts = sorted->tracks[0].volume_automation;
  EXPECT_EQ(pts[0].gain_db, 2.0f);
  EXPECT_EQ(pts[1].gain_db, 1.0f);
  EXPECT_EQ(pts[2].gain_db, 3.0f);
  EXPECT_EQ(sorted->markers[0].name, "y");
  EXPECT_EQ(sorted->markers[1].name, "x");
  EXPECT_EQ(sorted->markers[2].name, "z");
  EXPECT_GE(next_id(), 42u);
}

TEST(ProjectFile, UnusableNoiseProfileIsDropped) {
  const fs::path path = test::temp_dir() / "np.vorlane";
  auto profile = [](std::uint64_t fft, std::size_t bins) {
    std::string s = R"("version":1,"noise_profile":{"fft_size":)" + std::to_string(fft) +
                    R"(,"sample_rate":48000,"bin_floor":[)";
    for (std::size_t i = 0; i < bins; ++i) {
      s += i ? ",0.5" : "0.5";
    }
    return s + "]}";
  };
  const std::tuple<std::uint64_t, std::size_t, bool> cases[] = {
      {2048, 1025, true}, {256, 129, true}, {2048, 1024, false}, {2048, 0, false},
      {1000, 501, false}, {128, 65, false}, {0, 1, false},       {131072, 65537, false},
  };
  for (const auto& [fft, bins, kept] : cases) {
    write_file(path, container(manifest_json("", "", profile(fft, bins))));
    auto tl = load_project_file(path);
    ASSERT_TRUE(tl) << tl.error().display();
    EXPECT_EQ(tl->noise_profile != nullptr, kept) << fft << " " << bins;
  }
}

TEST(ProjectFile, ManifestRecordMessages) {
  auto msg = [](const std::string& manifest) {
    auto r = read_project_manifest(manifest);
    return r ? std::string("ok") : r.error().message;
  };
  auto with_track = [](std::string_view field, std::string_view value) {
    std::string t = track_json("100");
    const std::size_t at = t.find("\"" + std::string(field) + "\":");
    const std::size_t start = t.find(':', at) + 1;
    std::size_t end = start;
    int depth = 0;
    while (depth > 0 || (t[end] != ',' && t[end] != '}')) {
      depth += (t[end] == '[' || t[end] == '{') - (t[end] == ']' || t[end] == '}');
      ++end;
    }
    t.replace(start, end - start, value);
    return manifest_json("", t);
  };
  const std::pair<std::string, std::string> cases[] = {
      {with_track("view_mode", R"("waveform")"),
       "unknown variant `waveform`, expected one of `Waveform`, `Spectrogram`, `Split`"},
      {with_track("view_mode", R"({"Spectrogram":null})"), "ok"},
      {with_track("color", "[1,2,3,4]"), "trailing characters"},
      {with_track("color", "[1,2,300]"), "invalid value: integer `300`, expected u8"},
      {manifest_json("", "", R"("version":1,"loop_range":[1])"),
       "invalid length 1, expected a tuple of size 2"},
      {manifest_json("", "", R"("version":1,"loop_range":null)"), "ok"},
      {manifest_json("", track_json("100", R"([{"id":1,"name":"c","asset_id":1,)"
                                           R"("timeline_start":0,"source_offset":0,"length":1,)"
                                           R"("gain_db":0,"fade_out_frames":0,"muted":false}])")),
       "missing field `fade_in_frames`"},
      {R"([1,"n",44100,0])", "invalid length 11, expected struct ProjectManifest with 13 elements"},
      {"{}", "missing field `version`"},
      {"[]", "invalid length 0, expected struct ProjectManifest with 13 elements"},
      {manifest_json(R"({"id":1})", ""), "missing field `name`"},
      {manifest_json(R"([1,"a",8000,70000,1,4])", ""),
       "invalid value: integer `70000`, expected u16"},
      {manifest_json("", "",
                     R"("version":1,"markers":[{"id":1,"frame":1,"name":"m","color_idx":256}])"),
       "invalid value: integer `256`, expected u8"},
      {manifest_json("", "", R"("version":1,"noise_profile":{"fft_size":-1})"),
       "invalid value: integer `-1`, expected usize"},
      {manifest_json("", "", R"("version":1,"version":1)"), "duplicate field `version`"},
      {manifest_json("", "", R"("version":1,"future":{"a":[1,{"b":2}]})"), "ok"},
  };
  for (const auto& [input, message] : cases) {
    EXPECT_EQ(msg(input), message) << input;
  }
  // A manifest in array form reads like the object form.
  auto arr = read_project_manifest(R"([1,"n",44100,0,{},true,[1,2],false,false,null,[],[],[]])");
  ASSERT_TRUE(arr) << arr.error().display();
  EXPECT_EQ(arr->loop_range, LoopRange(1, 2));
  EXPECT_FALSE(arr->auto_crossfade);
}

TEST(ProjectFile, TempPathAndManifestName) {
  EXPECT_EQ(project_temp_path("/d/song.vorlane"), fs::path("/d/song.vorlane.tmp"));
  EXPECT_EQ(project_temp_path("/d/song"), fs::path("/d/song.vorlane.tmp"));
  EXPECT_EQ(project_temp_path("/d/a.b.vorlane"), fs::path("/d/a.b.vorlane.tmp"));

  Timeline tl = new_project(48000);
  tl.name = "Fallback";
  const fs::path dir = test::temp_dir();
  for (const auto& [file, want] :
       {std::pair{"x.vorlane", "x"}, std::pair{"song", "song"}, std::pair{".vorlane", ".vorlane"},
        std::pair{"\xFF\xFE.vorlane", "Fallback"}}) {
    ASSERT_TRUE(save_project(tl, dir / file));
    auto got = load_project_file(dir / file);
    ASSERT_TRUE(got) << got.error().display();
    EXPECT_EQ(got->name, want) << file;
  }
  // Renamed on disk, it keeps its stored name.
  fs::rename(dir / "x.vorlane", dir / "y.vorlane");
  EXPECT_EQ(load_project_file(dir / "y.vorlane")->name, "x");
}

TEST(ProjectFile, FailedSaveLeavesTheTargetAndNoTemporaryFile) {
  const fs::path dir = test::temp_dir();
  Timeline tl = sample_project();
  // The target is a folder holding a file: the rename fails.
  const fs::path target = dir / "song.vorlane";
  fs::create_directories(target / "inner");
  auto r = save_project(tl, target);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), CoreError::Kind::Io);
  EXPECT_TRUE(fs::is_directory(target / "inner"));
  EXPECT_FALSE(fs::exists(project_temp_path(target)));

  // A parent that is a file cannot be created.
  write_file(dir / "plain", "x");
  auto p = save_project(tl, dir / "plain" / "a.vorlane");
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().kind(), CoreError::Kind::Io);
}

TEST(ProjectFile, ASavedOverProjectKeepsItsModeANewOneTakesTheUmask) {
  // A project at 0600 became 0644 when saved under umask 022, readable by
  // everyone; one at 0640 became 0600 under 077.
  struct Case {
    mode_t umask;
    mode_t existing;  // 0: no project there yet
    mode_t mode;
  };
  const Case cases[] = {{022, 0600, 0600}, {077, 0640, 0640}, {022, 0, 0644}, {077, 0, 0600}};
  const Timeline tl = new_project(48000);
  const fs::path target = test::temp_dir() / "private.vorlane";
  for (const Case& c : cases) {
    fs::remove(target);
    if (c.existing != 0) {
      ASSERT_TRUE(save_project(tl, target));
      ASSERT_EQ(::chmod(target.c_str(), c.existing), 0);
    }
    {
      const test::ScopedUmask mask(c.umask);
      ASSERT_TRUE(save_project(tl, target));
    }
    EXPECT_EQ(test::file_mode(target), c.mode)
        << std::oct << "umask " << c.umask << " existing " << c.existing;
  }
}

// Saves `tl` at a target through the calls a check of replacing files
// hands in. A save that held another file than the one its rename
// replaced (one with a name left once the save is done: whatever a path
// led to by then) fails.
test::ReplaceThrough save_through(const Timeline& tl) {
  struct HoldCheckingOps : SaveFileOps {
    bool held_another = false;
    void release(int held) override {
      struct stat st {};
      held_another |= held >= 0 && ::fstat(held, &st) == 0 && st.st_nlink != 0;
      SaveFileOps::release(held);
    }
  };
  return [&tl](const fs::path& target, const core::NewFileCalls& calls) -> core::CoreResult<void> {
    HoldCheckingOps ops;
    ops.new_file_calls = calls;
    auto saved = save_project(tl, target, ops);
    if (saved && ops.held_another) {
      return std::unexpected(core::CoreError::io("the save held a file its rename left in place"));
    }
    return saved;
  };
}

TEST(ProjectFile, TheSavedProjectNeverGrantsAnyoneMoreThanTheOneItReplaces) {
  // The temporary file was made with 0666 less the umask and given the
  // project's mode only after: another user who watched the folder opened it
  // in between and read a 0600 project whole once it was written. A 0640
  // project of another group became one of the user's group. A project
  // shared through an access list lost it, and its group got the list's
  // mask; a group or owner the user could not keep passed its bits, and
  // set-ID bits, to the user's; saved as root, the user's own project
  // became root's.
  const Timeline tl = sample_project();
  test::check_replacements(test::temp_dir() / "replaced",
                           [&tl](const fs::path& target, const core::NewFileCalls& calls) {
                             auto saved = save_through(tl)(target, calls);
                             if (saved) {
                               EXPECT_TRUE(load_project_file(target)) << target;
                             }
                             return saved;
                           });
}

TEST(ProjectFile, NoOneTheOldProjectKnewGainsWhereItsOwnerOrGroupChanges) {
  // Saved over another user's project whose group the user is not in, the
  // project took the user's group, and the old group's members read what
  // their group had been refused.
  const Timeline tl = sample_project();
  test::check_owner_and_group_changes(test::temp_dir() / "owner-changes", "song.vorlane",
                                      save_through(tl));
}

TEST(ProjectFile, ASaveOverALinkWritesTheProjectItLeadsTo) {
  // The link was replaced by a plain file of the user's, and the project it
  // led to kept the old version: a project shared into the folder through a
  // link was no longer shared, and took the user's umask (0666 under 000)
  // instead of the linked file's permissions.
  const fs::path dir = test::temp_dir() / "linked";
  const fs::path real = dir / "band" / "song.vorlane";
  fs::create_directories(real.parent_path());
  fs::create_directories(dir / "mine");
  const Timeline first = new_project(48000);
  ASSERT_TRUE(save_project(first, real));
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  const fs::path link = dir / "mine" / "mix.vorlane";
  fs::create_symlink("../band/song.vorlane", link);

  const Timeline second = sample_project();
  {
    const test::ScopedUmask mask(000);
    ASSERT_TRUE(save_project(second, link));
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::file_mode(real), 0640u);
  auto got = load_project_file(real);
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_EQ(got->tracks.size(), second.tracks.size());
  // Named as the user chose it, as a save to the link's own name would be.
  EXPECT_EQ(got->name, "mix");
  EXPECT_EQ(test::count_files(dir / "band", ".tmp"), 0u);
  EXPECT_EQ(test::count_files(dir / "mine", ".tmp"), 0u);
}

TEST(ProjectFile, ASaveWritesThroughNoLinkAnotherUserPlanted) {
  // In a folder anyone may write, another user's link named like the
  // user's project sent the save into the user's private file, which then
  // held the project; the link stayed.
  const Timeline tl = sample_project();
  test::check_planted_links(test::temp_dir() / "planted", "song.vorlane",
                            [&tl](const fs::path& target) { return save_project(tl, target); });
}

TEST(ProjectFile, ASaveGoesWhereTheNameLedWhenItWasLookedAt) {
  // The save looked at the name, then followed it again: another user who
  // exchanged it with their link in between had the project written over a
  // private file of the user's.
  const Timeline tl = sample_project();
  test::check_swapped_names(test::temp_dir() / "swapped", "song.vorlane", save_through(tl));
}

TEST(ProjectFile, ASaveToANameAStickyFolderKeepsForAnotherUserNamesIt) {
  // Another user's link or file at the name, in a folder like /tmp, failed
  // the save with "Operation not permitted" alone, which gave no reason.
  // Their file at the save's temporary name was blamed on the folder ("took
  // no new file"), which takes new files.
  const Timeline tl = sample_project();
  const auto save = [&tl](const fs::path& target) { return save_project(tl, target); };
  test::check_refused_in_sticky_folder(test::temp_dir() / "sticky", "song.vorlane", save);
  test::check_refused_in_sticky_folder(test::temp_dir() / "sticky-temp", "song.vorlane", save,
                                       "song.vorlane.tmp");
}

TEST(ProjectFile, AFolderSwappedAfterTheLookMovesNothing) {
  // The save looked at the name, then went back to its folder by path to
  // make, rename and hold its files: another user who may rename a folder
  // on the way swapped it for their link to the user's home, and the
  // project replaced the user's private file there, left with the mode of
  // the file looked at; swapped just before the rename, the save failed and
  // left its temporary file in the other user's folder.
  const Timeline tl = sample_project();
  test::check_swapped_folders(test::temp_dir() / "swapped-folders", "song.vorlane",
                              save_through(tl));
}

TEST(ProjectFile, AnotherUsersLinkOnTheWayIsNotFollowed) {
  // The folder owner's link in a folder anyone may write, on the way to the
  // project, led the save over the user's private file of that name in
  // their home.
  const Timeline tl = sample_project();
  test::check_links_on_the_way(test::temp_dir() / "links-on-the-way", "song.vorlane",
                               [&tl](const fs::path& target) { return save_project(tl, target); });
}

TEST(ProjectFile, ASaveWorksWithoutProcAndGrantsNoOneMore) {
  // Where /proc is not mounted every save failed with "No such file or
  // directory", naming nothing; and the replaced file's access list, read
  // through /proc, read as none, so a project shared with a named user came
  // out granting its group what the list's mask gave that user.
  const Timeline tl = sample_project();
  test::check_without_proc(test::temp_dir() / "no-proc", "song.vorlane", save_through(tl));
}

TEST(ProjectFile, ASaveOutOfDescriptorsNeverReplacesTheLinkItGoesThrough) {
  // Out of descriptors part way along the user's own link, the link was
  // replaced by the project and the file it led to kept the old one, and
  // the save reported success.
  const Timeline tl = sample_project();
  test::check_descriptor_limits(test::temp_dir() / "descriptors", "song.vorlane", save_through(tl));
}

TEST(ProjectFile, ARefusedLookOnTheWayKeepsTheUsersLink) {
  // Past a folder the user may not search, their own link was replaced by
  // the project and the save reported success.
  const Timeline tl = sample_project();
  test::check_refused_looks(test::temp_dir() / "refused-looks", "song.vorlane",
                            [&tl](const fs::path& target) { return save_project(tl, target); });
}

TEST(ProjectFile, AFolderTheSaveCannotMakeOrLookIntoIsNamed) {
  // "Save error: I/O error: Not a directory" named no folder.
  const fs::path dir = test::temp_dir() / "unmade";
  fs::create_directories(dir);
  std::ofstream(dir / "notes.txt") << "a file";
  auto saved = save_project(sample_project(), dir / "notes.txt" / "band" / "song.vorlane");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().display(),
            fmt::format("I/O error: could not make the folder {}: Not a directory (os error 20)",
                        (dir / "notes.txt" / "band").string()));
  EXPECT_EQ(read_file(dir / "notes.txt"), "a file");
}

TEST(ProjectFile, ASaveRefusedByTheFolderOfALinkedFileNamesThatFolder) {
  // Through the user's own link to their own writable project, in a folder
  // that takes no new file: "Save error: I/O error: Permission denied (os
  // error 13)" gave no reason, as the project itself may be written.
  const fs::path dir = test::temp_dir() / "refused";
  const fs::path real = dir / "band" / "song.vorlane";
  fs::create_directories(real.parent_path());
  fs::create_directories(dir / "mine");
  ASSERT_TRUE(save_project(new_project(48000), real));
  const fs::path link = dir / "mine" / "mix.vorlane";
  fs::create_symlink(real, link);
  const std::string before = read_file(real);
  SaveFileOps ops;
  ops.new_file_calls.open = [](int, const char*, int, mode_t) {
    errno = EACCES;
    return -1;
  };
  auto saved = save_project(sample_project(), link, ops);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().display(),
            fmt::format("I/O error: the folder {} took no new file: Permission denied (os error "
                        "13)",
                        fs::canonical(dir / "band").string()));
  EXPECT_EQ(read_file(real), before);
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST(ProjectFile, ConcurrentSavesToOneTargetLeaveOneWholeProject) {
  Timeline a = sample_project();
  a.tracks.resize(1);
  Timeline b = new_project(48000);
  b.tracks.emplace_back();
  b.tracks[0].id = 99;
  b.tracks[0].name = "B";
  b.tracks[0].clips.push_back(
      {.name = "big", .asset = make_asset("big", 2, 200000, 1.0f), .id = 100, .length = 10});
  const fs::path target = test::temp_dir() / "shared.vorlane";
  for (int round = 0; round < 4; ++round) {
    CoreResult<void> ra, rb;
    std::thread ta([&] { ra = save_project(a, target); });
    std::thread tb([&] { rb = save_project(b, target); });
    ta.join();
    tb.join();
    ASSERT_TRUE(ra) << ra.error().display();
    ASSERT_TRUE(rb) << rb.error().display();
    auto got = load_project_file(target);
    ASSERT_TRUE(got) << got.error().display();
    ASSERT_EQ(got->tracks.size(), 1u);
    const Timeline& want = got->tracks[0].id == 99 ? b : a;
    const auto& gs = got->tracks[0].clips[0].asset->samples();
    const auto& ws = want.tracks[0].clips[0].asset->samples();
    ASSERT_EQ(gs.size(), ws.size());
    EXPECT_EQ(std::memcmp(gs.data(), ws.data(), ws.size() * 4), 0);
    EXPECT_FALSE(fs::exists(project_temp_path(target)));
  }
}

TEST(ProjectFile, TemporaryFileIsNeverWrittenThroughALink) {
  const fs::path dir = test::temp_dir() / "planted";
  fs::create_directories(dir);
  const Timeline tl = sample_project();
  const fs::path target = dir / "song.vorlane";
  const fs::path tmp = project_temp_path(target);
  const fs::path victim = dir / "victim.txt";
  write_file(victim, "precious");

  // A link planted at the temporary name: the save fails with a clear error,
  // the file it points to is untouched and no target appears.
  fs::create_symlink(victim, tmp);
  auto r = save_project(tl, target);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), CoreError::Kind::Io);
  EXPECT_NE(r.error().display().find("not a regular file"), std::string::npos)
      << r.error().display();
  EXPECT_EQ(read_file(victim), "precious");
  EXPECT_TRUE(fs::is_symlink(tmp));
  EXPECT_FALSE(fs::exists(target));

  // A folder there is refused the same way; a stale regular file (a save cut
  // short earlier) is replaced and the save succeeds, leaving no link.
  fs::remove(tmp);
  fs::create_directory(tmp);
  EXPECT_FALSE(save_project(tl, target));
  fs::remove(tmp);
  write_file(tmp, "stale");
  ASSERT_TRUE(save_project(tl, target));
  EXPECT_FALSE(fs::exists(tmp));
  EXPECT_FALSE(fs::is_symlink(target));
  auto loaded = load_project_file(target);
  ASSERT_TRUE(loaded) << loaded.error().display();
  EXPECT_EQ(loaded->tracks.size(), 2u);
}

TEST(ProjectFile, SampleRatesAboveTheMaximumAreRefused) {
  const fs::path dir = test::temp_dir();
  const std::string asset_head = R"({"id":1,"name":"A","sample_rate":)";
  const std::string asset_tail = R"(,"channels":1,"total_frames":1,"byte_len":4})";
  const std::string one_sample(4, '\0');
  struct Case {
    std::string project_rate;
    std::string asset_rate;  // empty: no asset
    std::string error;       // empty: loads
  };
  const Case cases[] = {
      {"768000", "768000", ""},
      {"768001", "",
       "Audio decode error: The project has sample rate 768001 Hz; at most 768000 Hz is supported"},
      {"100000000", "",
       "Audio decode error: The project has sample rate 100000000 Hz; at most 768000 Hz is "
       "supported"},
      {"4294967295", "",
       "Audio decode error: The project has sample rate 4294967295 Hz; at most 768000 Hz is "
       "supported"},
      {"48000", "768001",
       "Audio decode error: Asset 'A' has sample rate 768001 Hz; at most 768000 Hz is supported"},
      {"48000", "4294967295",
       "Audio decode error: Asset 'A' has sample rate 4294967295 Hz; at most 768000 Hz is "
       "supported"},
  };
  for (const Case& c : cases) {
    const std::string assets = c.asset_rate.empty() ? "" : asset_head + c.asset_rate + asset_tail;
    const fs::path p = dir / "rate.vorlane";
    write_file(p, container(manifest_json(assets, "", R"("version":1)", c.project_rate),
                            c.asset_rate.empty() ? "" : one_sample));
    const std::size_t before = count_sf32();
    EXPECT_EQ(load_error(p), c.error.empty() ? "ok" : c.error)
        << c.project_rate << " " << c.asset_rate;
    EXPECT_EQ(count_sf32(), before);
  }
}

// A project of one track playing one stereo asset through every dB setting of
// the track and the master, with one of those settings given as `value`.
std::string hostile_manifest(std::string_view key, std::string_view value) {
  auto v = [&](std::string_view k, std::string_view normal) {
    return std::string(k == key ? value : normal);
  };
  const std::string fx =
      R"({"noise_reduction":[false,)" + v("nr", "12") + R"(,2,2],"gate":[true,)" +
      v("gate_th", "-42") + "," + v("gate_range", "-36") + R"(,4,90,160],"eq":[true,20,120,)" +
      v("eq", "0") + R"(,1000,0,1,8000,0,20000],"deesser":[true,6500,)" + v("ds_th", "-24") + "," +
      v("ds_max", "9") + R"(],"compressor":[true,)" + v("comp_th", "-18") + ",4,10,120," +
      v("knee", "6") + "," + v("makeup", "0") + "]}";
  const std::string master =
      R"({"eq":[true,20,120,)" + v("m_eq", "0") + R"(,1000,0,1,8000,0,20000],"compressor":[true,)" +
      v("m_comp_th", "-18") + ",4,10,120," + v("m_knee", "6") + "," + v("m_makeup", "0") +
      R"(],"limiter":[true,)" + v("drive", "0") + "," + v("ceiling", "-1") + ",80,true]}";
  return R"({"version":1,"name":"P","sample_rate":48000,"master_gain_db":)" + v("master", "0") +
         R"(,"master_fx":)" + master +
         R"(,"assets":[{"id":1,"name":"a","sample_rate":48000,"channels":2,"total_frames":4096,"byte_len":32768}],)"
         R"("tracks":[{"id":5,"name":"T","color":[1,2,3],"gain_db":)" +
         v("track", "0") +
         R"(,"pan":0,"muted":false,"solo":false,"armed":false,"height":100,"view_mode":"Waveform","fx":)" +
         fx + R"(,"volume_automation":[{"frame":0,"gain_db":)" + v("envelope", "0") +
         R"(}],"clips":[{"id":6,"name":"c","asset_id":1,"timeline_start":0,"source_offset":0,)"
         R"("length":4096,"gain_db":)" +
         v("clip", "0") + R"(,"fade_in_frames":0,"fade_out_frames":0,"muted":false}]}]})";
}

TEST(ProjectFile, DbSettingsAreHeldToTheirControlsSoRendersStayFinite) {
  struct Case {
    std::string key;
    std::function<float(const Timeline&)> get;
    float low;
    float high;
  };
  auto track_fx = [](const Timeline& t) -> const dsp::TrackFxConfig& { return t.tracks[0].fx; };
  const Case cases[] = {
      {"track", [](const Timeline& t) { return t.tracks[0].gain_db; }, -36, 12},
      {"clip", [](const Timeline& t) { return t.tracks[0].clips[0].gain_db; }, -120, 24},
      {"master", [](const Timeline& t) { return t.master_gain_db; }, -36, 12},
      {"envelope", [](const Timeline& t) { return t.tracks[0].volume_automation[0].gain_db; }, -60,
       12},
      {"eq", [&](const Timeline& t) { return track_fx(t).eq.low_gain_db; }, -18, 18},
      {"makeup", [&](const Timeline& t) { return track_fx(t).compressor.makeup_gain_db; }, -6, 24},
      {"knee", [&](const Timeline& t) { return track_fx(t).compressor.knee_db; }, 0, 12},
      {"comp_th", [&](const Timeline& t) { return track_fx(t).compressor.threshold_db; }, -60, 0},
      {"gate_th", [&](const Timeline& t) { return track_fx(t).gate.threshold_db; }, -70, -10},
      {"gate_range", [&](const Timeline& t) { return track_fx(t).gate.range_db; }, -80, 0},
      {"ds_th", [&](const Timeline& t) { return track_fx(t).deesser.threshold_db; }, -48, -6},
      {"ds_max", [&](const Timeline& t) { return track_fx(t).deesser.max_reduction_db; }, 0, 24},
      {"nr", [&](const Timeline& t) { return track_fx(t).noise_reduction.reduction_db; }, 0, 48},
      {"m_eq", [](const Timeline& t) { return t.master_fx.eq.low_gain_db; }, -12, 12},
      {"m_makeup", [](const Timeline& t) { return t.master_fx.compressor.makeup_gain_db; }, -6, 12},
      {"m_knee", [](const Timeline& t) { return t.master_fx.compressor.knee_db; }, 0, 12},
      {"m_comp_th", [](const Timeline& t) { return t.master_fx.compressor.threshold_db; }, -40, 0},
      {"drive", [](const Timeline& t) { return t.master_fx.limiter.input_drive_db; }, 0, 24},
      {"ceiling", [](const Timeline& t) { return t.master_fx.limiter.ceiling_dbtp; }, -6, -0.1f},
  };
  // Full-scale noise, so every stage has signal to work on.
  std::string payload(32768, '\0');
  std::uint32_t x = 1;
  for (std::size_t i = 0; i < payload.size(); i += 4) {
    x = x * 1664525u + 1013904223u;
    const float v = static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
    std::memcpy(payload.data() + i, &v, 4);
  }
  const fs::path p = test::temp_dir() / "loud.vorlane";
  for (const Case& c : cases) {
    for (const std::string value : {"1e308", "-1e308", "18446744073709551616", "-3e38"}) {
      write_file(p, container(hostile_manifest(c.key, value), payload));
      auto tl = load_project_file(p);
      ASSERT_TRUE(tl) << c.key << " " << value << ": " << tl.error().display();
      const bool high = value[0] != '-';
      EXPECT_EQ(c.get(*tl), high ? c.high : c.low) << c.key << " " << value;
      media::Mixdown mix(*tl, 0, 8192);
      std::vector<float> l(4096), r(4096);
      bool finite = true;
      for (int block = 0; block < 2; ++block) {
        mix.fill(l, r);
        for (std::size_t i = 0; i < l.size(); ++i) {
          finite = finite && std::isfinite(l[i]) && std::isfinite(r[i]);
        }
      }
      EXPECT_TRUE(finite) << c.key << " " << value;
    }
  }
}

// Records the save's file operations by kind, forwarding to the real ones
// unless told to fail one.
struct RecordingOps : SaveFileOps {
  std::vector<std::string> calls;
  std::string fail;  // the kind to fail with EIO, if any
  void note(const std::string& kind) {
    // Writes and kernel copies are both "data"; runs of them count once.
    if (calls.empty() || calls.back() != kind || kind != "data") {
      calls.push_back(kind);
    }
  }
  bool failing(const std::string& kind) {
    note(kind);
    if (fail == kind) {
      errno = EIO;
      return true;
    }
    return false;
  }
  CoreResult<int> create(const core::ReplacementTarget& where, const std::string& name) override {
    note("create");
    return SaveFileOps::create(where, name);
  }
  ssize_t write(int fd, const void* data, std::size_t n) override {
    return failing("data") ? -1 : SaveFileOps::write(fd, data, n);
  }
  ssize_t copy(int from, std::uint64_t offset, int to, std::size_t n) override {
    return failing("data") ? -1 : SaveFileOps::copy(from, offset, to, n);
  }
  int fsync(int fd) override { return failing("fsync") ? -1 : SaveFileOps::fsync(fd); }
  int close(int fd) override {
    note("close");
    return SaveFileOps::close(fd);
  }
  int rename(int dir, const std::string& from, const std::string& to) override {
    return failing("rename") ? -1 : SaveFileOps::rename(dir, from, to);
  }
  int fsync_dir(int dir) override {
    return failing("fsync_dir") ? -1 : SaveFileOps::fsync_dir(dir);
  }
  int hold(int dir, const std::string& name) override {
    note("hold");
    return SaveFileOps::hold(dir, name);
  }
  void release(int held) override {
    note("release");
    SaveFileOps::release(held);
  }
};

TEST(ProjectFile, SaveWritesThenSyncsThenRenamesThenSyncsTheFolder) {
  const Timeline tl = sample_project();
  const fs::path target = test::temp_dir() / "order.vorlane";
  RecordingOps ops;
  ASSERT_TRUE(save_project(tl, target, ops));
  // The replaced file is let go of last: freeing its blocks before the
  // folder is on disk could wipe the old project while the folder there
  // still names it.
  const std::vector<std::string> order{"create", "data",   "fsync",     "close",
                                       "hold",   "rename", "fsync_dir", "release"};
  EXPECT_EQ(ops.calls, order);
  ASSERT_TRUE(load_project_file(target));
  RecordingOps again;
  ASSERT_TRUE(save_project(tl, target, again));
  EXPECT_EQ(again.calls, order);

  // A failed write or fsync stops before the rename: the old file stays.
  const std::string old = read_file(target);
  for (const std::string step : {"data", "fsync"}) {
    RecordingOps failing;
    failing.fail = step;
    auto r = save_project(new_project(48000), target, failing);
    ASSERT_FALSE(r) << step;
    EXPECT_EQ(r.error().kind(), CoreError::Kind::Io);
    EXPECT_EQ(std::count(failing.calls.begin(), failing.calls.end(), "rename"), 0) << step;
    EXPECT_EQ(read_file(target), old) << step;
  }
  // A failed rename lets go of the file it left in place.
  RecordingOps no_rename;
  no_rename.fail = "rename";
  ASSERT_FALSE(save_project(new_project(48000), target, no_rename));
  EXPECT_EQ(std::vector<std::string>(no_rename.calls.end() - 3, no_rename.calls.end()),
            (std::vector<std::string>{"hold", "rename", "release"}));
  EXPECT_EQ(read_file(target), old);
  // A folder that cannot be synced makes the save report a failure, which
  // names the folder (the system's text alone named nothing).
  RecordingOps no_dir_sync;
  no_dir_sync.fail = "fsync_dir";
  auto unsynced = save_project(tl, target, no_dir_sync);
  ASSERT_FALSE(unsynced);
  EXPECT_EQ(unsynced.error().display(),
            fmt::format("I/O error: could not force the folder {} to disk: {} (os error {})",
                        fs::canonical(target.parent_path()).string(), std::strerror(EIO), EIO));
  EXPECT_EQ(no_dir_sync.calls.back(), "release");
}

TEST(ProjectFile, KernelCopyMovesExactlyTheAskedBytesFromAnyOffsetToAnyPosition) {
  // The copy cuts its work at 64 KiB of the target; whatever the target's
  // position and the source offset, the bytes must come out unchanged and
  // in order, and a source that ends early yields what it had.
  const fs::path dir = test::temp_dir() / "kernel_copy";
  fs::create_directories(dir);
  std::string source(300000, '\0');
  for (std::size_t i = 0; i < source.size(); ++i) {
    source[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
  }
  write_file(dir / "source", source);
  struct Case {
    std::size_t head;    // bytes already in the target
    std::size_t offset;  // where the copy starts in the source
    std::size_t n;       // bytes asked for
  };
  const Case cases[] = {
      {0, 0, 300000},    {1927, 0, 300000}, {65535, 1, 70000},       {65536, 4095, 65536},
      {100, 299990, 10}, {5, 7, 1},         {70000, 250000, 100000},
  };
  SaveFileOps ops;
  for (const Case& c : cases) {
    const int from = ::open((dir / "source").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(from, 0);
    write_file(dir / "target", std::string(c.head, 'h'));
    const int plain = ::open((dir / "target").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(plain, 0);
    ASSERT_EQ(::lseek(plain, 0, SEEK_END), static_cast<off_t>(c.head));
    const std::size_t have = std::min(c.n, source.size() - c.offset);
    std::size_t done = 0;
    while (done < c.n) {
      const ssize_t got = ops.copy(from, c.offset + done, plain, c.n - done);
      ASSERT_GE(got, 0) << c.head << " " << c.offset << " " << std::strerror(errno);
      if (got == 0) {
        break;
      }
      done += static_cast<std::size_t>(got);
    }
    ::close(plain);
    ::close(from);
    EXPECT_EQ(done, have) << c.head << " " << c.offset;
    const std::string got = read_file(dir / "target");
    EXPECT_TRUE(got == std::string(c.head, 'h') + source.substr(c.offset, have))
        << c.head << " " << c.offset << " " << c.n;
  }
}

TEST(ProjectFile, WhatIsAtTheTargetIsReplacedWithoutBeingOpened) {
  // The save holds the file it replaces: a pipe there must not block it, and
  // a link to anything but a regular file is replaced, never what it points
  // to.
  const fs::path dir = test::temp_dir() / "replaced";
  fs::create_directories(dir);
  const fs::path victim = dir / "victim.pipe";
  ASSERT_EQ(::mkfifo(victim.c_str(), 0600), 0);
  const Timeline tl = sample_project();
  for (const bool fifo : {true, false}) {
    const fs::path target = dir / (fifo ? "pipe.vorlane" : "link.vorlane");
    if (fifo) {
      ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    } else {
      fs::create_symlink(victim, target);
    }
    auto r = save_project(tl, target);
    ASSERT_TRUE(r) << r.error().display();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << fifo;
    auto loaded = load_project_file(target);
    ASSERT_TRUE(loaded) << loaded.error().display();
    EXPECT_EQ(loaded->tracks.size(), 2u);
  }
  wait_for_released_files();
  EXPECT_TRUE(fs::is_fifo(victim));
}

// A disk with room for `room` more bytes: writes beyond it fail with ENOSPC
// after taking what fits, and kernel copies go through writes.
struct FullDiskOps : SaveFileOps {
  std::size_t room = 0;
  ssize_t write(int fd, const void* data, std::size_t n) override {
    if (room == 0) {
      errno = ENOSPC;
      return -1;
    }
    const std::size_t take = std::min(n, room);
    room -= take;
    return SaveFileOps::write(fd, data, take);
  }
  ssize_t copy(int, std::uint64_t, int, std::size_t) override {
    errno = EXDEV;
    return -1;
  }
};

TEST(ProjectFile, AFailedSaveTakesItsTemporaryFileWithIt) {
  // On a full disk the partial temporary file stayed, holding the space
  // until a later save replaced it; a failed rename kept a second copy.
  const Timeline tl = sample_project();
  const fs::path target = test::temp_dir() / "full.vorlane";
  ASSERT_TRUE(save_project(tl, target));
  const std::string old = read_file(target);
  const fs::path tmp = project_temp_path(target);
  for (const std::size_t room : {std::size_t{0}, std::size_t{100}, old.size() / 2}) {
    FullDiskOps full;
    full.room = room;
    auto r = save_project(tl, target, full);
    ASSERT_FALSE(r) << room;
    EXPECT_EQ(r.error().os_errno(), ENOSPC);
    EXPECT_FALSE(fs::exists(tmp)) << room;
    EXPECT_EQ(read_file(target), old) << room;
  }
  for (const std::string step : {"data", "fsync", "rename"}) {
    RecordingOps failing;
    failing.fail = step;
    ASSERT_FALSE(save_project(tl, target, failing)) << step;
    EXPECT_FALSE(fs::exists(tmp)) << step;
    EXPECT_EQ(read_file(target), old) << step;
  }
}

TEST(ProjectFile, AManifestTheReaderWouldRefuseIsNeverWritten) {
  // Reading refuses manifests over 64 MiB; a save must not write one, or the
  // project could be saved but never opened again.
  const fs::path target = test::temp_dir() / "huge.vorlane";
  write_file(target, "the earlier save");
  Timeline tl = new_project(48000);
  tl.tracks.emplace_back();
  tl.tracks[0].id = 1;
  const AssetHandle a = make_asset("a", 1, 16, 0.5f);
  // 65 clips with names of 1 MiB: a manifest just over the limit.
  for (std::uint64_t i = 0; i < 65; ++i) {
    tl.tracks[0].clips.push_back(
        {.name = std::string(1 << 20, 'n'), .asset = a, .id = 10 + i, .length = 16});
  }
  auto r = save_project(tl, target);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), CoreError::Kind::Encode);
  EXPECT_TRUE(
      r.error().display().starts_with("Audio encode error: the project's description takes "))
      << r.error().display().substr(0, 200);
  EXPECT_NE(r.error().display().find("more than the 67108864 a project file can hold"),
            std::string::npos);
  EXPECT_EQ(read_file(target), "the earlier save");
  EXPECT_FALSE(fs::exists(project_temp_path(target)));

  // One clip fewer fits: saved, it opens.
  tl.tracks[0].clips.resize(63);
  ASSERT_TRUE(save_project(tl, target));
  auto loaded = load_project_file(target);
  ASSERT_TRUE(loaded) << loaded.error().display().substr(0, 200);
  EXPECT_EQ(loaded->tracks[0].clips.size(), 63u);
}

// Holds the first save inside its first write until a second save is queued
// behind it (or, were the two not serialised, has finished on its own).
struct PausingOps : SaveFileOps {
  std::function<void()> on_first_write;
  bool paused = false;
  ssize_t write(int fd, const void* data, std::size_t n) override {
    if (!paused && on_first_write) {
      paused = true;
      on_first_write();
    }
    return SaveFileOps::write(fd, data, n);
  }
};

TEST(ProjectFile, SavesToSongAndSongVorlaneShareOneLock) {
  // Both names write song.vorlane.tmp, so they must never run at once; nor
  // may two paths that spell its folder differently. The lock was keyed by
  // the path: with the folder renamed while the first save ran, a save
  // through its new name wrote the same temporary file at once.
  const fs::path dir = test::temp_dir() / "shared";
  const fs::path moved = test::temp_dir() / "moved";
  fs::create_directories(dir);
  const fs::path plain = dir / "song";
  const fs::path full = moved / "song.vorlane";
  ASSERT_EQ(project_temp_path(plain).filename(), project_temp_path(full).filename());

  Timeline a = sample_project();
  Timeline b = new_project(48000);
  b.tracks.emplace_back();
  b.tracks[0].id = 99;
  b.tracks[0].clips.push_back(
      {.name = "big", .asset = make_asset("big", 2, 100000, 1.0f), .id = 100, .length = 10});

  std::atomic<bool> second_done{false};
  CoreResult<void> second;
  std::thread other;
  PausingOps ops;
  ops.on_first_write = [&] {
    fs::rename(dir, moved);
    other = std::thread([&] {
      second = save_project(b, full);
      second_done = true;
    });
    // Without a shared lock the second save runs to its end right now.
    while (save_lock_users(full) < 2 && !second_done) {
      std::this_thread::yield();
    }
  };
  const auto first = save_project(a, plain, ops);
  other.join();
  ASSERT_TRUE(first) << first.error().display();
  ASSERT_TRUE(second) << second.error().display();
  auto got_a = load_project_file(moved / "song");
  auto got_b = load_project_file(full);
  ASSERT_TRUE(got_a) << got_a.error().display();
  ASSERT_TRUE(got_b) << got_b.error().display();
  EXPECT_EQ(got_a->tracks.size(), 2u);
  ASSERT_EQ(got_b->tracks.size(), 1u);
  EXPECT_EQ(got_b->tracks[0].id, 99u);
  EXPECT_FALSE(fs::exists(project_temp_path(full)));
}

TEST(ProjectFile, OpenJobSendsExactlyOneResult) {
  const fs::path path = test::temp_dir() / "job.vorlane";
  ASSERT_TRUE(save_project(sample_project(), path));
  int sent = 0;
  int repaints = 0;
  ProjectLoadResult last;
  auto send = [&](ProjectLoadResult r) {
    ++sent;
    last = std::move(r);
  };
  const auto ms_since = [](std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
        .count();
  };
  const auto before = std::chrono::steady_clock::now();
  read_project_file(path, send, [&] { ++repaints; });
  const double outside_ms = ms_since(before);
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(repaints, 1);
  ASSERT_TRUE(last.project);
  EXPECT_TRUE(last.error.empty());
  // The load time in milliseconds: within the call's own duration, and of
  // the order of a second load of the same file (a result in seconds or in
  // microseconds lands outside by a factor of 1000).
  const auto again = std::chrono::steady_clock::now();
  ASSERT_TRUE(load_project_file(path));
  const double load_ms = ms_since(again);
  EXPECT_GT(last.elapsed_ms, load_ms / 100.0);
  EXPECT_LE(last.elapsed_ms, outside_ms);

  write_file(path, "VORLANE9xxxxxxxx");
  read_project_file(path, send, [&] { ++repaints; });
  EXPECT_EQ(sent, 2);
  EXPECT_FALSE(last.project);
  EXPECT_EQ(last.error, "Audio decode error: Header không hợp lệ — không phải file dự án Vorlane");
}

}  // namespace
}  // namespace vorlane::project
