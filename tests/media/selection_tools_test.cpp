/*
 * Tests silence truncation, time/pitch rendering and selection loudness on projects built from 0.5
 * s pieces that are either a 0.5 sine or digital silence. The silence tests trace kept ranges
 * frame by frame: a threshold, a minimum silent length and a gap that keeps half on each side of a
 * cut. They then check how clips are split, renamed, moved and undone. A sink opener that fails
 * after a set number of opens proves that a failure part-way through a multi-track write leaves
 * tracks, revision, undo stack and cache files unchanged. The loudness tests cover the 600 s
 * limit, solo and mute, and cancellation both before and during the block-by-block mix.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "media/silence_truncation.hpp"
#include "media/time_pitch_render.hpp"
#include "support/clip_fixtures.hpp"
#include "support/test_env.hpp"

namespace vorlane::media {
using core::CoreError;
using model::AssetHandle;
using model::ByteSink;
using model::CacheFile;
using model::Clip;
using model::new_project;
using model::next_id;
using model::open_cache_sink;
using model::Selection;
using model::SelectionKind;
using model::SinkOpener;
using model::Timeline;
using model::Track;
using model::undo;
using model::write_sample_cache;

namespace {

constexpr std::uint32_t kRate = 48000;

// Loud (a 0.5 sine) where `loud` says so, silent elsewhere, in 0.5 s pieces.
AssetHandle make_asset(const std::vector<bool>& loud, std::uint32_t rate = kRate) {
  // At 48000 Hz a piece is 24000 frames, so {true, false, false, true} gives 96000 frames with
  // silence from 24000 to 72000.
  const std::size_t piece = rate / 2;
  std::vector<float> s(loud.size() * piece, 0.0f);
  for (std::size_t p = 0; p < loud.size(); ++p) {
    for (std::size_t i = 0; loud[p] && i < piece; ++i) {
      s[p * piece + i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    }
  }
  return test::dual_mono_asset(s, rate, "src");
}

// Fixtures hold references to tracks while adding more: room for all of them
// is made up front.
Timeline make_project() {
  Timeline tl = new_project();
  // Reserving eight slots keeps push_back in add_track from reallocating, so earlier Track&
  // references stay valid; a ninth track would invalidate them.
  tl.tracks.reserve(8);
  return tl;
}

Track& add_track(Timeline& tl, const std::string& name) {
  Track t;
  t.id = next_id();
  t.name = name;
  tl.tracks.push_back(std::move(t));
  return tl.tracks.back();
}

// A sink opener that fails from the `fail_from`-th call on.
SinkOpener failing_after(int fail_from) {
  // The counter lives behind a shared_ptr, so every copy of the opener shares one count. With
  // fail_from 1 the first open succeeds and every later open fails.
  auto calls = std::make_shared<int>(0);
  return [calls, fail_from](const CacheFile& f) -> CoreResult<std::unique_ptr<ByteSink>> {
    if ((*calls)++ >= fail_from) {
      return std::unexpected(CoreError::io("disk full"));
    }
    return open_cache_sink(f);
  };
}

TEST(SilenceKeepRanges, Table) {
  const std::size_t n = kRate * 2;  // loud 0.5 s, silent 1 s, loud 0.5 s
  std::vector<float> sig(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    if (i < 24000 || i >= 72000)
      sig[i] = 0.5f;
  }
  const std::vector<float> silent(kRate, 0.0f);
  struct Case {
    const char* name;
    const std::vector<float>* in;
    SilenceParams params;
    KeptRanges expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Gap 0.1 s is 4800 frames, half on each side: 24000 + 2400 = 26400 and 72000 - 2400 = 69600. A
  // 1.5 s minimum (72000 frames) exceeds the 48000-frame run. A 5 s gap is limited to the 0.2 s
  // minimum, giving 9600, so 4800 per side. A negative gap acts as 0, and a NaN minimum acts as 0,
  // which in turn limits the gap to 0. All-silent input keeps a 2400-frame head and tail. At -120
  // dB the zero run does not count as below the threshold.
  const Case cases[] = {
      {"gap halves around the run", &sig, {-40, 0.5f, 0.1f}, {{0, 26400}, {69600, 96000}}},
      {"run shorter than the minimum", &sig, {-40, 1.5f, 0.1f}, {{0, 96000}}},
      {"gap limited to the minimum", &sig, {-40, 0.2f, 5.0f}, {{0, 28800}, {67200, 96000}}},
      {"negative gap keeps nothing", &sig, {-40, 0.5f, -1.0f}, {{0, 24000}, {72000, 96000}}},
      {"NaN minimum counts as 0", &sig, {-40, nan, 0.1f}, {{0, 24000}, {72000, 96000}}},
      {"all silent keeps head and tail", &silent, {-40, 0.5f, 0.1f}, {{0, 2400}, {45600, 48000}}},
      {"threshold is strict", &sig, {-120, 0.5f, 0.1f}, {{0, 96000}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(silence_keep_ranges(*c.in, *c.in, kRate, c.params), c.expected) << c.name;
  }
  // Empty buffers give no kept ranges at all, not even an empty head range.
  EXPECT_TRUE(silence_keep_ranges({}, {}, kRate, {}).empty());
}

TEST(TruncateSilence, ShortensSilenceAndMovesLaterClips) {
  Timeline tl = make_project();
  // The body is 96000 frames with silence from 24000 to 72000; the tail is one loud 24000-frame
  // piece.
  const auto body = make_asset({true, false, false, true});  // 2 s
  const auto tail = make_asset({true});
  Track& a = add_track(tl, "Vox");
  a.clips.push_back(test::whole_clip(body, 0));
  a.clips.push_back(test::whole_clip(tail, 120000));
  Track& b = add_track(tl, "Bed");
  b.clips.push_back(test::whole_clip(tail, 100000));
  tl.selection = {SelectionKind::AllTracks, 0, 0, 96000};
  const auto body_id = a.clips[0].id;
  const auto undo_before = tl.undo_stack.size();
  const auto rev = tl.revision;

  const SilenceParams p{-40, 0.5f, 0.1f};
  const SilenceReport preview = analyze_silence(tl, p);
  auto report = truncate_silence(tl, p);
  ASSERT_TRUE(report.has_value()) << report.error().display();
  EXPECT_EQ(*report, preview);
  EXPECT_EQ(report->cuts, 1u);
  EXPECT_DOUBLE_EQ(report->before_s, 2.0);
  // Kept frames are 26400 + 26400 = 52800 (1.1 s), and removed frames are 96000 - 52800 = 43200
  // (0.9 s).
  EXPECT_DOUBLE_EQ(report->after_s, 52800.0 / kRate);
  EXPECT_DOUBLE_EQ(report->removed_s, 43200.0 / kRate);

  // 384 = 0.008 * 48000. The two kept pieces overlap by that crossfade, so the trimmed clip is
  // 52416 frames, shorter than the reported 52800.
  const std::uint64_t l = 52800 - 384;  // one 8 ms crossfade
  const Track& ta = tl.tracks[0];
  ASSERT_EQ(ta.clips.size(), 2u);
  EXPECT_EQ(ta.clips[0].name, "Vox (Trimmed)");
  EXPECT_NE(ta.clips[0].id, body_id);
  EXPECT_EQ(ta.clips[0].timeline_start, 0u);
  EXPECT_EQ(ta.clips[0].length, l);
  // The later clip on the same track moves by 96000 - 52416 = 43584 to 76416, which is 384 frames
  // more than the reported removal.
  EXPECT_EQ(ta.clips[1].timeline_start, 120000 - (96000 - l));
  // A track without clips in the range moves by the removed length.
  EXPECT_EQ(tl.tracks[1].clips[0].timeline_start, 100000u - 43200u);
  EXPECT_EQ(tl.selection.end, 52800u);
  EXPECT_EQ(tl.undo_stack.size(), undo_before + 1);
  EXPECT_EQ(tl.revision, rev + 1);
  EXPECT_TRUE(tl.modified);

  // Undo restores the original clip along with its id.
  ASSERT_TRUE(undo(tl));
  EXPECT_EQ(tl.tracks[0].clips[0].id, body_id);
}

TEST(TruncateSilence, StraddlingClipKeepsItsIdOnTheLeft) {
  Timeline tl = make_project();
  // 120000 frames, silent from 24000 to 72000, loud after that to the end.
  const auto body = make_asset({true, false, false, true, true});  // 2.5 s
  Track& a = add_track(tl, "T");
  a.clips.push_back(test::whole_clip(body, 0));
  a.clips[0].fade_in_frames = 100;
  a.clips[0].fade_out_frames = 50000;
  const auto id = a.clips[0].id;
  // The selection from 12000 to 96000 cuts the clip at both edges, giving left, rendered middle
  // and right parts.
  tl.selection = {SelectionKind::OneTrack, a.id, 12000, 96000};
  ASSERT_TRUE(truncate_silence(tl, {-40, 0.5f, 0.1f}).has_value());
  const auto& clips = tl.tracks[0].clips;
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips[0].id, id);
  // The left part keeps the id, and its 50000-frame fade-out is clamped to its 12000-frame length.
  EXPECT_EQ(clips[0].length, 12000u);
  EXPECT_EQ(clips[0].fade_out_frames, 12000u);
  EXPECT_EQ(clips[1].timeline_start, 12000u);
  // The right part runs from source frame 96000 to 120000 (24000 frames) and starts right after
  // the rendered middle with no overlap. It carries the 100-frame fade-in.
  EXPECT_EQ(clips[2].source_offset, 96000u);
  EXPECT_EQ(clips[2].timeline_start, 12000u + clips[1].length);
  EXPECT_EQ(clips[2].length, 24000u);
  EXPECT_EQ(clips[2].fade_in_frames, 100u);
}

TEST(TruncateSilence, NothingToDoOrNothingInScope) {
  Timeline empty = make_project();
  // An empty project makes truncation fail with the no-frames error, while analysis returns a
  // default report.
  auto r = truncate_silence(empty, {});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(), "Audio stream contains no frames");
  EXPECT_EQ(analyze_silence(empty, {}), SilenceReport{});

  // Loud throughout: nothing removed, no undo step.
  Timeline tl = make_project();
  add_track(tl, "A").clips.push_back(test::whole_clip(make_asset({true, true}), 0));
  const auto rev = tl.revision;
  // Two loud pieces leave nothing to cut: no revision bump and no undo step.
  auto same = truncate_silence(tl, {-40, 0.5f, 0.1f});
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->cuts, 0u);
  EXPECT_EQ(same->removed_s, 0.0);
  EXPECT_EQ(tl.revision, rev);
  EXPECT_TRUE(tl.undo_stack.empty());

  // OneTrack on a track without clips: silent, so only the selection shrinks.
  Track& other = add_track(tl, "B");
  tl.selection = {SelectionKind::OneTrack, other.id, 0, 48000};
  auto one = truncate_silence(tl, {-40, 0.5f, 0.1f});
  ASSERT_TRUE(one.has_value());
  // The range 0 to 48000 on the clipless track is all silent, so only a 2400-frame head and a
  // 2400-frame tail remain: 4800.
  EXPECT_EQ(tl.selection.end, 4800u);
  EXPECT_EQ(tl.undo_stack.size(), 1u);
  EXPECT_EQ(tl.revision, rev + 1);
  // Track A lies outside the OneTrack scope, so its 48000-frame clip is untouched.
  EXPECT_EQ(tl.tracks[0].clips[0].length, 48000u);
}

// A muted track's audio is not silence: the selected track is searched even
// when muted, and in an all-track search a muted track's sound keeps the
// stretch it lies in (the unmuted mix alone decides everywhere else).
TEST(TruncateSilence, MutedTracksAreNeverCutAsIfSilent) {
  const std::vector<bool> gap{true, false, false, true};  // 2 s, 1 s of silence inside
  const std::vector<bool> loud{true, true, true, true};
  struct Lane {
    std::vector<bool> audio;
    bool muted;
  };
  struct Case {
    const char* name;
    std::vector<Lane> lanes;
    bool one_track;  // a selection on the first track only
    std::uint64_t removed;
  };
  // 43200 frames is the cut one gap track makes with a 0.1 s gap; 0 means the muted audio kept the
  // stretch.
  const Case cases[] = {
      {"one muted loud track selected", {{loud, true}}, true, 0},
      {"one muted track with a gap selected", {{gap, true}}, true, 43200},
      {"muted loud track under a gap", {{gap, false}, {loud, true}}, false, 0},
      {"muted track silent in the same gap", {{gap, false}, {gap, true}}, false, 43200},
      {"every track muted", {{gap, true}}, false, 43200},
      {"unmuted loud track, muted gap", {{loud, false}, {gap, true}}, false, 0},
  };
  const SilenceParams p{-40, 0.5f, 0.1f};
  for (const Case& c : cases) {
    Timeline tl = make_project();
    for (const Lane& lane : c.lanes) {
      Track& t = add_track(tl, "T");
      t.clips.push_back(test::whole_clip(make_asset(lane.audio), 0));
      t.muted = lane.muted;
    }
    // The track id matters only for OneTrack; AllTracks searches every track.
    tl.selection = {c.one_track ? SelectionKind::OneTrack : SelectionKind::AllTracks,
                    tl.tracks[0].id, 0, 96000};
    // The preview taken before truncating must equal the report of the truncation itself.
    const SilenceReport preview = analyze_silence(tl, p);
    auto report = truncate_silence(tl, p);
    ASSERT_TRUE(report.has_value()) << c.name;
    EXPECT_EQ(*report, preview) << c.name;
    EXPECT_DOUBLE_EQ(report->removed_s, static_cast<double>(c.removed) / kRate) << c.name;
    EXPECT_EQ(report->cuts, c.removed > 0 ? 1u : 0u) << c.name;
    EXPECT_EQ(tl.selection.end, 96000 - c.removed) << c.name;
  }
}

TEST(SelectionTools, FailedWriteOnALaterTrackLeavesTheProjectAsItWas) {
  Timeline tl = make_project();
  const auto body = make_asset({true, false, false, true});
  add_track(tl, "A").clips.push_back(test::whole_clip(body, 0));
  add_track(tl, "B").clips.push_back(test::whole_clip(body, 0));
  const std::vector<Track> before = tl.tracks;
  const auto rev = tl.revision;
  const auto files = test::count_sf32();

  // With failing_after(1) the first track's cache file opens and the second fails. Truncation and
  // time/pitch rendering must both roll back everything.
  auto t = truncate_silence(tl, {-40, 0.5f, 0.1f}, failing_after(1));
  ASSERT_FALSE(t.has_value());
  EXPECT_EQ(t.error().display(), "I/O error: disk full");
  auto p = render_time_pitch(tl, TimePitchMode::Tempo, 2.0f, failing_after(1));
  ASSERT_FALSE(p.has_value());
  EXPECT_EQ(tl.tracks, before);
  EXPECT_EQ(tl.revision, rev);
  EXPECT_FALSE(tl.modified);
  EXPECT_TRUE(tl.undo_stack.empty());
  // An unchanged count_sf32 means the file written for the first track was not left behind.
  EXPECT_EQ(test::count_sf32(), files);
}

TEST(TimePitch, TempoTwoHalvesTheRangeAndMovesLaterClips) {
  Timeline tl = make_project();
  // 144000 frames. The selection from 48000 to 96000 covers 48000 frames, which tempo 2 turns into
  // 24000.
  const auto body = make_asset({true, true, true, true, true, true});  // 3 s
  Track& a = add_track(tl, "Lead");
  a.clips.push_back(test::whole_clip(body, 0));
  a.clips.push_back(test::whole_clip(make_asset({true}), 200000));
  const auto id = a.clips[0].id;
  tl.selection = {SelectionKind::AllTracks, 0, 48000, 96000};
  auto r = render_time_pitch(tl, TimePitchMode::Tempo, 2.0f);
  ASSERT_TRUE(r.has_value()) << r.error().display();
  EXPECT_DOUBLE_EQ(*r, 0.5);
  const auto& c = tl.tracks[0].clips;
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].id, id);
  EXPECT_EQ(c[0].length, 48000u);
  // Expected clips: the left part with the original id, the rendered middle named after the track
  // plus the label, the right remainder from source frame 96000 placed at 72000, and the later
  // clip moved from 200000 by 24000 to 176000.
  EXPECT_EQ(c[1].name, "Lead (Tempo 2.00x)");
  EXPECT_EQ(c[1].timeline_start, 48000u);
  EXPECT_EQ(c[1].length, 24000u);
  EXPECT_EQ(c[2].timeline_start, 72000u);
  EXPECT_EQ(c[2].source_offset, 96000u);
  EXPECT_EQ(c[3].timeline_start, 176000u);
  // The selection shrinks to cover just the 24000 rendered frames.
  EXPECT_EQ(tl.selection, (Selection{SelectionKind::AllTracks, 0, 48000, 72000}));
  EXPECT_EQ(tl.undo_stack.size(), 1u);
}

TEST(TimePitch, PitchKeepsTheLengthAndEmptyRangesFail) {
  Timeline tl = make_project();
  Track& a = add_track(tl, "P");
  a.clips.push_back(test::whole_clip(make_asset({true, true}), 0));
  tl.selection = {SelectionKind::AllTracks, 0, 0, 40000};
  // Plus 12 semitones keeps all 40000 frames, and the rendered part becomes the first clip, named
  // with the label.
  auto up = render_time_pitch(tl, TimePitchMode::Pitch, 12.0f);
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(tl.tracks[0].clips[0].length, 40000u);
  EXPECT_EQ(tl.tracks[0].clips[0].name, "P (Pitch +12.0st)");

  // Slowing to half speed moves the next clip later by the range length.
  tl.selection = {SelectionKind::AllTracks, 0, 0, 40000};
  // At speed 0.5 the 40000 frames become 80000, so the remainder clip moves from 40000 to 80000.
  auto slow = render_time_pitch(tl, TimePitchMode::Speed, 0.5f);
  ASSERT_TRUE(slow.has_value());
  EXPECT_EQ(tl.tracks[0].clips[1].timeline_start, 80000u);

  const auto undo_before = tl.undo_stack.size();
  tl.selection = {SelectionKind::AllTracks, 0, 500000, 600000};
  // The range lies beyond every clip, so rendering fails with NoFrames and adds no undo step.
  auto none = render_time_pitch(tl, TimePitchMode::Tempo, 1.5f);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().kind(), CoreError::Kind::NoFrames);
  EXPECT_EQ(tl.undo_stack.size(), undo_before);
}

TEST(TimePitch, Labels) {
  EXPECT_EQ(time_pitch_label(TimePitchMode::Tempo, 1.25f), "Tempo 1.25x");
  EXPECT_EQ(time_pitch_label(TimePitchMode::Pitch, -3.0f), "Pitch -3.0st");
  EXPECT_EQ(time_pitch_label(TimePitchMode::Speed, 0.5f), "Speed 0.50x");
  // The mode value 7 gets the Tempo label; factors show two decimals with an x, semitones one
  // decimal with a sign and st.
  EXPECT_EQ(time_pitch_label(static_cast<TimePitchMode>(7), 2.0f), "Tempo 2.00x");
}

TEST(SelectionLoudness, MeasuresAudibleTracksOverTheFirstTenMinutes) {
  Timeline tl = make_project();
  // At 8000 Hz, the limit of 600 s is 4800000 frames. A project without tracks measures nothing.
  tl.sample_rate = 8000;
  EXPECT_FALSE(measure_selection_loudness(tl).has_value());
  // Loud audio only after 600 s is not measured.
  Track& late = add_track(tl, "late");
  late.clips.push_back(test::whole_clip(make_asset({true, true}, 8000), 8000u * 601));
  tl.selection = {SelectionKind::AllTracks, 0, 0, 8000u * 603};
  auto m = measure_selection_loudness(tl);
  ASSERT_TRUE(m.has_value());
  // Both fields read -120, the value measured when no audible frame falls within the first 600 s.
  EXPECT_EQ(m->first, -120.0f);
  EXPECT_EQ(m->second, -120.0f);

  // With a soloed track only that one counts, whatever the mute switches.
  Timeline t2 = make_project();
  Track& quiet = add_track(t2, "quiet");
  quiet.clips.push_back(test::whole_clip(make_asset({true, true}), 0));
  quiet.gain_db = -20.0f;
  quiet.solo = true;
  quiet.muted = true;
  Track& loud = add_track(t2, "loud");
  loud.clips.push_back(test::whole_clip(make_asset({true, true}), 0));
  // Here only the soloed quiet track counts, despite its mute. In the plain case that same track
  // is unmuted and the loud one muted, and the equal first values show solo overrides mute.
  const auto solo = measure_selection_loudness(t2);
  t2.tracks[0].solo = false;
  t2.tracks[0].muted = false;
  t2.tracks[1].muted = true;
  const auto plain = measure_selection_loudness(t2);
  // 20·log10(0.5) - 20 = -6.02 - 20 = -26.02.
  ASSERT_TRUE(solo && plain);
  EXPECT_NEAR(solo->second, -26.02f, 0.05f);  // 0.5 at -20 dB
  EXPECT_FLOAT_EQ(solo->first, plain->first);
}

TEST(SelectionLoudness, StopsWhenCancelled) {
  // Closing the Loudness window, or quitting, right after it opened waited
  // for the whole measurement.
  Timeline tl = make_project();
  Track& t = add_track(tl, "tone");
  t.clips.push_back(test::whole_clip(make_asset({true, true}), 0));
  const std::atomic<bool> going{false};
  const std::atomic<bool> cancelled{true};
  // A flag that is false behaves like no flag, while a flag already set before the call yields no
  // value.
  const auto measured = measure_selection_loudness(tl, &going);
  ASSERT_TRUE(measured.has_value());
  EXPECT_EQ(measured, measure_selection_loudness(tl));
  EXPECT_FALSE(measure_selection_loudness(tl, &cancelled).has_value());
}

TEST(SelectionLoudness, StopsAtTheBlockAfterTheFlagIsSet) {
  // The flag set while the mix is under way (the window closed in the middle
  // of a long range): no block is mixed after it, and nothing is measured.
  Timeline tl = make_project();
  Track& t = add_track(tl, "tone");
  t.clips.push_back(test::whole_clip(make_asset({true, true}), 0));
  tl.selection = {SelectionKind::AllTracks, 0, 0, std::uint64_t{kRate} * 30};
  // The callback runs once per mixed block, so counting calls gives the number of blocks in 30 s.
  std::size_t blocks = 0;
  const auto whole = measure_selection_loudness(tl, nullptr, [&](std::uint64_t) { ++blocks; });
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole, measure_selection_loudness(tl));
  ASSERT_GE(blocks, 10u) << "a range of many blocks";

  // set_after equal to blocks sets the flag during the last block's callback, and the result must
  // still be empty, so the flag is also checked after the last block.
  for (const std::size_t set_after : {std::size_t{1}, std::size_t{5}, blocks - 1, blocks}) {
    std::atomic<bool> cancel{false};
    std::size_t mixed = 0;
    std::size_t mixed_after_the_flag = 0;
    const auto measured = measure_selection_loudness(tl, &cancel, [&](std::uint64_t) {
      ++mixed;
      if (cancel.load()) {
        ++mixed_after_the_flag;
      }
      if (mixed == set_after) {
        cancel.store(true);
      }
    });
    EXPECT_FALSE(measured.has_value()) << "flag set after block " << set_after;
    // The callback never sees the flag already set, so no block is mixed after cancellation.
    EXPECT_EQ(mixed_after_the_flag, 0u) << "flag set after block " << set_after;
  }
}

}  // namespace
}  // namespace vorlane::media
