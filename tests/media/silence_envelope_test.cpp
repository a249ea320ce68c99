// The silence search measured once into window levels, block by block, must
// find what a search over the whole range mixed into two buffers finds: the
// same kept ranges, so the same cuts and the same saved seconds, for every
// setting.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "media/silence_truncation.hpp"
#include "model/clip_render.hpp"
#include "support/clip_fixtures.hpp"

namespace vorlane::media {
namespace {

using model::Selection;
using model::Track;

/// Pieces of `piece_s` seconds at the given amplitudes (0: digital silence)
/// of a 330 Hz tone.
model::AssetHandle pieces(std::uint32_t rate, double piece_s, const std::vector<float>& amps) {
  const auto piece = static_cast<std::size_t>(piece_s * rate);
  std::vector<float> s(piece * amps.size(), 0.0f);
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = amps[i / piece] *
           static_cast<float>(std::sin(2.0 * 3.141592653589793 * 330.0 * static_cast<double>(i) /
                                       static_cast<double>(rate)));
  }
  return test::dual_mono_asset(s, rate, "p");
}

Track track_of(std::vector<model::Clip> clips) {
  Track t;
  t.id = model::next_id();
  t.name = "t";
  t.clips = std::move(clips);
  return t;
}

struct WholeMix {
  std::vector<float> left;
  std::vector<float> right;
};

/// The whole range mixed into two buffers, as the search did before it was
/// measured in blocks.
WholeMix whole_range_mix(const model::Timeline& tl) {
  const auto range = find_tool_range(tl);
  const std::uint64_t n = range->frames();
  std::vector<float> mix_l(n, 0.0f), mix_r(n, 0.0f), l(n), r(n);
  for (const Track& t : tl.tracks) {
    if (!track_in_scope(*range, t) || t.muted) {
      continue;
    }
    model::render_clip_block(t.clips, range->start, l, r);
    for (std::uint64_t i = 0; i < n; ++i) {
      mix_l[i] += l[i];
      mix_r[i] += r[i];
    }
  }
  return {std::move(mix_l), std::move(mix_r)};
}

struct Fixture {
  const char* name;
  model::Timeline tl;
};

std::vector<Fixture> fixtures() {
  std::vector<Fixture> all;
  {
    // Two tracks offset against each other, several blocks long, quiet
    // pieces near the thresholds.
    model::Timeline tl = model::new_project(48000);
    const auto a = pieces(48000, 0.7, {0.5f, 0.0f, 0.02f, 0.5f, 0.0f, 0.0f, 0.003f, 0.4f, 0.0f});
    tl.tracks.push_back(track_of({test::whole_clip(a, 0)}));
    tl.tracks.push_back(track_of({test::whole_clip(a, 30011)}));
    all.push_back({"two offset tracks, whole project", std::move(tl)});
  }
  {
    // 44.1 kHz: windows of 441 frames; fades and gains; a selection that
    // starts inside a window of the project.
    model::Timeline tl = model::new_project(44100);
    const auto a = pieces(44100, 0.55, {0.3f, 0.0f, 0.0f, 0.05f, 0.3f, 0.0f, 0.01f, 0.2f});
    model::Clip c = test::whole_clip(a, 1000);
    c.fade_in_frames = 20000;
    c.fade_out_frames = 30000;
    c.gain_db = -9.0f;
    model::Clip d = test::whole_clip(a, 90000);
    d.source_offset = 12345;
    d.length -= 12345;
    tl.tracks.push_back(track_of({c, d}));
    tl.selection = Selection{model::SelectionKind::AllTracks, 0, 777, 200000};
    all.push_back({"fades and gains under a selection", std::move(tl)});
  }
  {
    // One track of two selected; the other is loud throughout.
    model::Timeline tl = model::new_project(48000);
    tl.tracks.push_back(track_of({test::whole_clip(pieces(48000, 1.0, {0.5f, 0.5f, 0.5f}), 0)}));
    tl.tracks.push_back(
        track_of({test::whole_clip(pieces(48000, 0.4, {0.5f, 0.0f, 0.0f, 0.0f, 0.2f}), 5)}));
    tl.selection = Selection{model::SelectionKind::OneTrack, tl.tracks[1].id, 0, 96000};
    all.push_back({"one track of two", std::move(tl)});
  }
  {
    // A rate below the floor: windows and lengths at 8000 Hz, seconds at 6000.
    model::Timeline tl = model::new_project(6000);
    tl.tracks.push_back(
        track_of({test::whole_clip(pieces(6000, 0.9, {0.0f, 0.5f, 0.0f, 0.0f, 0.1f, 0.0f}), 0)}));
    all.push_back({"rate below the floor", std::move(tl)});
  }
  return all;
}

TEST(SilenceEnvelope, FindsWhatTheWholeRangeSearchFinds) {
  const float thresholds[] = {-60.0f, -35.0f, -20.0f};
  const float minimums[] = {0.15f, 0.45f, 3.0f};
  const float gaps[] = {0.0f, 0.15f, 1.0f};
  for (const Fixture& f : fixtures()) {
    const auto source = silence_source(f.tl);
    ASSERT_TRUE(source) << f.name;
    const auto envelope = measure_silence_envelope(*source);
    ASSERT_TRUE(envelope) << f.name;
    const std::uint64_t n = envelope->frames();
    const WholeMix mix = whole_range_mix(f.tl);
    const double rate = f.tl.sample_rate;
    int with_cuts = 0;
    for (float t : thresholds) {
      for (float m : minimums) {
        for (float g : gaps) {
          const SilenceParams p{t, m, g};
          const KeptRanges expected = silence_keep_ranges(mix.left, mix.right, f.tl.sample_rate, p);
          const std::string where = fmt::format("{}, {} dB, {} s, {} s", f.name, t, m, g);
          EXPECT_EQ(silence_keep_ranges(*envelope, p), expected) << where;
          std::uint64_t kept = 0;
          for (const auto& [a, b] : expected) {
            kept += b - a;
          }
          const SilenceReport report = silence_report(*envelope, p);
          EXPECT_EQ(report.cuts, expected.size() - 1) << where;
          EXPECT_EQ(report.before_s, static_cast<double>(n) / rate) << where;
          EXPECT_EQ(report.after_s, static_cast<double>(kept) / rate) << where;
          EXPECT_EQ(report.removed_s, static_cast<double>(n - kept) / rate) << where;
          with_cuts += report.cuts > 0 ? 1 : 0;
        }
      }
    }
    const SilenceParams start{-35.0f, 0.45f, 0.15f};
    EXPECT_EQ(analyze_silence(f.tl, start), silence_report(*envelope, start)) << f.name;
    // The table means something only when some settings cut and some do not.
    EXPECT_GT(with_cuts, 0) << f.name;
    EXPECT_LT(with_cuts, 27) << f.name;
  }
}

TEST(SilenceEnvelope, IsSmallAndStopsWhenCancelled) {
  model::Timeline tl = model::new_project(48000);
  tl.tracks.push_back(track_of({test::whole_clip(pieces(48000, 1.0, {0.5f, 0.0f, 0.5f}), 0)}));
  const auto source = silence_source(tl);
  ASSERT_TRUE(source);
  const auto envelope = measure_silence_envelope(*source);
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->window, 480u);
  EXPECT_EQ(envelope->levels.size(), 300u);  // one level per 10 ms
  const std::atomic<bool> cancel{true};
  EXPECT_FALSE(measure_silence_envelope(*source, &cancel));
}

}  // namespace
}  // namespace vorlane::media
