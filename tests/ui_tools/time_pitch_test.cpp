/*
 * Checks the time and pitch window's pure rules. time_pitch_scope takes the selection when it has
 * a length, and otherwise runs to the end of the last clip, saturating at the largest frame.
 * time_pitch_summary decides, per mode, whether a change is big enough to apply and builds the
 * preview line. Mode 0 sets a tempo ratio, mode 1 semitones and mode 2 a speed ratio.
 */
#include <gtest/gtest.h>

#include "ui/tools/time_pitch_window.hpp"

namespace vorlane::ui::tools {
namespace {

using toolkit::Language;

// The second clip ends at end_frame, and the first ends at frame 1500. end_frame must be at least
// 100, or the unsigned subtraction wraps.
model::Timeline project_with_clip_end(std::uint64_t end_frame, std::uint32_t rate = 48000) {
  model::Timeline p;
  p.sample_rate = rate;
  model::Track t;
  model::Clip a;
  a.timeline_start = 1000;
  a.length = 500;
  model::Clip b;
  b.timeline_start = end_frame - 100;
  b.length = 100;
  t.clips = {a, b};
  p.tracks.push_back(t);
  return p;
}

TEST(TimePitchScope, SelectionElseTheEndOfTheLastClip) {
  model::Timeline p = project_with_clip_end(96000);
  TimePitchScope s = time_pitch_scope(p);
  EXPECT_FALSE(s.selection);
  EXPECT_EQ(s.frames, 96000u);
  // 96000 frames at 48000 Hz is 2.0 s.
  EXPECT_DOUBLE_EQ(s.seconds, 2.0);

  // The scope runs from 96000 to 288000, giving 192000 frames.
  p.selection = model::Selection{model::SelectionKind::OneTrack, 0, 96000, 288000};
  s = time_pitch_scope(p);
  EXPECT_TRUE(s.selection);
  EXPECT_EQ(s.frames, 192000u);
  // A selection that ends at its start does not count.
  p.selection = model::Selection{model::SelectionKind::AllTracks, 0, 5000, 5000};
  EXPECT_FALSE(time_pitch_scope(p).selection);
  // A clip end past the largest frame saturates.
  model::Clip far;
  // The start plus the length would pass UINT64_MAX, so the end is held at UINT64_MAX.
  far.timeline_start = UINT64_MAX - 10;
  far.length = 100;
  p.tracks[0].clips.push_back(far);
  EXPECT_EQ(time_pitch_scope(p).frames, UINT64_MAX);
  // An empty timeline gives zero frames.
  EXPECT_EQ(time_pitch_scope(model::Timeline{}).frames, 0u);
}

TEST(TimePitchSummary, ThresholdsAreComparedInFloat) {
  const TimePitchScope four_seconds{true, 192000, 4.0};
  struct Case {
    std::uint8_t mode;
    float value;
    bool applicable;
  };
  // The ratios must differ from 1 by more than 0.005 in float, and semitones must reach a
  // magnitude of 0.05. 1.005f does not pass and 1.006f does.
  const Case cases[] = {
      {0, 1.004f, false}, {0, 1.005f, false}, {0, 1.006f, true}, {0, 0.994f, true},
      {1, 0.04f, false},  {1, -0.04f, false}, {1, 0.05f, true},  {1, -0.05f, true},
      {2, 1.004f, false}, {2, 1.006f, true},  {2, 0.5f, true},
  };
  for (const Case& c : cases) {
    TimePitchModal w;
    w.mode = c.mode;
    (c.mode == 0 ? w.tempo_ratio : c.mode == 1 ? w.semitones : w.speed_ratio) = c.value;
    EXPECT_EQ(time_pitch_summary(w, four_seconds, Language::En).applicable, c.applicable)
        << int(c.mode) << " " << c.value;
    // Nothing to change without a length.
    EXPECT_FALSE(time_pitch_summary(w, TimePitchScope{}, Language::En).applicable);
  }
}

TEST(TimePitchSummary, TextsByMode) {
  const TimePitchScope selection{true, 192000, 4.0};
  TimePitchModal w;
  w.tempo_ratio = 1.25f;
  // A tempo of 1.25 shortens 4.00 s to 4.00 / 1.25 = 3.20 s.
  EXPECT_EQ(time_pitch_summary(w, selection, Language::En).text,
            "Selection: 4.00s → 3.20s  ·  Preserve pitch (WSOLA)");
  w.mode = 1;
  // Twelve semitones double the frequency, because 2^(12/12) = 2, and the length is kept.
  w.semitones = 12.0f;
  EXPECT_EQ(time_pitch_summary(w, selection, Language::En).text,
            "Selection: 4.00s (keep duration)  ·  Freq ×2.000");
  // A scope without a selection is named as the whole project.
  EXPECT_EQ(time_pitch_summary(w, TimePitchScope{false, 96000, 2.0}, Language::Ja).text,
            "プロジェクト全体: 2.00s (長さ維持)  ·  周波数 ×2.000");
  w.mode = 2;
  w.speed_ratio = 2.0f;
  // Speed 2 halves the length: 4.00 s becomes 2.00 s.
  EXPECT_EQ(time_pitch_summary(w, selection, Language::Vi).text,
            "Vùng đang chọn: 4.00s → 2.00s  ·  Tape Varispeed (Sinc)");
  // The preview never divides by less than 0.25.
  w.speed_ratio = 0.1f;
  // 0.1 is held at 0.25, so 4.00 / 0.25 = 16.00 s.
  EXPECT_EQ(time_pitch_summary(w, selection, Language::En).text,
            "Selection: 4.00s → 16.00s  ·  Tape Varispeed (Sinc)");
}

}  // namespace
}  // namespace vorlane::ui::tools
