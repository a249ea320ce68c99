#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/realtime_guard.hpp"
#include "engine/output_callback.hpp"

namespace vorlane::engine {
namespace {

// One callback state over a fresh ring, with the producer side kept by the
// test so it can queue frames as the mixer would.
struct Rig {
  std::shared_ptr<EngineShared> shared = std::make_shared<EngineShared>();
  OutputRingProducer producer;
  OutputCallbackState state;

  explicit Rig(std::uint16_t channels = 2, float rate = 48000.0f) {
    auto [p, c] = ring_new<RingFrame>(16384);
    producer = std::move(p);
    state.shared = shared;
    state.ring = std::move(c);
    state.channels = channels;
    state.rate = rate;
  }
  void queue(std::uint64_t generation, std::uint64_t first_position, std::size_t count,
             float left = 0.5f, float right = -0.25f) {
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_TRUE(ring_push(producer, RingFrame{first_position + i, generation, left, right}));
    }
  }
  std::vector<float> run(std::size_t samples) {
    std::vector<float> buf(samples, 123.0f);
    output_data_callback(state, buf);
    return buf;
  }
  void play() { shared->playing.store(true); }
};

TEST(OutputCallback, ChannelLayouts) {
  struct Case {
    std::uint16_t channels;
    std::size_t samples;  // not always whole frames
    std::vector<float> expected_frame;
  };
  const Case cases[] = {
      {1, 4, {0.125f}},
      {2, 9, {0.5f, -0.25f}},
      {6, 14, {0.5f, -0.25f, 0.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    Rig rig(c.channels);
    rig.play();
    rig.queue(1, 100, 64);
    const std::vector<float> out = rig.run(c.samples);
    const std::size_t frames = c.samples / c.channels;
    for (std::size_t f = 0; f < frames; ++f) {
      for (std::size_t ch = 0; ch < c.channels; ++ch) {
        EXPECT_EQ(out[f * c.channels + ch], c.expected_frame[ch]) << f << "/" << ch;
      }
    }
    for (std::size_t i = frames * c.channels; i < c.samples; ++i) {
      EXPECT_EQ(out[i], 0.0f) << "partial frame sample " << i;
    }
    EXPECT_EQ(rig.shared->playhead.load(), 100 + frames - 1);
    EXPECT_EQ(ring_queued(rig.producer), 64 - frames);
  }
}

TEST(OutputCallback, IdleWritesSilenceAndLetsTheMetersFall) {
  Rig rig;
  rig.shared->out_peak_left.store(0.5f);
  rig.shared->out_peak_right.store(0.0f);
  rig.shared->out_rms_left.store(0.00012f);
  rig.shared->out_rms_right.store(1.0f);
  rig.shared->playhead.store(777);
  rig.queue(1, 0, 16);
  const std::vector<float> out = rig.run(256);
  for (float s : out) {
    ASSERT_EQ(s, 0.0f);
  }
  EXPECT_EQ(rig.shared->out_peak_left.load(), 0.5f * 0.82f);
  EXPECT_EQ(rig.shared->out_peak_right.load(), 0.0f);
  EXPECT_EQ(rig.shared->out_rms_left.load(), 0.0f) << "0.00012 * 0.82 is below 1e-4";
  EXPECT_EQ(rig.shared->out_rms_right.load(), 0.82f);
  EXPECT_EQ(rig.shared->playhead.load(), 777u);
  EXPECT_EQ(rig.shared->underrun_frames.load(), 0u);
  EXPECT_EQ(ring_queued(rig.producer), 16u) << "an idle callback leaves the ring alone";

  // Falls by the same factor every buffer until it reads exactly 0.
  float expected = 0.5f * 0.82f;
  int buffers = 1;
  while (rig.shared->out_peak_left.load() != 0.0f) {
    rig.run(256);
    expected *= 0.82f;
    ++buffers;
    if (expected >= 0.0001f) {
      ASSERT_EQ(rig.shared->out_peak_left.load(), expected);
    }
    ASSERT_LT(buffers, 100);
  }
  EXPECT_LT(expected, 0.0001f);
}

TEST(OutputCallback, OldGenerationFramesAreDropped) {
  Rig rig;
  rig.play();
  rig.shared->generation.store(3);
  rig.shared->playhead.store(5000);  // what a seek wrote
  rig.queue(2, 0, 100);              // rendered before the seek
  // Only stale frames: silence, the seek's playhead stays; waiting for the
  // new position's first frames is no underrun.
  std::vector<float> out = rig.run(2 * 64);
  for (float s : out) {
    ASSERT_EQ(s, 0.0f);
  }
  EXPECT_EQ(rig.shared->underrun_frames.load(), 0u);
  EXPECT_EQ(rig.shared->playhead.load(), 5000u);
  EXPECT_EQ(ring_queued(rig.producer), 0u) << "stale frames are consumed";

  // Stale frames in front of and between current ones. The buffer in which
  // the new position first sounds is still its start: no underruns.
  rig.queue(2, 0, 10);
  rig.queue(3, 5000, 3, 0.25f, 0.25f);
  rig.queue(2, 20, 2);
  rig.queue(3, 5003, 2, 0.25f, 0.25f);
  out = rig.run(2 * 8);
  const float expected[] = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0, 0, 0};
  for (std::size_t f = 0; f < 8; ++f) {
    EXPECT_EQ(out[2 * f], expected[f]) << f;
  }
  EXPECT_EQ(rig.shared->underrun_frames.load(), 0u);
  EXPECT_EQ(rig.shared->playhead.load(), 5004u);
  // From then on a dry ring is an underrun.
  rig.run(2 * 8);
  EXPECT_EQ(rig.shared->underrun_frames.load(), 8u);
}

TEST(OutputCallback, OnlyFramesMissingWhilePlayingAreUnderruns) {
  // Steps of a play, pause, play, stop cycle on a device that asks for 4096
  // frames at a time: (playing, generation, frames queued before the
  // callback, underruns counted by it).
  struct Step {
    bool playing;
    std::uint64_t generation;
    std::size_t queued;
    std::uint64_t underruns;
    const char* what;
  };
  const Step steps[] = {
      {false, 1, 0, 0, "stopped: silence"},
      {true, 2, 0, 0, "play: the mixer has not rendered yet"},
      {true, 2, 1000, 0, "the first frames arrive after the buffer's start"},
      {true, 2, 4096, 0, "steady playback"},
      {true, 2, 4000, 96, "the ring runs dry while playing"},
      {true, 2, 0, 4096, "and stays dry"},
      {false, 3, 0, 0, "pause"},
      {true, 4, 0, 0, "play again"},
      {true, 4, 4096, 0, "steady playback"},
      {false, 5, 0, 0, "stop"},
  };
  Rig rig;
  std::uint64_t position = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    rig.shared->playing.store(s.playing);
    rig.shared->generation.store(s.generation);
    const std::uint64_t before = rig.shared->underrun_frames.load();
    rig.queue(s.generation, position, s.queued);
    position += s.queued;
    rig.run(2 * 4096);
    EXPECT_EQ(rig.shared->underrun_frames.load() - before, s.underruns);
  }
}

TEST(OutputCallback, MetersOfOneBuffer) {
  Rig rig;
  rig.play();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ASSERT_TRUE(ring_push(rig.producer, RingFrame{0, 1, 0.5f, nan}));
  ASSERT_TRUE(ring_push(rig.producer, RingFrame{1, 1, -0.75f, 0.25f}));
  ASSERT_TRUE(ring_push(rig.producer, RingFrame{2, 1, 0.0f, 0.0f}));
  rig.run(2 * 4);  // the fourth frame is silence
  EXPECT_EQ(rig.shared->out_peak_left.load(), 0.75f);
  EXPECT_EQ(rig.shared->out_peak_right.load(), 0.25f) << "NaN leaves the peak as it is";
  EXPECT_FLOAT_EQ(rig.shared->out_rms_left.load(), std::sqrt((0.25f + 0.5625f) / 4.0f));

  // A buffer shorter than one frame publishes zeros.
  rig.shared->out_peak_left.store(0.9f);
  rig.run(1);
  EXPECT_EQ(rig.shared->out_peak_left.load(), 0.0f);
  EXPECT_EQ(rig.shared->out_rms_left.load(), 0.0f);
}

TEST(TestTone, NoteLength) {
  EXPECT_EQ(test_tone_note_length(48000.0f), 10080u);
  EXPECT_EQ(test_tone_note_length(44100.0f), 9261u);
  EXPECT_EQ(test_tone_note_length(8000.0f), 1680u);
}

// Plays the tone while stopped, in buffers of 512 frames, and returns the
// left and right channels.
void play_tone(Rig& rig, std::size_t total_frames, std::vector<float>& left,
               std::vector<float>& right) {
  while (left.size() < total_frames) {
    const std::vector<float> out = rig.run(2 * 512);
    for (std::size_t f = 0; f < 512; ++f) {
      left.push_back(out[2 * f]);
      right.push_back(out[2 * f + 1]);
    }
  }
}

TEST(TestTone, PlaysTwoNotesOnceWhileStopped) {
  for (const float rate : {48000.0f, 44100.0f}) {
    SCOPED_TRACE(rate);
    Rig rig(2, rate);
    const std::uint64_t n = test_tone_note_length(rate);
    rig.shared->test_tone_requests.fetch_add(1);
    std::vector<float> left, right;
    play_tone(rig, 2 * n + 2048, left, right);
    // First note left-weighted, second right-weighted, exactly as computed.
    for (std::uint64_t k = 0; k < 2 * n; ++k) {
      const StereoSample t = test_tone_sample(k, n, rate);
      ASSERT_EQ(left[k], std::clamp(t.left, -0.98f, 0.98f)) << k;
      ASSERT_EQ(right[k], std::clamp(t.right, -0.98f, 0.98f)) << k;
    }
    const std::uint64_t mid1 = n / 2;
    const std::uint64_t mid2 = n + n / 2;
    EXPECT_NEAR(left[mid1 + 3] / right[mid1 + 3], 0.95f / 0.22f, 1e-3);
    EXPECT_NEAR(right[mid2 + 3] / left[mid2 + 3], 0.95f / 0.22f, 1e-3);
    // Fades in and out: both notes start at 0.
    EXPECT_EQ(left[0], 0.0f);
    EXPECT_EQ(left[n], 0.0f);
    // Then silence, and the meters fall again.
    for (std::uint64_t k = 2 * n; k < left.size(); ++k) {
      ASSERT_EQ(left[k], 0.0f) << k;
      ASSERT_EQ(right[k], 0.0f) << k;
    }
    EXPECT_EQ(rig.shared->underrun_frames.load(), 0u) << "no underruns while stopped";
    EXPECT_FALSE(rig.state.tone_active);
  }
}

TEST(TestTone, FrequenciesOfBothNotes) {
  const float rate = 48000.0f;
  const std::uint64_t n = test_tone_note_length(rate);
  // Count sign changes in the middle half of each note.
  auto crossings_per_second = [&](std::uint64_t from, std::uint64_t to) {
    int count = 0;
    for (std::uint64_t k = from + 1; k < to; ++k) {
      const StereoSample a = test_tone_sample(k - 1, n, rate);
      const StereoSample b = test_tone_sample(k, n, rate);
      if ((a.left < 0.0f) != (b.left < 0.0f)) {
        ++count;
      }
    }
    return count / 2.0 / (static_cast<double>(to - from) / rate);
  };
  EXPECT_NEAR(crossings_per_second(n / 4, 3 * n / 4), 440.0, 5.0);
  EXPECT_NEAR(crossings_per_second(n + n / 4, n + 3 * n / 4), 659.25, 5.0);
}

TEST(TestTone, ASecondRequestRestartsAndAnsweredRequestsStaySilent) {
  Rig rig;
  rig.shared->test_tone_requests.fetch_add(1);
  std::vector<float> left, right;
  play_tone(rig, 2048, left, right);
  rig.shared->test_tone_requests.fetch_add(1);
  std::vector<float> left2, right2;
  play_tone(rig, 512, left2, right2);
  for (std::uint64_t k = 0; k < 512; ++k) {
    ASSERT_EQ(left2[k], left[k]) << "restarted from the start at " << k;
  }
  EXPECT_EQ(rig.state.tone_position, 512u);

  // A state built after a request (last_tone_request = the counter) is silent.
  Rig later;
  later.shared->test_tone_requests.store(4);
  later.state.last_tone_request = 4;
  for (float s : later.run(2 * 512)) {
    ASSERT_EQ(s, 0.0f);
  }
}

TEST(TestTone, MixesOverPlaybackWithTheClamp) {
  Rig rig;
  rig.play();
  const std::uint64_t n = test_tone_note_length(48000.0f);
  rig.queue(1, 0, 4096, 0.9f, -0.9f);
  rig.shared->test_tone_requests.fetch_add(1);
  std::vector<float> left, right;
  play_tone(rig, 4096, left, right);
  bool clamped = false;
  for (std::uint64_t k = 0; k < 4096; ++k) {
    const StereoSample t = test_tone_sample(k, n, 48000.0f);
    ASSERT_EQ(left[k], std::clamp(0.9f + t.left, -0.98f, 0.98f)) << k;
    ASSERT_EQ(right[k], std::clamp(-0.9f + t.right, -0.98f, 0.98f)) << k;
    clamped = clamped || left[k] == 0.98f;
  }
  EXPECT_TRUE(clamped);
  // Without a tone, program audio is not clamped.
  Rig loud;
  loud.play();
  loud.queue(1, 0, 4, 1.5f, -1.5f);
  const std::vector<float> out = loud.run(2 * 4);
  EXPECT_EQ(out[0], 1.5f);
  EXPECT_EQ(out[1], -1.5f);
}

TEST(OutputErrorCallback, RaisesTheFlagAndPostsTheErrorForTheUiThreadToLog) {
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
  sink->set_pattern("%n|%l|%v");
  auto logger = playback_logger();
  EXPECT_EQ(logger->name(), "vorlane_engine::playback");
  logger->sinks().push_back(sink);
  EngineShared shared;
  {
    // The device's audio thread: no allocation, no log (the guard fails the
    // test on either).
    const core::RealtimeGuard guard("device audio thread");
    output_error_callback(shared, "device unplugged");
  }
  EXPECT_TRUE(shared.output_failed.load());
  EXPECT_TRUE(sink->last_formatted().empty());
  log_posted_output_error(shared);  // the UI thread
  log_posted_output_error(shared);  // taken: once only
  const auto lines = sink->last_formatted();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(
                "vorlane_engine::playback|error|CoreAudio output stream error: device unplugged"),
            std::string::npos)
      << lines[0];
  logger->sinks().pop_back();
}

}  // namespace
}  // namespace vorlane::engine
