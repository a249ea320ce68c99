#include "media/export_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <random>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

#include "support/run_tool.hpp"
#include "support/test_env.hpp"

namespace vorlane::media {
using core::CoreError;

namespace {

namespace fs = std::filesystem;

// Plays back fixed planar audio and records the block sizes it was asked for.
class VectorSource final : public BlockSource {
 public:
  VectorSource(std::vector<float> l, std::vector<float> r) : l_(std::move(l)), r_(std::move(r)) {}
  void fill(std::span<float> left, std::span<float> right) override {
    calls.push_back(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
      left[i] = pos_ + i < l_.size() ? l_[pos_ + i] : 0.0f;
      right[i] = pos_ + i < r_.size() ? r_[pos_ + i] : 0.0f;
    }
    pos_ += left.size();
  }
  std::vector<std::size_t> calls;

 private:
  std::vector<float> l_, r_;
  std::size_t pos_ = 0;
};

fs::path out_dir() {
  return test::temp_dir().parent_path();
}

std::vector<char> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Decodes any file to interleaved raw samples with ffmpeg.
template <typename T>
std::vector<T> decode(const fs::path& file, const char* fmt) {
  const fs::path raw = out_dir() / (file.filename().string() + ".raw");
  const auto r = test::run_tool(
      {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", file.string(), "-f", fmt, raw.string()});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const auto bytes = read_file(raw);
  std::vector<T> v(bytes.size() / sizeof(T));
  std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
  return v;
}

std::vector<float> ramp(std::size_t n, float scale) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = scale * std::sin(0.01f * static_cast<float>(i));
  return v;
}

TEST(ExportWriter, PullsBlocksOf4096) {
  VectorSource src({}, {});
  ASSERT_TRUE(
      write_export_file(out_dir() / "b.wav", ExportWav{WavSampleType::Float32}, 48000, 10000, src));
  EXPECT_EQ(src.calls, (std::vector<std::size_t>{4096, 4096, 1808}));
}

TEST(ExportWriter, SampleConversions) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(to_int24(1.0f), 8388607);
  EXPECT_EQ(to_int24(-1.0f), -8388607);
  EXPECT_EQ(to_int24(3.0f), 8388607);
  EXPECT_EQ(to_int24(-7.0f), -8388607);
  EXPECT_EQ(to_int24(nan), 0);
  EXPECT_EQ(to_int24(0.5f), 4194304);  // 4194303.5 rounds away from zero
  for (int i = 0; i < 1000; ++i) {
    std::uint64_t s = kDitherSeed + static_cast<std::uint64_t>(i) * 977;
    const auto hi = to_int16_dithered(1.0f, s);
    const auto lo = to_int16_dithered(-1.0f, s);
    const auto zero = to_int16_dithered(0.0f, s);
    ASSERT_TRUE(hi == 32767 || hi == 32766) << hi;
    ASSERT_TRUE(lo == -32767 || lo == -32766) << lo;
    ASSERT_TRUE(zero >= -1 && zero <= 1) << zero;
  }
  EXPECT_EQ(aac_bitrate_argument(32), "64000");
  EXPECT_EQ(aac_bitrate_argument(256), "256000");
  EXPECT_EQ(aac_bitrate_argument(512), "320000");
}

TEST(ExportWriter, Int24RoundingMatchesTheLibraryRoundOnEveryKindOfValue) {
  auto reference = [](float x) {
    return std::isnan(x)
               ? 0
               : static_cast<std::int32_t>(std::round(std::clamp(x, -1.0f, 1.0f) * 8388607.0f));
  };
  std::vector<float> xs = {0.0f,
                           -0.0f,
                           1.0f,
                           -1.0f,
                           2.0f,
                           -2.0f,
                           NAN,
                           INFINITY,
                           -INFINITY,
                           1e-45f,
                           -1e-45f,
                           0.5f / 8388607.0f,
                           -0.5f / 8388607.0f};
  // Values whose product lands on or beside a half step.
  for (int k = -4000; k <= 4000; ++k) {
    const float y = static_cast<float>(k) + 0.5f;
    xs.push_back(y / 8388607.0f);
    xs.push_back(std::nextafter(y / 8388607.0f, 1.0f));
    xs.push_back(std::nextafter(y / 8388607.0f, -1.0f));
  }
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> d(-1.1f, 1.1f);
  for (int i = 0; i < 2000000; ++i) {
    xs.push_back(d(rng));
  }
  for (const float x : xs) {
    ASSERT_EQ(to_int24(x), reference(x)) << x;
  }
}

TEST(ExportWriter, WavFilesReadBackByRealTools) {
  const std::size_t n = 12345;
  const auto l = ramp(n, 0.9f);
  const auto r = ramp(n, -0.4f);
  struct Case {
    WavSampleType type;
    const char* name;
    const char* soxi_encoding;
  };
  for (const Case c : {Case{WavSampleType::Int16Dithered, "i16.wav", "16-bit Signed Integer PCM"},
                       Case{WavSampleType::Int24, "i24.wav", "24-bit Signed Integer PCM"},
                       Case{WavSampleType::Float32, "f32.wav", "32-bit Floating Point PCM"}}) {
    const fs::path p = out_dir() / c.name;
    VectorSource src(l, r);
    ASSERT_TRUE(write_export_file(p, ExportWav{c.type}, 44100, n, src)) << c.name;
    const auto info = test::run_tool({"soxi", p.string()});
    ASSERT_EQ(info.exit_code, 0) << info.output;
    EXPECT_NE(info.output.find("Channels       : 2"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Sample Rate    : 44100"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find(std::string("Sample Encoding: ") + c.soxi_encoding),
              std::string::npos)
        << info.output;
    EXPECT_NE(info.output.find("= 12345 samples"), std::string::npos) << info.output;
    if (c.type == WavSampleType::Float32) {
      const auto d = decode<float>(p, "f32le");
      ASSERT_EQ(d.size(), 2 * n);
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(d[2 * i], l[i]);
        ASSERT_EQ(d[2 * i + 1], r[i]);
      }
    } else if (c.type == WavSampleType::Int24) {
      const auto d = decode<std::int32_t>(p, "s32le");
      ASSERT_EQ(d.size(), 2 * n);
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(d[2 * i] / 256, to_int24(l[i]));
        ASSERT_EQ(d[2 * i + 1] / 256, to_int24(r[i]));
      }
    } else {
      const auto d = decode<std::int16_t>(p, "s16le");
      ASSERT_EQ(d.size(), 2 * n);
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_NEAR(d[2 * i], l[i] * 32767.0f, 1.6f);
      }
    }
  }
}

TEST(ExportWriter, SixteenBitSilenceIsDitherOnlyAndRepeatable) {
  const fs::path a = out_dir() / "s1.wav";
  const fs::path b = out_dir() / "s2.wav";
  VectorSource s1({}, {});
  VectorSource s2({}, {});
  ASSERT_TRUE(write_export_file(a, ExportWav{WavSampleType::Int16Dithered}, 48000, 9000, s1));
  ASSERT_TRUE(write_export_file(b, ExportWav{WavSampleType::Int16Dithered}, 48000, 9000, s2));
  EXPECT_EQ(read_file(a), read_file(b));
  const auto d = decode<std::int16_t>(a, "s16le");
  ASSERT_EQ(d.size(), 18000u);
  bool saw_nonzero = false;
  for (auto v : d) {
    ASSERT_TRUE(v >= -1 && v <= 1) << v;
    saw_nonzero |= v != 0;
  }
  EXPECT_TRUE(saw_nonzero);
}

TEST(ExportWriter, FlacPassesTheReferenceDecoder) {
  const std::size_t n = 50000;
  auto l = ramp(n, 1.2f);  // beyond full scale: clamped
  auto r = ramp(n, 0.3f);
  l[7] = std::numeric_limits<float>::quiet_NaN();
  const fs::path p = out_dir() / "x.flac";
  VectorSource src(l, r);
  ASSERT_TRUE(write_export_file(p, ExportFlac{}, 48000, n, src));
  const auto t = test::run_tool({"flac", "-t", "-s", p.string()});
  EXPECT_EQ(t.exit_code, 0) << t.output;
  const auto d = decode<std::int32_t>(p, "s32le");
  ASSERT_EQ(d.size(), 2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(d[2 * i] / 256, to_int24(l[i])) << i;
    ASSERT_EQ(d[2 * i + 1] / 256, to_int24(r[i])) << i;
  }
  // A folder that does not exist: everything is encoded, then writing fails.
  VectorSource again(l, r);
  auto bad = write_export_file(out_dir() / "missing" / "x.flac", ExportFlac{}, 48000, n, again);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind(), CoreError::Kind::Io);
  EXPECT_EQ(again.calls.size(), 13u);
}

// Longer than one run: encoded by encoders side by side and joined. Frames
// are independent, so the stream is byte for byte the one encoder's, and the
// reference decoder checks frame numbers, CRCs and the MD5 of the samples.
TEST(ExportWriter, FlacInRunsIsTheOneEncodersStream) {
  struct Case {
    const char* name;
    std::uint64_t frames;
    std::uint32_t rate;
  };
  const Case cases[] = {
      {"two runs exactly", 2 * kFlacRunFrames, 48000},
      {"three runs, a short last frame, 44.1 kHz", 2 * kFlacRunFrames + 5000, 44100},
      {"a rate coded in the header's extra bytes", kFlacRunFrames + 4096 * 3 + 77, 37000},
  };
  for (const auto& c : cases) {
    auto l = ramp(c.frames, 0.9f);
    auto r = ramp(c.frames, -0.4f);
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    for (std::size_t i = 0; i < c.frames; ++i) {
      l[i] += noise(gen);
      r[i] += i % 3 == 0 ? noise(gen) : 0.0f;
    }
    const fs::path one = out_dir() / "one.flac";
    const fs::path runs = out_dir() / "runs.flac";
    VectorSource a(l, r);
    VectorSource b(l, r);
    ASSERT_TRUE(write_flac_export(one, c.rate, c.frames, a, FlacEncoders::One)) << c.name;
    ASSERT_TRUE(write_flac_export(runs, c.rate, c.frames, b, FlacEncoders::Parallel)) << c.name;
    EXPECT_TRUE(read_file(one) == read_file(runs)) << c.name;
    const auto t = test::run_tool({"flac", "-t", "-s", runs.string()});
    EXPECT_EQ(t.exit_code, 0) << c.name << t.output;
    const auto d = decode<std::int32_t>(runs, "s32le");
    ASSERT_EQ(d.size(), 2 * c.frames) << c.name;
    for (std::size_t i = 0; i < c.frames; ++i) {
      ASSERT_EQ(d[2 * i] / 256, to_int24(l[i])) << c.name << i;
      ASSERT_EQ(d[2 * i + 1] / 256, to_int24(r[i])) << c.name << i;
    }
  }
}

TEST(ExportWriter, M4aWithoutTheConverterLeavesNothingBehind) {
  const fs::path out = out_dir() / "song.m4a";
  VectorSource src(ramp(5000, 0.5f), ramp(5000, 0.5f));
  auto r = write_export_file(out, ExportM4a{256}, 48000, 5000, src);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(),
            "Audio encode error: Không thể gọi Apple afconvert: No such file or directory");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(test::count_files(test::temp_dir(), ".wav"), 0u);
}

TEST(ExportWriter, M4aConverterFailureAndArguments) {
  // A stand-in converter that records its arguments and fails with a message.
  const fs::path script = out_dir() / "conv.sh";
  const fs::path args = out_dir() / "args.txt";
  {
    std::ofstream s(script);
    s << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << args.string()
      << "'\necho 'bad \\377 input' >&2\nexit 3\n";
  }
  ::chmod(script.c_str(), 0755);
  const fs::path out = out_dir() / "o.m4a";
  VectorSource src({}, {});
  auto r = write_m4a_export(out, 32, 48000, 100, src, script.string());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(),
            "Audio encode error: Apple AAC encode thất bại: bad \xEF\xBF\xBD input\n");
  std::ifstream in(args);
  std::vector<std::string> got;
  for (std::string line; std::getline(in, line);)
    got.push_back(line);
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 6),
            (std::vector<std::string>{"-f", "m4af", "-d", "aac", "-b", "64000"}));
  EXPECT_EQ(got[7], out.string());
  EXPECT_FALSE(fs::exists(got[6]));  // the temporary WAV is gone
  EXPECT_EQ(test::count_files(test::temp_dir(), ".wav"), 0u);
}

}  // namespace
}  // namespace vorlane::media
