/*
 * Drives `write_export_file` and `write_flac_export` with planar float audio from `VectorSource`,
 * then checks the written files with outside tools (ffmpeg, ffprobe, soxi, flac) and against the
 * writer's own conversion helpers `to_int24` and `to_int16_dithered`. Files land in the parent of
 * `test::temp_dir()`, and `decode` puts its raw output there too. The failure tests cover a
 * missing folder, a rate AAC cannot carry, a per-process file size limit, a killed process and the
 * umask. In each of them the test checks that the target keeps its earlier bytes and that no
 * temporary file is left beside it.
 */
#include "media/export_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <random>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/run_tool.hpp"
#include "support/test_env.hpp"

namespace vorlane::media {
using core::CoreError;

namespace {

namespace fs = std::filesystem;

// Plays back fixed planar audio and records the block sizes it was asked for.
class VectorSource final : public BlockSource {
 public:
  // Takes the two channels by value; they may be empty or of different lengths.
  VectorSource(std::vector<float> l, std::vector<float> r) : l_(std::move(l)), r_(std::move(r)) {}
  void fill(std::span<float> left, std::span<float> right) override {
    // One entry per `fill`, holding the frames asked for; the tests compare these sizes and count
    // the calls.
    calls.push_back(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
      // Past the end of a channel the block is filled with zeros, so an empty source gives silence
      // of any length. For example, with 3 samples, `pos_` 2 and a block of 4, the output is
      // `l_[2], 0, 0, 0`.
      left[i] = pos_ + i < l_.size() ? l_[pos_ + i] : 0.0f;
      right[i] = pos_ + i < r_.size() ? r_[pos_ + i] : 0.0f;
    }
    // Advances by the whole block, even past the end of the data.
    pos_ += left.size();
  }
  std::vector<std::size_t> calls;

 private:
  std::vector<float> l_, r_;
  std::size_t pos_ = 0;
};

// The exports and the `.raw` decodes go here, while `count_files` looks for stray WAVs in
// `temp_dir()` itself.
fs::path out_dir() {
  return test::temp_dir().parent_path();
}

std::vector<char> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // Reads the whole file; a file that cannot be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(in), {}};
}

// Decodes any file to interleaved raw samples with ffmpeg.
template <typename T>
std::vector<T> decode(const fs::path& file, const char* fmt) {
  // The raw file is named after the input's file name, and `-y` lets ffmpeg overwrite a `.raw`
  // left by an earlier decode of the same name.
  const fs::path raw = out_dir() / (file.filename().string() + ".raw");
  const auto r = test::run_tool(
      {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", file.string(), "-f", fmt, raw.string()});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const auto bytes = read_file(raw);
  // Integer division drops a trailing partial sample, so `memcpy` never reads past `bytes`.
  std::vector<T> v(bytes.size() / sizeof(T));
  std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
  return v;
}

// A sine of amplitude `scale`, with one cycle every 2π/0.01, about 628 samples.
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
  // 10000 frames are pulled as 4096 + 4096 + 1808, with no block larger than 4096.
  EXPECT_EQ(src.calls, (std::vector<std::size_t>{4096, 4096, 1808}));
}

TEST(ExportWriter, SampleConversions) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Full scale maps to ±8388607, and both ends are symmetric. Larger inputs are clamped and NaN
  // gives 0.
  EXPECT_EQ(to_int24(1.0f), 8388607);
  EXPECT_EQ(to_int24(-1.0f), -8388607);
  EXPECT_EQ(to_int24(3.0f), 8388607);
  EXPECT_EQ(to_int24(-7.0f), -8388607);
  EXPECT_EQ(to_int24(nan), 0);
  EXPECT_EQ(to_int24(0.5f), 4194304);  // 4194303.5 rounds away from zero
  for (int i = 0; i < 1000; ++i) {
    // Each round starts from a different seed. The asserts allow one step of dither: full scale
    // may drop to 32766, and zero may move to ±1.
    std::uint64_t s = kDitherSeed + static_cast<std::uint64_t>(i) * 977;
    const auto hi = to_int16_dithered(1.0f, s);
    const auto lo = to_int16_dithered(-1.0f, s);
    const auto zero = to_int16_dithered(0.0f, s);
    ASSERT_TRUE(hi == 32767 || hi == 32766) << hi;
    ASSERT_TRUE(lo == -32767 || lo == -32766) << lo;
    ASSERT_TRUE(zero >= -1 && zero <= 1) << zero;
  }
  // The bit rate scales by 1000 but is held between 64000 and 320000: 32 is raised to the floor
  // and 512 is cut to the cap.
  EXPECT_EQ(aac_bit_rate(32), 64000u);
  EXPECT_EQ(aac_bit_rate(256), 256000u);
  EXPECT_EQ(aac_bit_rate(512), 320000u);
}

TEST(ExportWriter, Int24RoundingMatchesTheLibraryRoundOnEveryKindOfValue) {
  // The reference clamps, scales and rounds with `std::round`, which sends halves away from zero;
  // NaN gives 0.
  auto reference = [](float x) {
    return std::isnan(x)
               ? 0
               : static_cast<std::int32_t>(std::round(std::clamp(x, -1.0f, 1.0f) * 8388607.0f));
  };
  // Edge cases: signed zeros, out-of-range values, infinities, the smallest denormals, and the
  // values whose scaled result is exactly ±0.5.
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
    // `y` is k + 0.5, so `y / 8388607` scales back to about a half step. The two `nextafter`
    // neighbours, one ulp either side, check which way the rounding falls right at the boundary.
    const float y = static_cast<float>(k) + 0.5f;
    xs.push_back(y / 8388607.0f);
    xs.push_back(std::nextafter(y / 8388607.0f, 1.0f));
    xs.push_back(std::nextafter(y / 8388607.0f, -1.0f));
  }
  // The fixed seed gives the same two million values on every run; the range ±1.1 also covers
  // clamping.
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
  // Each case pairs a sample type with the encoding text soxi prints for it.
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
    // soxi prints the length in samples per channel, so it must equal `n`.
    EXPECT_NE(info.output.find("= 12345 samples"), std::string::npos) << info.output;
    if (c.type == WavSampleType::Float32) {
      // Float export must round-trip bit for bit through ffmpeg.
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
        // ffmpeg places 24-bit samples in the top bits of `s32le`, so dividing by 256 gives back
        // the 24-bit value, which must match `to_int24`.
        ASSERT_EQ(d[2 * i] / 256, to_int24(l[i]));
        ASSERT_EQ(d[2 * i + 1] / 256, to_int24(r[i]));
      }
    } else {
      const auto d = decode<std::int16_t>(p, "s16le");
      ASSERT_EQ(d.size(), 2 * n);
      for (std::size_t i = 0; i < n; ++i) {
        // Dithered 16-bit samples are only checked within 1.6 steps of the scaled input, and only
        // on the left channel.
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
  // Equal bytes show that two exports of the same silence dither in exactly the same way.
  EXPECT_EQ(read_file(a), read_file(b));
  const auto d = decode<std::int16_t>(a, "s16le");
  // 9000 frames, two channels each.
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
  // A NaN inside the render must come out as 0, the same as `to_int24` gives.
  l[7] = std::numeric_limits<float>::quiet_NaN();
  const fs::path p = out_dir() / "x.flac";
  VectorSource src(l, r);
  ASSERT_TRUE(write_export_file(p, ExportFlac{}, 48000, n, src));
  // `flac -t` decodes the file and checks it; `-s` keeps the tool quiet unless it finds an error.
  const auto t = test::run_tool({"flac", "-t", "-s", p.string()});
  EXPECT_EQ(t.exit_code, 0) << t.output;
  const auto d = decode<std::int32_t>(p, "s32le");
  ASSERT_EQ(d.size(), 2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    // FLAC keeps exactly the `to_int24` values, read back through the same divide-by-256 as the
    // 24-bit WAV.
    ASSERT_EQ(d[2 * i] / 256, to_int24(l[i])) << i;
    ASSERT_EQ(d[2 * i + 1] / 256, to_int24(r[i])) << i;
  }
  // A folder that does not exist: everything is encoded, then writing fails.
  VectorSource again(l, r);
  auto bad = write_export_file(out_dir() / "missing" / "x.flac", ExportFlac{}, 48000, n, again);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind(), CoreError::Kind::Io);
  EXPECT_EQ(bad.error().display(),
            fmt::format("I/O error: could not look into the folder {}: No such file or directory "
                        "(os error 2)",
                        (out_dir() / "missing").string()));
  // 50000 frames need 13 blocks of at most 4096 (12 × 4096 = 49152, plus 848). All 13 are pulled
  // before the missing folder fails the write.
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
    // The seeded noise makes the content differ from frame to frame while staying identical for
    // both encodes.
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
    // The whole files are compared byte for byte, headers included.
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

// What ffprobe says of a file's first audio stream: codec, rate, channels,
// duration in seconds, container.
struct Probed {
  std::string codec, rate, channels, duration, format;
};
// With `default=noprint_wrappers=1`, ffprobe prints one `key=value` line per entry. A line without
// `=` gets the whole line as its key, which matches no field.
Probed probe(const fs::path& file) {
  const auto r =
      test::run_tool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                      "stream=codec_name,sample_rate,channels,duration:format=format_name", "-of",
                      "default=noprint_wrappers=1", file.string()});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  Probed p;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "codec_name")
      p.codec = value;
    if (key == "sample_rate")
      p.rate = value;
    if (key == "channels")
      p.channels = value;
    if (key == "duration")
      p.duration = value;
    if (key == "format_name")
      p.format = value;
  }
  return p;
}

TEST(ExportWriter, M4aIsAacInAnM4aContainerOfTheRendersLengthAndRate) {
  struct Case {
    std::uint32_t rate;
    std::uint64_t frames;
  };
  // One render spans several 4096-frame blocks and ends partway into one; the other is shorter
  // than a single block.
  for (const Case c : {Case{48000, 48000 * 3 + 123}, Case{44100, 1000}}) {
    SCOPED_TRACE(c.rate);
    const fs::path out = out_dir() / ("song" + std::to_string(c.rate) + ".m4a");
    VectorSource src(ramp(c.frames, 0.5f), ramp(c.frames, -0.25f));
    ASSERT_TRUE(write_export_file(out, ExportM4a{256}, c.rate, c.frames, src));
    const Probed p = probe(out);
    EXPECT_EQ(p.codec, "aac");
    EXPECT_EQ(p.rate, std::to_string(c.rate));
    EXPECT_EQ(p.channels, "2");
    EXPECT_NE(p.format.find("m4a"), std::string::npos) << p.format;
    // The container must report the render's length within 1 ms, so encoder priming and padding
    // are not counted.
    EXPECT_NEAR(std::stod(p.duration), static_cast<double>(c.frames) / c.rate, 0.001);
    // Decoded, it is the render, and not silent: the decoder gives whole
    // AAC frames of 1024, so up to one frame of padding follows it.
    const auto d = decode<float>(out, "f32le");
    EXPECT_GE(d.size() / 2, c.frames);
    EXPECT_LT(d.size() / 2, c.frames + 1024);
    double sum_sq = 0.0;
    for (std::size_t i = 0; i < d.size(); i += 2) {
      sum_sq += static_cast<double>(d[i]) * d[i];
    }
    if (c.frames > 4096) {
      // A sine of amplitude 0.5 has an RMS of 0.5/√2, about 0.354. The 1000-frame render holds
      // only about 1.6 cycles, so it is only checked for being non-silent.
      EXPECT_NEAR(std::sqrt(sum_sq / (static_cast<double>(d.size()) / 2.0)), 0.5 / std::sqrt(2.0),
                  0.02);
    } else {
      EXPECT_GT(sum_sq, 0.0);
    }
    // The temporary WAV and the temporary output are gone.
    EXPECT_EQ(test::count_files(test::temp_dir(), ".wav"), 0u);
    std::size_t beside = 0;
    const std::string temp_prefix = out.filename().string() + ".";
    for (const auto& e : fs::directory_iterator(out_dir())) {
      const std::string name = e.path().filename().string();
      // A temporary output is named after the target, then a dot, then six more characters.
      beside += name.starts_with(temp_prefix) && name.size() == temp_prefix.size() + 6 ? 1 : 0;
    }
    EXPECT_EQ(beside, 0u);
  }
}

TEST(ExportWriter, M4aFailuresLeaveNothingBehind) {
  // A folder that does not exist, and a rate AAC cannot carry: the encode
  // error, no output, no temporary file.
  struct Case {
    fs::path out;
    std::uint32_t rate;
    std::string text;
  };
  // Matched with `starts_with`, so the encoder's own text after the prefix can vary.
  const Case cases[] = {
      {out_dir() / "missing" / "song.m4a", 48000,
       fmt::format("Audio encode error: Apple AAC encode thất bại: could not look into the folder "
                   "{}: No such file or directory (os error 2)",
                   (out_dir() / "missing").string())},
      {out_dir() / "high.m4a", 192000,
       "Audio encode error: Apple AAC encode thất bại: AAC encoder: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    VectorSource src(ramp(5000, 0.5f), ramp(5000, 0.5f));
    auto r = write_export_file(c.out, ExportM4a{256}, c.rate, 5000, src);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().display().starts_with(c.text)) << r.error().display();
    EXPECT_FALSE(fs::exists(c.out));
    EXPECT_EQ(test::count_files(test::temp_dir(), ".wav"), 0u);
  }
  // An earlier export at the target stays when a new one fails.
  const fs::path kept = out_dir() / "kept.m4a";
  // Seven bytes that a successful export would replace.
  std::ofstream(kept) << "earlier";
  VectorSource src(ramp(100, 0.5f), ramp(100, 0.5f));
  // 192000 is the rate the case above shows failing, so `kept` must keep its seven bytes.
  ASSERT_FALSE(write_export_file(kept, ExportM4a{256}, 192000, 100, src));
  EXPECT_EQ(read_file(kept).size(), 7u);
}

// Files in `dir` (any kind), by name.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  // Sorting makes the comparison independent of directory order.
  std::sort(names.begin(), names.end());
  return names;
}

// Makes every write of this process beyond `bytes` into any file fail
// (EFBIG), as a full disk would, for one scope.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored so that a write past the limit fails with EFBIG instead of killing the test
  // process. Only the soft limit is changed, and the calls' results are not checked.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old_;
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  // Puts the limit and the signal handler back as they were before.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  // Copying is deleted, so the old limit is restored by one object only.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST(ExportWriter, AWriteFailureHalfWayLeavesTheEarlierFileAsItWas) {
  // A full disk half-way through replaced a complete WAV with a partial one,
  // and left a new name as an empty file.
  const fs::path dir = test::temp_dir() / "full_disk";
  fs::create_directories(dir);
  // 3 MiB of `e`, written before the limit is set, so the limit never cuts it.
  const std::string earlier(3 << 20, 'e');
  const std::size_t n = 10 * 48000;  // 3.8 MB as float WAV, 2.9 MB at 24 bits
  const ExportFormat formats[] = {ExportWav{WavSampleType::Int16Dithered},
                                  ExportWav{WavSampleType::Int24},
                                  ExportWav{WavSampleType::Float32}, ExportFlac{}};
  for (const ExportFormat& format : formats) {
    // Gives each format a distinct trace value: the variant index times ten, plus the sample type
    // for WAV.
    SCOPED_TRACE(format.index() * 10 +
                 (format.index() == 0 ? static_cast<int>(std::get<0>(format).sample_type) : 0));
    { std::ofstream(dir / "song.out", std::ios::binary) << earlier; }
    CoreResult<void> replacing;
    CoreResult<void> fresh;
    {
      // 512 KiB is below the size each format writes here, so both exports fail part way through,
      // as the asserts require.
      const FileSizeLimit limit(512 << 10);
      VectorSource src(ramp(n, 0.9f), ramp(n, -0.7f));
      replacing = write_export_file(dir / "song.out", format, 48000, n, src);
      VectorSource again(ramp(n, 0.9f), ramp(n, -0.7f));
      fresh = write_export_file(dir / "new.out", format, 48000, n, again);
    }
    // Both the replacing export and the fresh export must report the failure.
    ASSERT_FALSE(replacing);
    ASSERT_FALSE(fresh);
    const auto kept = read_file(dir / "song.out");
    EXPECT_TRUE(std::string(kept.begin(), kept.end()) == earlier) << "the earlier file changed";
    // Only the earlier file remains: no `new.out` and no temporary beside it.
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"song.out"}) << "no temporary, no new file";
  }
  // Without the limit the same export replaces the file.
  VectorSource src(ramp(n, 0.9f), ramp(n, -0.7f));
  // The limit ended with its scope, so this write runs without it.
  ASSERT_TRUE(write_export_file(dir / "song.out", ExportFlac{}, 48000, n, src));
  EXPECT_EQ(test::run_tool({"flac", "-t", "-s", (dir / "song.out").string()}).exit_code, 0);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"song.out"});
}

// Renders a tone; after `signal_after` blocks it tells the test through a
// pipe and waits for the end (the test kills its process).
class StallingSource final : public BlockSource {
 public:
  // `left_` counts the blocks rendered before the source stalls.
  StallingSource(int fd, int signal_after) : fd_(fd), left_(signal_after) {}
  void fill(std::span<float> left, std::span<float> right) override {
    // Post-decrement: with 600, blocks 0 to 599 are rendered, and the 601st call sends one byte
    // and then pauses until the kill.
    if (left_-- == 0) {
      const char c = 'w';
      (void)::write(fd_, &c, 1);
      for (;;) {
        ::pause();
      }
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
      // The tone restarts at each block; only its size matters here.
      left[i] = right[i] = 0.25f * std::sin(0.03f * static_cast<float>(i));
    }
  }

 private:
  int fd_;
  int left_;
};

TEST(ExportWriter, AKilledExportLeavesTheEarlierFileAsItWas) {
  // An export over a complete 4 h WAV killed after 3 s left a 294 MB file.
  const fs::path dir = test::temp_dir() / "killed_export";
  fs::create_directories(dir);
  const fs::path target = dir / "long.wav";
  {
    VectorSource src(ramp(48000, 0.5f), ramp(48000, 0.5f));
    ASSERT_TRUE(write_export_file(target, ExportWav{WavSampleType::Int24}, 48000, 48000, src));
  }
  const auto earlier = read_file(target);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // The child runs the long export and never returns into the test; `_exit` leaves it without
  // running the test framework's exit code.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Half-way through a four-hour export (600 blocks of 4096 frames in).
    StallingSource src(ready[1], 600);
    (void)write_export_file(target, ExportWav{WavSampleType::Float32}, 48000,
                            std::uint64_t{4} * 3600 * 48000, src);
    ::_exit(0);
  }
  ::close(ready[1]);
  // Blocks until the child has rendered its 600 blocks and signalled, so the kill lands in the
  // middle of the export.
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  // Reaping the child and checking WIFSIGNALED shows it died from the kill rather than finishing.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(read_file(target) == earlier) << "the earlier export changed";
  // What the killed export wrote is a temporary file beside it, never the
  // target; the next export replaces the target as usual.
  VectorSource src(ramp(4800, 0.5f), ramp(4800, 0.5f));
  ASSERT_TRUE(write_export_file(target, ExportWav{WavSampleType::Int24}, 48000, 4800, src));
  // A 4800-frame export replacing a 48000-frame file must come out smaller, which shows the
  // replacement happened.
  EXPECT_LT(read_file(target).size(), earlier.size());
}

TEST(ExportWriter, ANewExportFollowsTheUmask) {
  // Exports were made 0644 whatever the umask; with umask 077 the old
  // writer's files were 0600.
  const fs::path dir = test::temp_dir() / "umask_export";
  fs::create_directories(dir);
  struct Case {
    mode_t umask;
    mode_t mode;
  };
  for (const Case c : {Case{077, 0600}, Case{022, 0644}}) {
    for (const ExportFormat& format :
         {ExportFormat{ExportWav{WavSampleType::Int24}}, ExportFormat{ExportFlac{}}}) {
      // Variant index 0 is `ExportWav`.
      const fs::path target = dir / (format.index() == 0 ? "new.wav" : "new.flac");
      // Removing the target makes each export create its file, so the mode comes from creation.
      fs::remove(target);
      VectorSource src(ramp(4800, 0.5f), ramp(4800, 0.5f));
      // Set after the source is built, so the mask covers only the export.
      const test::ScopedUmask mask(c.umask);
      ASSERT_TRUE(write_export_file(target, format, 48000, 4800, src)) << target;
      // The expected modes are 0666 with the umask cleared: 0666 & ~077 = 0600 and 0666 & ~022 =
      // 0644.
      EXPECT_EQ(test::file_mode(target), c.mode) << target << " umask " << std::oct << c.umask;
    }
  }
}

}  // namespace
}  // namespace vorlane::media
