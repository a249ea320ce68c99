#include "dsp/spectrogram.hpp"

#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "dsp/numeric.hpp"

namespace vorlane::dsp {
namespace {

Rgba pixel(const SpectrogramPixels& img, std::uint32_t width, std::uint32_t row,
           std::uint32_t col) {
  const std::size_t o = (static_cast<std::size_t>(row) * width + col) * 4;
  return {img[o], img[o + 1], img[o + 2], img[o + 3]};
}

int brightness(const Rgba& p) {
  return p[0] + p[1] + p[2];
}

// Row of the brightest pixel in a column (the first one on ties).
std::uint32_t brightest_row(const SpectrogramPixels& img, std::uint32_t width, std::uint32_t height,
                            std::uint32_t col) {
  std::uint32_t best = 0;
  for (std::uint32_t r = 1; r < height; ++r) {
    if (brightness(pixel(img, width, r, col)) > brightness(pixel(img, width, best, col))) {
      best = r;
    }
  }
  return best;
}

std::vector<float> sine(std::size_t n, float freq, float rate, float amp) {
  std::vector<float> s(n);
  for (std::size_t i = 0; i < n; ++i) {
    s[i] = amp * std::sin(kTwoPi * freq * static_cast<float>(i) / rate);
  }
  return s;
}

TEST(SpectrogramSetup, FftLengthIsClampedThenRoundedUpToAPowerOfTwo) {
  const std::pair<std::uint64_t, std::size_t> cases[] = {
      {0, 256},     {100, 256},
      {256, 256},   {257, 512},
      {1000, 1024}, {2048, 2048},
      {3000, 4096}, {4096, 4096},
      {5000, 4096}, {std::numeric_limits<std::uint64_t>::max(), 4096}};
  for (const auto& [requested, n] : cases) {
    EXPECT_EQ(spectrogram_fft_length(requested), n) << requested;
  }
}

TEST(SpectrogramSetup, ColourTablesRunFromTheFirstStopToTheLast) {
  for (std::uint8_t m = 0; m < 4; ++m) {
    const auto map = static_cast<ColorMap>(m);
    const auto stops = color_map_stops(map);
    const ColorTable& t = color_table(map);
    EXPECT_EQ(t[0], (Rgba{stops.front().r, stops.front().g, stops.front().b, 255})) << int(m);
    EXPECT_EQ(t[255], (Rgba{stops.back().r, stops.back().g, stops.back().b, 255})) << int(m);
    for (const Rgba& px : t) {
      ASSERT_EQ(px[3], 255);
    }
  }
  // 51/255 is exactly the stop at 0.2; 128/255 lies between Mono's two stops.
  EXPECT_EQ(color_table(ColorMap::Magma)[51], (Rgba{34, 17, 80, 255}));
  EXPECT_EQ(color_table(ColorMap::Mono)[128], (Rgba{128, 130, 136, 255}));
  EXPECT_EQ(color_table(ColorMap::Classic)[191], (Rgba{235, 68, 52, 255}));
  // Unknown map bytes draw as Magma.
  EXPECT_EQ(&color_table(static_cast<ColorMap>(9)), &color_table(ColorMap::Magma));
  // A value no stop pair covers is opaque black.
  const ColorStop partial[] = {{0.5f, 200, 200, 200}, {1.0f, 255, 255, 255}};
  EXPECT_EQ(build_color_table(partial)[0], (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(build_color_table(partial)[255], (Rgba{255, 255, 255, 255}));
}

TEST(SpectrogramSetup, RowMapRunsFromNyquistDownToZeroOrFmin) {
  const std::size_t bins = 1025;
  // Height 1: the single row is the Nyquist frequency.
  for (bool log : {false, true}) {
    const auto one = spectrogram_row_bins(48000, 1, bins, log);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].lower, 1024u);
    EXPECT_EQ(one[0].upper, 1024u);
    EXPECT_FLOAT_EQ(one[0].fraction, 0.0f);
  }
  const auto lin = spectrogram_row_bins(48000, 100, bins, false);
  EXPECT_EQ(lin.front().lower, 1024u);
  EXPECT_EQ(lin.back().lower, 0u);
  EXPECT_EQ(lin.back().upper, 1u);
  EXPECT_FLOAT_EQ(lin.back().fraction, 0.0f);
  // Log axis ends at fmin = 30 Hz: 30 / 24000 * 1024 = 1.28.
  const auto lg = spectrogram_row_bins(48000, 100, bins, true);
  EXPECT_EQ(lg.back().lower, 1u);
  EXPECT_EQ(lg.back().upper, 2u);
  EXPECT_NEAR(lg.back().fraction, 0.28f, 1e-3f);
  for (std::size_t j = 1; j < 100; ++j) {
    EXPECT_LE(lin[j].lower + lin[j].fraction, lin[j - 1].lower + lin[j - 1].fraction);
    EXPECT_LE(lg[j].lower + lg[j].fraction, lg[j - 1].lower + lg[j - 1].fraction);
  }
  // A low rate still spans a 1000 Hz Nyquist: at 1000 Hz the top row is
  // 1000/1000 of the way, at 0 Hz rate the same.
  EXPECT_EQ(spectrogram_row_bins(0, 4, bins, false).front().lower, 1024u);
}

TEST(Spectrogram, SilenceAndEmptyRangesGiveTheFirstColourEverywhere) {
  const std::vector<float> silence(20000, 0.0f);
  for (std::uint8_t m = 0; m < 4; ++m) {
    for (bool log : {false, true}) {
      SpectrogramSettings s;
      s.color_map = static_cast<ColorMap>(m);
      s.log_frequency = log;
      for (const std::span<const float> range :
           {std::span<const float>(silence), std::span<const float>()}) {
        const auto img = render_spectrogram_image(range, 48000, 37, 19, s);
        ASSERT_EQ(img.size(), 37u * 19u * 4u);
        const Rgba first = color_table(s.color_map)[0];
        for (std::size_t i = 0; i < img.size(); i += 4) {
          ASSERT_EQ((Rgba{img[i], img[i + 1], img[i + 2], img[i + 3]}), first)
              << int(m) << " " << log << " " << range.size();
        }
      }
    }
  }
}

TEST(Spectrogram, ZeroSizeGivesAnEmptyPicture) {
  const auto s = sine(4096, 1000, 48000, 0.5f);
  EXPECT_TRUE(render_spectrogram_image(s, 48000, 0, 64, {}).empty());
  EXPECT_TRUE(render_spectrogram_image(s, 48000, 64, 0, {}).empty());
}

// Silence in the first half, a full-scale sine in the second: the tone must
// light its row, and only in the right-hand columns. Catches flipped axes and
// swapped rows/columns.
TEST(Spectrogram, SineLightsTheExpectedRowInTheExpectedColumns) {
  const std::uint32_t rate = 48000, width = 64, height = 128;
  struct Case {
    bool log;
    std::uint32_t row;
  };
  for (const Case c : {Case{false, 111}, Case{true, 40}, Case{true, 100}}) {
    // The frequency of the row: linear u * nyq, log fmin * (nyq/fmin)^u.
    const double u = 1.0 - c.row / 127.0;
    const double freq = c.log ? 30.0 * std::pow(800.0, u) : u * 24000.0;
    std::vector<float> samples(96000, 0.0f);
    const auto tone = sine(48000, static_cast<float>(freq), 48000, 1.0f);
    std::copy(tone.begin(), tone.end(), samples.begin() + 48000);

    SpectrogramSettings s;
    s.fft_size = 4096;
    s.color_map = ColorMap::Mono;
    s.log_frequency = c.log;
    const auto img = render_spectrogram_image(samples, rate, width, height, s);
    ASSERT_EQ(img.size(), width * height * 4u);
    const Rgba dark = color_table(ColorMap::Mono)[0];
    // Column 31 is centred at frame 47250: its window ends before the tone.
    for (std::uint32_t col = 0; col < 31; ++col) {
      for (std::uint32_t row = 0; row < height; ++row) {
        ASSERT_EQ(pixel(img, width, row, col), dark) << col << " " << row;
      }
    }
    // Columns 33 to 62 (centres 50250 to 93750) hold only the tone; column 63
    // reaches past the end, and the cut-off edge is broadband.
    for (std::uint32_t col = 33; col < width - 1; ++col) {
      const std::uint32_t r = brightest_row(img, width, height, col);
      EXPECT_NEAR(r, c.row, 1) << c.log << " col " << col;
      // A full-scale sine reaches about 0 dB, above the -5 dB ceiling.
      EXPECT_EQ(pixel(img, width, c.row, col), color_table(ColorMap::Mono)[255]) << col;
      EXPECT_EQ(pixel(img, width, 0, col), dark) << "Nyquist row lit in col " << col;
    }
  }
}

TEST(Spectrogram, ResultDoesNotDependOnTheNumberOfThreads) {
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.0f, 0.1f);
  std::vector<float> samples(200000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = noise(rng) + 0.3f * std::sin(0.01f * static_cast<float>(i * (i % 977)) * 1e-3f);
  }
  SpectrogramSettings s;
  s.fft_size = 2048;
  s.color_map = ColorMap::Inferno;
  SpectrogramPixels one, many, three;
  tbb::task_arena(1).execute([&] { one = render_spectrogram_image(samples, 44100, 301, 77, s); });
  tbb::task_arena(3).execute([&] { three = render_spectrogram_image(samples, 44100, 301, 77, s); });
  many = render_spectrogram_image(samples, 44100, 301, 77, s);
  ASSERT_EQ(one.size(), 301u * 77u * 4u);
  EXPECT_EQ(one, many);
  EXPECT_EQ(one, three);
}

TEST(Spectrogram, RangeNarrowerThanSixDbIsWidenedToSix) {
  const auto samples = sine(30000, 440, 48000, 0.01f);
  SpectrogramSettings narrow, six;
  narrow.floor_db = six.floor_db = -60.0f;
  narrow.ceiling_db = -58.0f;
  six.ceiling_db = -54.0f;
  EXPECT_EQ(render_spectrogram_image(samples, 48000, 40, 60, narrow),
            render_spectrogram_image(samples, 48000, 40, 60, six));
}

// Records what the renderer reads, and produces a tone on the fly so that a
// range of a billion frames costs nothing to hold.
class ProbeSource final : public MonoSource {
 public:
  explicit ProbeSource(std::uint64_t len) : len_(len) {}
  std::uint64_t length() const noexcept override { return len_; }
  void read(std::uint64_t first, std::span<float> out) const noexcept override {
    if (first + out.size() > len_) {
      out_of_range_ = true;
    }
    total_ += out.size();
    std::uint64_t lo = lowest_.load();
    while (first < lo && !lowest_.compare_exchange_weak(lo, first)) {
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = std::sin(0.3f * static_cast<float>((first + i) % 100000));
    }
  }
  mutable std::atomic<bool> out_of_range_{false};
  mutable std::atomic<std::uint64_t> total_{0};
  mutable std::atomic<std::uint64_t> lowest_{std::numeric_limits<std::uint64_t>::max()};

 private:
  std::uint64_t len_;
};

TEST(Spectrogram, ReadsOnlyTheSamplesEachColumnNeeds) {
  SpectrogramSettings s;
  s.fft_size = 2048;
  const ProbeSource huge(1'000'000'000);
  const auto img = render_spectrogram_image(huge, 48000, 64, 32, s);
  EXPECT_EQ(img.size(), 64u * 32u * 4u);
  EXPECT_FALSE(huge.out_of_range_);
  EXPECT_LE(huge.total_, 64u * 2048u);

  // A range shorter than one window: every column's window reaches past both
  // ends, is zero-padded, and reads only frames that exist.
  const ProbeSource tiny(300);
  render_spectrogram_image(tiny, 48000, 8, 16, s);
  EXPECT_FALSE(tiny.out_of_range_);
  EXPECT_EQ(tiny.lowest_, 0u);
  EXPECT_EQ(tiny.total_, 8u * 300u);
}

TEST(Spectrogram, ZeroPaddedWindowIsNotShifted) {
  // A click at frame 0: column 0 (centre 16, window -1008..1039) must see it
  // at window position 1008 where the Hann window is near 1, so it is bright;
  // a shifted window would put it at position 0, where the window is 0.
  std::vector<float> samples(2048, 0.0f);
  samples[0] = 1.0f;
  SpectrogramSettings s;
  s.fft_size = 2048;
  s.floor_db = -90.0f;
  s.ceiling_db = -60.0f;
  s.color_map = ColorMap::Mono;
  const auto img = render_spectrogram_image(samples, 48000, 64, 8, s);
  // Click power (4/N)^2 * ~1 = -54 dB in every bin: top of the range.
  EXPECT_EQ(pixel(img, 64, 4, 0), color_table(ColorMap::Mono)[255]);
}

TEST(Spectrogram, DownmixSourceMatchesAPreparedMonoRange) {
  const std::uint32_t frames = 30000;
  for (std::uint32_t channels : {1u, 2u, 3u}) {
    std::vector<float> interleaved(static_cast<std::size_t>(frames) * channels);
    for (std::size_t i = 0; i < interleaved.size(); ++i) {
      interleaved[i] = std::sin(0.001f * static_cast<float>(i) * static_cast<float>(i % 7 + 1));
    }
    // The range runs 5000 frames past the end of the audio: those read as 0.
    const std::uint64_t start = 10000, end = frames + 5000;
    std::vector<float> mono(end - start, 0.0f);
    for (std::uint64_t f = start; f < frames; ++f) {
      const float* px = interleaved.data() + f * channels;
      mono[f - start] = channels == 1 ? px[0] : (px[0] + px[1]) * 0.5f;
    }
    SpectrogramSettings s;
    s.fft_size = 512;
    const InterleavedDownmixSource src(interleaved, channels, start, end);
    EXPECT_EQ(src.length(), end - start);
    EXPECT_EQ(render_spectrogram_image(src, 44100, 50, 40, s),
              render_spectrogram_image(mono, 44100, 50, 40, s))
        << channels;
  }
  EXPECT_EQ(InterleavedDownmixSource({}, 2, 10, 5).length(), 0u);
}

TEST(Spectrogram, HostileInputsGiveAPictureWithoutFaults) {
  std::vector<float> samples(5000, 0.25f);
  samples[100] = std::numeric_limits<float>::quiet_NaN();
  samples[3000] = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const SpectrogramSettings settings[] = {
      {0, -90.0f, -5.0f, ColorMap::Magma, true},
      {1u << 30, nan, nan, ColorMap::Classic, false},
      {512, -5.0f, -90.0f, static_cast<ColorMap>(200), true},
  };
  for (const auto& s : settings) {
    for (std::uint32_t rate : {0u, 8000u, 192000u}) {
      const auto img = render_spectrogram_image(samples, rate, 33, 9, s);
      ASSERT_EQ(img.size(), 33u * 9u * 4u);
      for (std::size_t i = 3; i < img.size(); i += 4) {
        ASSERT_EQ(img[i], 255);
      }
    }
  }
}

}  // namespace
}  // namespace vorlane::dsp
