// The level tool windows' measurements off the UI thread: results tied to
// the project revision they measured, a stale one dropped, and a task that
// outlives its owner harmless. The tasks are kept and run by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "support/clip_fixtures.hpp"
#include "ui/tools/project_measures.hpp"

namespace vorlane::ui::tools {
namespace {

/// One track: 1 s of tone, 1 s of silence, 1 s of tone.
model::Timeline project_with_a_gap() {
  model::Timeline tl = model::new_project(48000);
  std::vector<float> s(3 * 48000, 0.0f);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i < 48000 || i >= 96000) {
      s[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    }
  }
  model::Track t;
  t.id = model::next_id();
  t.clips.push_back(test::whole_clip(test::dual_mono_asset(s), 0));
  tl.tracks.push_back(std::move(t));
  return tl;
}

struct Queued {
  std::deque<std::function<void()>> tasks;
  void run_next() {
    auto task = std::move(tasks.front());
    tasks.pop_front();
    task();
  }
};

class MeasuresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    measures = std::make_unique<ProjectMeasures>();
    measures->connect(
        repaint, [this](std::function<void()> task) { queued.tasks.push_back(std::move(task)); });
  }
  model::Timeline project = project_with_a_gap();
  std::shared_ptr<platform::FakeRepaintSink> repaint =
      std::make_shared<platform::FakeRepaintSink>();
  Queued queued;
  std::unique_ptr<ProjectMeasures> measures;
};

TEST_F(MeasuresTest, ResultIsForTheRevisionItMeasured) {
  const MeasureKey key{1, project.revision};
  measures->request_silence(key, project);
  measures->request_silence(key, project);  // under way: not started twice
  ASSERT_EQ(queued.tasks.size(), 1u);
  measures->take_results();
  EXPECT_EQ(measures->silence_for(key), nullptr);

  // The task works on its own copy: the project may change meanwhile.
  project.tracks.clear();
  queued.run_next();
  EXPECT_EQ(repaint->count(), 1);
  measures->take_results();
  const media::SilenceEnvelope* env = measures->silence_for(key);
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(media::silence_report(*env, {-35.0f, 0.45f, 0.15f}).cuts, 1u);
  EXPECT_EQ(measures->silence_for({1, key.revision + 1}), nullptr);
  EXPECT_EQ(measures->silence_for({2, key.revision}), nullptr);
  // Measured already: nothing to start.
  measures->request_silence(key, project);
  EXPECT_TRUE(queued.tasks.empty());
}

TEST_F(MeasuresTest, AStaleResultIsDropped) {
  measures->request_loudness({1, 5}, project);
  measures->request_loudness({1, 6}, project);  // the project changed
  ASSERT_EQ(queued.tasks.size(), 2u);
  queued.run_next();  // the older one answers first
  measures->take_results();
  EXPECT_EQ(measures->loudness_for({1, 5}), nullptr);
  EXPECT_EQ(measures->loudness_for({1, 6}), nullptr);
  queued.run_next();
  measures->take_results();
  const LoudnessResult* l = measures->loudness_for({1, 6});
  ASSERT_NE(l, nullptr);
  ASSERT_TRUE(l->has_value());
  EXPECT_NEAR((*l)->second, -6.02f, 0.05f);  // a 0.5 peak

  // A cancelled search stops and answers nothing.
  measures->request_silence({1, 6}, project);
  measures->cancel_running();
  queued.run_next();
  measures->take_results();
  EXPECT_EQ(measures->silence_for({1, 6}), nullptr);
}

TEST_F(MeasuresTest, ATaskThatOutlivesItsOwnerTouchesNothingOfIt) {
  measures->request_silence({1, 1}, project);
  measures->request_loudness({1, 1}, project);
  measures.reset();
  while (!queued.tasks.empty()) {
    queued.run_next();
  }
  EXPECT_EQ(repaint->count(), 2);
}

TEST(ProjectMeasures, WithoutAThreadMeasuresAtOnce) {
  ProjectMeasures measures;
  const model::Timeline project = project_with_a_gap();
  measures.request_silence({1, 1}, project);
  measures.request_loudness({1, 1}, project);
  EXPECT_NE(measures.silence_for({1, 1}), nullptr);
  EXPECT_NE(measures.loudness_for({1, 1}), nullptr);
  // Nothing to search: an empty range, no gaps.
  measures.request_silence({1, 2}, model::new_project(48000));
  ASSERT_NE(measures.silence_for({1, 2}), nullptr);
  EXPECT_EQ(media::silence_report(*measures.silence_for({1, 2}), {}), media::SilenceReport{});
}

}  // namespace
}  // namespace vorlane::ui::tools
