/*
 * Tests the min, max and RMS peak pyramid, and the recording sink that writes audio and keeps live
 * peak bins for it. build_peak_pyramid reads interleaved samples into levels of 64, 256, 1024,
 * 4096 and 16384 frames per bin, each level built from the one below it. The streaming
 * PeakPyramidBuilder and the parallel build must agree bit for bit. RecordingSink drops partial
 * frames, writes through a ByteSink through a small buffer, turns silence into skips when the sink
 * allows it, and exposes its completed level-0 bins together with a running bin for each channel.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tbb/global_control.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "model/peak_pyramid.hpp"

namespace vorlane::model {
using core::CoreError;
using core::CoreResult;

namespace {

// Stands in for infinite samples and is also the reset value of an empty running bin's min and
// max.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Without one whole frame there is nothing to bin: a single sample at two channels gives no
// levels.
TEST(PeakPyramid, EmptyAndPartialFrameHaveNoLevels) {
  EXPECT_TRUE(build_peak_pyramid({}, 2).empty());
  const std::vector<float> one{0.5f};
  EXPECT_TRUE(build_peak_pyramid(one, 2).empty());
}

// A single frame still gets one partial bin per channel at every one of the five levels.
TEST(PeakPyramid, OneSilentFrameGivesFiveLevels) {
  const std::vector<float> s{0.0f, 0.0f};
  const PeakPyramid p = build_peak_pyramid(s, 2);
  ASSERT_EQ(p.levels.size(), 5u);
  const std::uint64_t fpb[] = {64, 256, 1024, 4096, 16384};
  for (std::size_t l = 0; l < 5; ++l) {
    EXPECT_EQ(p.levels[l].frames_per_bin, fpb[l]);
    ASSERT_EQ(p.levels[l].channels.size(), 2u);
    for (const auto& ch : p.levels[l].channels) {
      ASSERT_EQ(ch.size(), 1u);
      EXPECT_EQ(ch[0], (PeakBin{0, 0, 0}));
    }
  }
}

TEST(PeakPyramid, SixtyFiveFramesAndCoarserRms) {
  std::vector<float> s(65, 0.5f);
  s[64] = -1.0f;
  const PeakPyramid p = build_peak_pyramid(s, 1);
  ASSERT_EQ(p.levels[0].channels[0].size(), 2u);
  EXPECT_EQ(p.levels[0].channels[0][0], (PeakBin{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(p.levels[0].channels[0][1], (PeakBin{-1.0f, -1.0f, 1.0f}));
  ASSERT_EQ(p.levels[1].channels[0].size(), 1u);
  const PeakBin b = p.levels[1].channels[0][0];
  EXPECT_EQ(b.min, -1.0f);
  EXPECT_EQ(b.max, 0.5f);
  EXPECT_FLOAT_EQ(b.rms, std::sqrt((0.25f + 1.0f) / 2.0f));
}

// A NaN bin stores 0 for min and max and NaN for RMS. A +inf sample stores max 0 and RMS inf.
// Level 1 is built from the stored zeros, so its min and max are 0 while the NaN RMS carries
// upward.
TEST(PeakPyramid, NonFiniteRules) {
  std::vector<float> s(128, 0.25f);
  for (int i = 0; i < 64; ++i) {
    s[i] = NAN;
  }
  s[100] = kInf;
  const PeakPyramid p = build_peak_pyramid(s, 1);
  const PeakBin nan_bin = p.levels[0].channels[0][0];
  EXPECT_EQ(nan_bin.min, 0.0f);
  EXPECT_EQ(nan_bin.max, 0.0f);
  EXPECT_TRUE(std::isnan(nan_bin.rms));
  const PeakBin inf_bin = p.levels[0].channels[0][1];
  EXPECT_EQ(inf_bin.min, 0.25f);
  EXPECT_EQ(inf_bin.max, 0.0f);  // +inf stored as 0
  EXPECT_EQ(inf_bin.rms, kInf);
  // Coarser levels build on the stored values (0 for the non-finite ones).
  EXPECT_EQ(p.levels[1].channels[0][0].min, 0.0f);
  EXPECT_EQ(p.levels[1].channels[0][0].max, 0.0f);
  EXPECT_TRUE(std::isnan(p.levels[1].channels[0][0].rms));
}

TEST(PeakPyramid, BinCountsAndThreadIndependence) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  for (std::uint16_t ch : {1, 2, 3}) {
    // 50152 frames give ceil(50152 / 64) = 784 level-0 bins, then 196, 49, 13 and 4 bins, each
    // count being ceil(n / 4) of the one below.
    const std::size_t frames = 16384 * 3 + 1000;
    std::vector<float> s(frames * ch);
    for (float& x : s) {
      x = d(rng);
    }
    PeakPyramid one;
    {
      // Caps TBB at one thread only within this scope, so the run below it uses the default
      // parallelism.
      tbb::global_control gc(tbb::global_control::max_allowed_parallelism, 1);
      one = build_peak_pyramid(s, ch);
    }
    const PeakPyramid many = build_peak_pyramid(s, ch);
    EXPECT_EQ(one, many);
    std::size_t n = (frames + 63) / 64;
    for (const PeakLevel& l : many.levels) {
      ASSERT_EQ(l.channels.size(), ch);
      EXPECT_EQ(l.channels[ch - 1].size(), n);
      n = (n + 3) / 4;
    }
    // Channel c of frame f is read from its own lane.
    EXPECT_EQ(many.levels[0].channels[ch - 1][0].max, [&] {
      // Takes the maximum of the last channel over the first 64 frames by striding through the
      // interleaved samples from offset ch - 1.
      float m = -kInf;
      for (std::size_t f = 0; f < 64; ++f) {
        m = std::max(m, s[f * ch + ch - 1]);
      }
      return m;
    }());
  }
}

TEST(PeakPyramid, BuilderFedInPiecesMatchesTheWholeBuildBitForBit) {
  // Pieces of any size, frames split between pieces, bins of every kind of
  // sample: the streaming builder and the parallel build agree exactly.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> d(-1.5f, 1.5f);
  for (const std::uint16_t ch : {std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{3}}) {
    for (const std::size_t frames :
         {std::size_t{1}, std::size_t{64}, std::size_t{65}, std::size_t{16384 * 2 + 333}}) {
      // Multi-channel input gets one extra sample, which b.frames() must not count.
      std::vector<float> s(frames * ch + (ch > 1 ? 1 : 0));  // plus a partial frame
      for (float& x : s) {
        x = d(rng);
      }
      // Every 97th sample becomes NaN and every 1013th sample becomes an infinity, so most bins
      // mix finite and non-finite values.
      for (std::size_t i = 0; i < s.size(); i += 97) {
        s[i] = NAN;
      }
      for (std::size_t i = 5; i < s.size(); i += 1013) {
        s[i] = (i & 1) != 0 ? kInf : -kInf;
      }
      const PeakPyramid whole = build_peak_pyramid(s, ch);
      for (const std::size_t piece :
           {std::size_t{1}, std::size_t{7}, std::size_t{128}, std::size_t{65536}}) {
        PeakPyramidBuilder b(ch);
        // Piece sizes are counted in samples, so pieces of 1, 7 or 128 split frames across calls
        // to add.
        for (std::size_t i = 0; i < s.size(); i += piece) {
          b.add(std::span<const float>(s).subspan(i, std::min(piece, s.size() - i)));
        }
        EXPECT_EQ(b.frames(), frames);
        const PeakPyramid built = std::move(b).finish();
        ASSERT_EQ(built.levels.size(), whole.levels.size());
        for (std::size_t l = 0; l < whole.levels.size(); ++l) {
          for (std::size_t c = 0; c < ch; ++c) {
            const auto& x = whole.levels[l].channels[c];
            const auto& y = built.levels[l].channels[c];
            ASSERT_EQ(x.size(), y.size());
            // Bits, so that NaN bins compare too.
            EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(PeakBin)), 0)
                << "channels " << ch << " frames " << frames << " piece " << piece;
          }
        }
      }
    }
  }
  // A builder that was never fed finishes with no levels.
  EXPECT_TRUE(PeakPyramidBuilder(2).finish().empty());
}

class NullSink final : public ByteSink {
 public:
  // Counts the bytes in count_ if it is set. When fail is set, write_all returns an io error
  // instead. Only write_all is overridden.
  explicit NullSink(std::size_t* count = nullptr) : count_(count) {}
  std::size_t* count_;
  bool fail = false;
  CoreResult<void> write_all(std::span<const std::byte> b) override {
    if (fail) {
      return std::unexpected(CoreError::io("disk full"));
    }
    if (count_ != nullptr) {
      *count_ += b.size();
    }
    return {};
  }
};

TEST(RecordingSink, PartialFramesAreDropped) {
  std::size_t bytes = 0;
  // Five samples at two channels make two frames; the odd fifth sample is dropped, which gives 2 ×
  // 2 × 4 = 16 bytes.
  RecordingSink sink(2, std::make_unique<NullSink>(&bytes));
  const std::vector<float> five{1, 2, 3, 4, 5};
  ASSERT_TRUE(write_recording_block(sink, five).has_value());
  EXPECT_EQ(sink.frames_written(), 2u);
  ASSERT_TRUE(write_recording_block(sink, std::span(five).first(1)).has_value());
  EXPECT_EQ(sink.frames_written(), 2u);
  ASSERT_TRUE(sink.finish().has_value());
  EXPECT_EQ(bytes, 16u);
}

TEST(RecordingSink, BinCompletesAfterSixtyFourFramesInAnyBlocking) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> s(2 * 1000);
  for (float& x : s) {
    x = d(rng);
  }
  const PeakPyramid batch = build_peak_pyramid(s, 2);
  for (std::size_t block : {1u, 7u, 64u, 500u}) {
    RecordingSink sink(2, std::make_unique<NullSink>());
    std::size_t f = 0;
    while (f < 64) {
      // Feeds exactly 64 frames in blocks of the given size, so the bin closes on the last sample
      // whatever the blocking.
      const std::size_t n = std::min(block, 64 - f);
      ASSERT_TRUE(write_recording_block(sink, std::span(s).subspan(2 * f, 2 * n)).has_value());
      f += n;
    }
    const auto bins = sink.live_bins();
    ASSERT_EQ(bins[0].size(), 1u) << block;
    ASSERT_EQ(bins[1].size(), 1u);
    EXPECT_EQ(sink.pending_frames(), 0u);
    // After the bin closes, the running bin is back at its empty values: +inf, -inf and 0.
    const auto r = sink.running(1);
    EXPECT_EQ(r.min, kInf);
    EXPECT_EQ(r.max, -kInf);
    EXPECT_EQ(r.sum_sq, 0.0f);
    // The rest streamed: every complete bin equals the batch build.
    ASSERT_TRUE(write_recording_block(sink, std::span(s).subspan(128)).has_value());
    const auto all = sink.live_bins();
    ASSERT_EQ(all[0].size(), 1000u / 64);
    for (std::size_t c = 0; c < 2; ++c) {
      for (std::size_t i = 0; i < all[c].size(); ++i) {
        EXPECT_EQ(all[c][i], batch.levels[0].channels[c][i]);
      }
    }
  }
}

TEST(RecordingSink, WriteFailureChangesNothing) {
  auto owned = std::make_unique<NullSink>();
  owned->fail = true;
  RecordingSink sink(1, std::move(owned));
  // 70000 samples overflow the buffer and force a write. When that write fails, the frame count,
  // the bins and the pending frames all stay at zero.
  std::vector<float> big(70000, 0.5f);  // more than the write buffer holds
  auto r = write_recording_block(sink, big);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(sink.frames_written(), 0u);
  EXPECT_TRUE(sink.live_bins()[0].empty());
  EXPECT_EQ(sink.pending_frames(), 0u);
}

// The real cache file's writing handle, counting the bytes it is asked to
// write: what a slow disk would spend its time on.
class CountingFileSink final : public ByteSink {
 public:
  // Counts only the bytes passed to write_all. Skips go straight to the real sink without being
  // counted.
  CountingFileSink(std::unique_ptr<ByteSink> real, std::size_t* written)
      : real_(std::move(real)), written_(written) {}
  CoreResult<void> write_all(std::span<const std::byte> b) override {
    *written_ += b.size();
    return real_->write_all(b);
  }
  CoreResult<void> skip(std::uint64_t bytes) override { return real_->skip(bytes); }

 private:
  std::unique_ptr<ByteSink> real_;
  std::size_t* written_;
};

TEST(RecordingSink, SilenceCostsTheDiskNothingAndReadsBackAsZeros) {
  // Dropped frames of a recording on a slow disk: written as zeros they took
  // the disk's time from the audio after them.
  auto file = create_cache_file();
  ASSERT_TRUE(file.has_value());
  auto handle = open_cache_sink(*file);
  ASSERT_TRUE(handle.has_value());
  std::size_t written = 0;
  RecordingSink sink(2, std::make_unique<CountingFileSink>(std::move(*handle), &written), 64, 64);
  // Frame 0 is (-1, 2), then 100 silent frames, then frame 101 is (3, -4), at samples 202 and 203.
  // Another 50 silent frames make 152 frames, 1216 bytes on disk, of which only 16 were written.
  const std::vector<float> first{-1, 2}, second{3, -4};
  ASSERT_TRUE(write_recording_block(sink, first).has_value());
  ASSERT_TRUE(write_recording_silence(sink, 100).has_value());
  ASSERT_TRUE(write_recording_block(sink, second).has_value());
  ASSERT_TRUE(write_recording_silence(sink, 50).has_value());  // the take ends in silence
  EXPECT_EQ(sink.frames_written(), 152u);
  ASSERT_TRUE(sink.finish().has_value());
  EXPECT_EQ(written, 16u) << "only the two frames of audio were written";

  std::vector<float> back(152 * 2, 7.0f);
  ASSERT_EQ(::pread(file->fd(), back.data(), back.size() * sizeof(float), 0),
            static_cast<ssize_t>(back.size() * sizeof(float)))
      << "the file is as long as the take";
  std::vector<float> expected(152 * 2, 0.0f);
  expected[0] = -1;
  expected[1] = 2;
  expected[202] = 3;
  expected[203] = -4;
  EXPECT_EQ(back, expected);
  struct stat st {};
  ASSERT_EQ(::fstat(file->fd(), &st), 0);
  EXPECT_EQ(st.st_size, 152 * 2 * 4);

  // The live bins count the silence: two bins done, 24 frames pending.
  const auto bins = sink.live_bins();
  ASSERT_EQ(bins[0].size(), 2u);
  // Bin 0 covers frames 0 to 63. The silence gives max 0, and the RMS is sqrt(1 / 64). Bin 1
  // covers frames 64 to 127 and holds frame 101, which leaves 152 - 128 = 24 frames pending.
  EXPECT_EQ(bins[0][0], (PeakBin{-1.0f, 0.0f, std::sqrt(1.0f / 64.0f)}));
  EXPECT_EQ(bins[1][1], (PeakBin{-4.0f, 0.0f, std::sqrt(16.0f / 64.0f)}));
  EXPECT_EQ(sink.pending_frames(), 24u);
}

TEST(RecordingSink, ABlockThatDoesNotFitGoesOutWithTheBufferInOneWrite) {
  // Storage that charges by the call: filling the buffer, writing it and
  // keeping the rest for later spent a call for every buffer's worth, and
  // the writer of a recording fell behind on such a disk.
  class CallLog final : public ByteSink {
   public:
    explicit CallLog(std::vector<std::vector<float>>* calls) : calls_(calls) {}
    CoreResult<void> write_all(std::span<const std::byte> b) override {
      // A plain write is logged as a joined write with an empty second part, so each sink call is
      // one entry.
      return write_all_joined(b, {});
    }
    CoreResult<void> write_all_joined(std::span<const std::byte> first,
                                      std::span<const std::byte> second) override {
      std::vector<std::byte> call(first.begin(), first.end());
      call.insert(call.end(), second.begin(), second.end());
      std::vector<float>& floats = calls_->emplace_back(call.size() / 4);
      std::memcpy(floats.data(), call.data(), call.size());
      return {};
    }

   private:
    std::vector<std::vector<float>>* calls_;
  };
  std::vector<std::vector<float>> calls;
  RecordingSink sink(1, std::make_unique<CallLog>(&calls), 64, 16);  // four samples held
  // {1,2,3} is held. {4,5,6} does not fit beside it, so both go out in one joined call. {7,8,9}
  // and {10} fill the four slots, and {11..16} leaves with them.
  for (const std::vector<float>& block :
       {std::vector<float>{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10}, {11, 12, 13, 14, 15, 16}}) {
    ASSERT_TRUE(write_recording_block(sink, block).has_value());
  }
  ASSERT_TRUE(sink.finish().has_value());
  EXPECT_EQ(calls, (std::vector<std::vector<float>>{{1, 2, 3, 4, 5, 6},
                                                    {7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}));
  EXPECT_EQ(sink.frames_written(), 16u);
}

TEST(RecordingSink, SilenceOnASinkThatCannotSkipIsWrittenAsZeros) {
  std::size_t bytes = 0;
  RecordingSink sink(1, std::make_unique<NullSink>(&bytes));
  // NullSink has no skip of its own, so the 10000 silent frames reach it as 40000 bytes of zeros.
  ASSERT_TRUE(write_recording_silence(sink, 10000).has_value());
  ASSERT_TRUE(sink.finish().has_value());
  EXPECT_EQ(bytes, 40000u);
  EXPECT_EQ(sink.frames_written(), 10000u);
}

}  // namespace
}  // namespace vorlane::model
