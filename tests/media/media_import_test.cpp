#include "media/media_import.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/resampler.hpp"
#include "model/peak_pyramid.hpp"
#include "model/sample_cache.hpp"
#include "support/run_tool.hpp"
#include "support/test_env.hpp"

namespace vorlane::media {
using core::CoreError;
using core::is_valid_utf8;
using model::Asset;
using model::build_peak_pyramid;
using model::ByteSink;
using model::CacheFile;
using model::kCacheWriteBufferBytes;
using model::peek_next_asset_id;

namespace {

namespace fs = std::filesystem;

// Interleaved test signal: channel c is a sine of its own frequency, so a
// swapped or dropped channel shows.
std::vector<float> make_signal(std::size_t frames, int channels, std::uint32_t rate) {
  std::vector<float> s(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      const double f = 220.0 * (c + 1);
      s[i * channels + c] = static_cast<float>(
          0.5 * std::sin(2.0 * std::numbers::pi * f * static_cast<double>(i) / rate));
    }
  }
  return s;
}

fs::path write_raw(const std::vector<float>& s, const std::string& name) {
  const fs::path p = fs::path(test::temp_dir()).parent_path() / name;
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size() * 4));
  return p;
}

// Encodes raw f32 with ffmpeg. Files go next to (not into) TMPDIR so that
// counting cache files there stays exact.
fs::path encode(const std::vector<float>& s, int channels, std::uint32_t rate,
                const std::vector<std::string>& codec_args, const std::string& name) {
  const fs::path raw = write_raw(s, name + ".f32");
  const fs::path out = raw.parent_path() / name;
  std::vector<std::string> argv = {"ffmpeg",
                                   "-nostdin",
                                   "-v",
                                   "error",
                                   "-y",
                                   "-f",
                                   "f32le",
                                   "-ar",
                                   std::to_string(rate),
                                   "-ac",
                                   std::to_string(channels),
                                   "-i",
                                   raw.string()};
  argv.insert(argv.end(), codec_args.begin(), codec_args.end());
  argv.push_back(out.string());
  const auto r = test::run_tool(argv);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  return out;
}

double rms(std::span<const float> s) {
  double acc = 0;
  for (float x : s)
    acc += double{x} * x;
  return s.empty() ? 0.0 : std::sqrt(acc / static_cast<double>(s.size()));
}

struct FormatCase {
  const char* file;
  std::vector<std::string> args;
  double tolerance;  // per sample; < 0 for lossy codecs
};

TEST(MediaImport, EveryCommonFormatAtTheProjectRate) {
  const std::uint32_t rate = 48000;
  const std::size_t frames = 24000;
  const auto src = make_signal(frames, 2, rate);
  const std::vector<FormatCase> cases = {
      {"s16.wav", {"-c:a", "pcm_s16le"}, 1.0 / 32768},
      {"s24.wav", {"-c:a", "pcm_s24le"}, 1.0 / 8388608},
      {"f32.wav", {"-c:a", "pcm_f32le"}, 0.0},
      {"u8.wav", {"-c:a", "pcm_u8"}, 1.0 / 128},
      {"s16.aiff", {"-c:a", "pcm_s16be"}, 1.0 / 32768},
      {"s24.flac", {"-c:a", "flac", "-sample_fmt", "s32"}, 1.0 / 8388608},
      {"alac.m4a", {"-c:a", "alac"}, 1.0 / 32768},
      {"s16.caf", {"-c:a", "pcm_s16le"}, 1.0 / 32768},
      {"x.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, -1},
      {"x.ogg", {"-c:a", "libvorbis"}, -1},
      {"x.m4a", {"-c:a", "aac", "-b:a", "192k"}, -1},
  };
  for (const auto& c : cases) {
    const fs::path file = encode(src, 2, rate, c.args, c.file);
    auto asset = import_audio_file(file, rate);
    ASSERT_TRUE(asset.has_value()) << c.file << ": " << asset.error().display();
    const Asset& a = **asset;
    EXPECT_EQ(a.name(), c.file);
    EXPECT_EQ(a.sample_rate(), rate) << c.file;
    EXPECT_EQ(a.channels(), 2) << c.file;
    EXPECT_EQ(a.source_path(), file);
    if (c.tolerance >= 0) {
      ASSERT_EQ(a.total_frames(), frames) << c.file;
      const auto s = a.samples();
      for (std::size_t i = 0; i < s.size(); ++i) {
        ASSERT_NEAR(s[i], src[i], c.tolerance + 1e-9) << c.file << " sample " << i;
      }
    } else {
      // Lossy codecs add priming and padding frames; level and channel
      // content must survive.
      EXPECT_NEAR(static_cast<double>(a.total_frames()), frames, 3000.0) << c.file;
      std::vector<float> left, right;
      for (std::size_t i = 0; i < a.total_frames(); ++i) {
        left.push_back(a.samples()[2 * i]);
        right.push_back(a.samples()[2 * i + 1]);
      }
      EXPECT_NEAR(rms(left), 0.5 / std::sqrt(2.0), 0.03) << c.file;
      EXPECT_NEAR(rms(right), 0.5 / std::sqrt(2.0), 0.03) << c.file;
    }
  }
}

TEST(MediaImport, ChannelRules) {
  const std::uint32_t rate = 48000;
  // Six channels keep the first two.
  const auto six = make_signal(4800, 6, rate);
  auto a6 = import_audio_file(encode(six, 6, rate, {"-c:a", "pcm_f32le"}, "six.wav"), rate);
  ASSERT_TRUE(a6.has_value()) << a6.error().display();
  ASSERT_EQ((*a6)->channels(), 2);
  for (std::size_t i = 0; i < 4800; ++i) {
    ASSERT_EQ((*a6)->samples()[2 * i], six[6 * i]);
    ASSERT_EQ((*a6)->samples()[2 * i + 1], six[6 * i + 1]);
  }
  // Mono stays mono.
  const auto mono = make_signal(4800, 1, rate);
  auto a1 = import_audio_file(encode(mono, 1, rate, {"-c:a", "pcm_f32le"}, "mono.wav"), rate);
  ASSERT_TRUE(a1.has_value()) << a1.error().display();
  EXPECT_EQ((*a1)->channels(), 1);
  EXPECT_EQ((*a1)->total_frames(), 4800u);
}

TEST(MediaImport, ConvertsTheRateToExactLength) {
  const auto src = make_signal(44100, 2, 44100);
  auto a = import_audio_file(encode(src, 2, 44100, {"-c:a", "pcm_f32le"}, "cd.wav"), 48000);
  ASSERT_TRUE(a.has_value()) << a.error().display();
  EXPECT_EQ((*a)->sample_rate(), 48000u);
  EXPECT_EQ((*a)->total_frames(), 48000u);
  // The 220 Hz sine keeps its level through the converter.
  std::vector<float> left;
  for (std::size_t i = 4000; i < 44000; ++i)
    left.push_back((*a)->samples()[2 * i]);
  EXPECT_NEAR(rms(left), 0.5 / std::sqrt(2.0), 0.005);
}

// Decoding and converting overlap batch by batch; the converter must still see
// the stream whole and in order: the asset equals one conversion of the
// decoded samples (several batches, and a last one cut short).
TEST(MediaImport, ConvertedAssetEqualsOneConversionOfTheWholeStream) {
  for (const int channels : {1, 2}) {
    const auto src = make_signal(150001, channels, 44100);
    const fs::path file = encode(src, channels, 44100, {"-c:a", "pcm_f32le"},
                                 "whole" + std::to_string(channels) + ".wav");
    auto a = import_audio_file(file, 48000);
    ASSERT_TRUE(a.has_value()) << a.error().display();
    dsp::Resampler r(static_cast<std::size_t>(channels), 44100, 48000, 1024,
                     dsp::ResamplerMode::Quality);
    std::vector<float> expected, tail;
    r.process(src, expected);
    r.flush(tail);
    expected.insert(expected.end(), tail.begin(), tail.end());
    const std::span<const float> got = (*a)->samples();
    ASSERT_EQ(got.size(), expected.size()) << channels;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin())) << channels;
  }
}

TEST(MediaImport, TruncatedFileImportsWhatCameBeforeTheCut) {
  const auto src = make_signal(48000, 2, 48000);
  const fs::path file = encode(src, 2, 48000, {"-c:a", "pcm_s16le"}, "cut.wav");
  const auto size = fs::file_size(file);
  fs::resize_file(file, size / 2);
  auto a = import_audio_file(file, 48000);
  ASSERT_TRUE(a.has_value()) << a.error().display();
  EXPECT_GT((*a)->total_frames(), 20000u);
  EXPECT_LT((*a)->total_frames(), 48000u);
  EXPECT_NEAR((*a)->samples()[200], src[200], 1.0 / 32768);
}

TEST(MediaImport, FailuresLeaveNoCacheFile) {
  const fs::path dir = fs::path(test::temp_dir()).parent_path();
  // A text file named .wav is not recognised.
  const fs::path text = dir / "notes.wav";
  std::ofstream(text) << "this is not audio, just some text that goes on for a while\n";
  auto r1 = import_audio_file(text, 48000);
  ASSERT_FALSE(r1.has_value());
  EXPECT_EQ(r1.error().kind(), CoreError::Kind::Decode);
  EXPECT_EQ(r1.error().display().rfind("Audio decode error: probe failed: ", 0), 0u)
      << r1.error().display();

  // A valid file of zero frames.
  const fs::path empty = encode({}, 2, 48000, {"-c:a", "pcm_s16le"}, "empty.wav");
  auto r2 = import_audio_file(empty, 48000);
  ASSERT_FALSE(r2.has_value());
  EXPECT_EQ(r2.error().display(), "Audio stream contains no frames");

  auto r3 = import_audio_file(dir / "missing.wav", 48000);
  ASSERT_FALSE(r3.has_value());
  EXPECT_EQ(r3.error().kind(), CoreError::Kind::Io);
  EXPECT_EQ(test::count_sf32(), 0u);
}

TEST(MediaImport, CacheFileLivesAsLongAsTheAsset) {
  const auto src = make_signal(1000, 2, 48000);
  {
    auto a = import_audio_file(encode(src, 2, 48000, {"-c:a", "pcm_f32le"}, "keep.wav"), 48000);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(test::count_sf32(), 1u);
    EXPECT_FALSE((*a)->peaks().empty());
  }
  EXPECT_EQ(test::count_sf32(), 0u);
}

TEST(MediaImport, PyramidBuiltWhileWritingMatchesTheSamples) {
  // Through the converter and without it, mono and stereo: the overview made
  // from the blocks as they were written equals one made from the asset.
  const auto stereo = make_signal(70001, 2, 44100);
  const auto mono = make_signal(33333, 1, 48000);
  const fs::path files[] = {encode(stereo, 2, 44100, {"-c:a", "pcm_s16le"}, "conv.wav"),
                            encode(mono, 1, 48000, {"-c:a", "pcm_f32le"}, "same.wav")};
  for (const fs::path& file : files) {
    auto a = import_audio_file(file, 48000);
    ASSERT_TRUE(a.has_value()) << a.error().display();
    EXPECT_EQ((*a)->peaks(), build_peak_pyramid((*a)->samples(), (*a)->channels())) << file;
  }
}

// Accepts `budget` bytes, then fails every write.
class FailingSink final : public ByteSink {
 public:
  explicit FailingSink(std::size_t budget) : budget_(budget) {}
  CoreResult<void> write_all(std::span<const std::byte> b) override {
    if (b.size() > budget_) {
      return std::unexpected(CoreError::io("disk full"));
    }
    budget_ -= b.size();
    return {};
  }

 private:
  std::size_t budget_;
};

TEST(MediaImport, FailedCacheWriteRollsBackAndLeavesNothing) {
  // Long enough for several buffer flushes, so failures land mid-stream and
  // at the final flush.
  const auto src = make_signal(200000, 2, 48000);
  const fs::path file = encode(src, 2, 48000, {"-c:a", "pcm_s16le"}, "long.wav");
  const std::size_t whole = src.size() * 4;
  for (const std::size_t budget : {std::size_t{0}, kCacheWriteBufferBytes, whole / 2, whole - 1}) {
    const std::uint64_t next_id = peek_next_asset_id();
    auto r = import_audio_file(file, 48000,
                               [&](const CacheFile&) -> CoreResult<std::unique_ptr<ByteSink>> {
                                 return std::make_unique<FailingSink>(budget);
                               });
    ASSERT_FALSE(r.has_value()) << budget;
    EXPECT_EQ(r.error().display(), "I/O error: disk full") << budget;
    EXPECT_EQ(test::count_sf32(), 0u) << budget;
    EXPECT_EQ(peek_next_asset_id(), next_id) << budget;
  }
  // A sink that cannot be opened at all.
  auto r =
      import_audio_file(file, 48000, [](const CacheFile&) -> CoreResult<std::unique_ptr<ByteSink>> {
        return std::unexpected(CoreError::io("no second handle"));
      });
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(), "I/O error: no second handle");
  EXPECT_EQ(test::count_sf32(), 0u);
  // The same file imports with the real sink.
  auto ok = import_audio_file(file, 48000);
  ASSERT_TRUE(ok.has_value()) << ok.error().display();
  EXPECT_EQ((*ok)->total_frames(), 200000u);
}

// read(2) over a disk whose bytes from `bad_from` on cannot be read: a read
// there fails with `err` (0: the file seems to end there). Every other call
// is first interrupted by a signal, which must change nothing.
core::ReadCall failing_read(std::size_t bad_from, int err) {
  auto calls = std::make_shared<int>(0);
  return [calls, bad_from, err](int fd, void* data, std::size_t n) -> ssize_t {
    if (++*calls % 2 == 1) {
      errno = EINTR;
      return -1;
    }
    const auto at = static_cast<std::size_t>(::lseek(fd, 0, SEEK_CUR));
    if (at >= bad_from) {
      if (err == 0) {
        return 0;
      }
      errno = err;
      return -1;
    }
    return ::read(fd, data, std::min(n, bad_from - at));
  };
}

TEST(MediaImport, AFailingReadIsADecodeErrorAndTheEndOfTheFileIsNot) {
  // A disk that fails mid-file (or a network share that drops) once gave a
  // clip cut short and "Imported". Only the end of the file ends an import
  // early; every other read failure fails it and leaves nothing behind.
  const auto src = make_signal(48000, 2, 48000);
  const fs::path file = encode(src, 2, 48000, {"-c:a", "pcm_s16le"}, "disk.wav");
  const std::size_t whole = fs::file_size(file);
  const std::size_t header = whole - src.size() * 2;  // 16-bit samples
  struct Case {
    std::size_t bad_from;
    int err;
    const char* display;  // nullptr: imports
  };
  const Case cases[] = {
      {60000, EIO, "Audio decode error: Input/output error"},
      {60000, ESTALE, "Audio decode error: Stale file handle"},
      {whole / 2, ENXIO, "Audio decode error: No such device or address"},
      {60000, 0, nullptr},
      {whole + 1, EIO, nullptr},  // never read: the whole file imports
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "errno " << c.err << " from byte " << c.bad_from);
    const std::uint64_t next_id = peek_next_asset_id();
    auto r =
        import_audio_file(file, 48000, model::open_cache_sink, failing_read(c.bad_from, c.err));
    if (c.display != nullptr) {
      ASSERT_FALSE(r.has_value()) << (*r)->total_frames() << " frames imported";
      EXPECT_EQ(r.error().kind(), CoreError::Kind::Decode);
      EXPECT_EQ(r.error().display(), c.display);
      EXPECT_EQ(peek_next_asset_id(), next_id);
    } else {
      ASSERT_TRUE(r.has_value()) << r.error().display();
      EXPECT_EQ((*r)->total_frames(), (std::min(c.bad_from, whole) - header) / 4);
      EXPECT_NEAR((*r)->samples()[200], src[200], 1.0 / 32768);
    }
  }
  EXPECT_EQ(test::count_sf32(), 0u);
}

TEST(MediaImport, NamesAndHints) {
  struct Case {
    const char* path;
    const char* hint;
  };
  const Case cases[] = {{"/x/song.mp3", "mp3"}, {"/x/archive.tar.gz", "gz"}, {"/x/.wav", ""},
                        {"/x/README", ""},      {"a.b/noext", ""},           {"/x/a.\xff", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(import_extension_hint(c.path), c.hint) << c.path;
  }
  EXPECT_TRUE(is_valid_utf8("Tiếng Việt.wav"));
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));      // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // surrogate

  const auto src = make_signal(100, 2, 48000);
  const fs::path good = encode(src, 2, 48000, {"-c:a", "pcm_f32le"}, "b\xff.wav");
  auto a = import_audio_file(good, 48000);
  ASSERT_TRUE(a.has_value()) << a.error().display();
  EXPECT_EQ((*a)->name(), "Audio");
}

}  // namespace
}  // namespace vorlane::media
