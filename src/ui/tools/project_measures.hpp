#pragma once
// Measurements the level tool windows show, made off the UI thread: the
// silence search's window levels and the selection's loudness, each for one
// revision of the open project.
//
// Design notes:
// - The owner belongs to the App and is used on the UI thread only. A
//   measurement works on its own copy of what it reads (the silence source,
//   a project copy without history); it shares with the owner only its slot
//   (a mutex and the finished result) and its cancel flag, both by shared
//   pointer, so a late task never touches freed state.
// - Each result carries the key (project serial and revision) it measured;
//   the owner hands out a result only for the key asked about, so a result
//   of an older project or revision is never shown.
// - A request for another key cancels the running task of that kind (it
//   stops at its next block); its result, if it still comes, is dropped.
// - Tasks run in the owner's own oneTBB task group; the destructor cancels
//   them and waits for them, so none outlives the App. Not connected (headless
//   tests), a request measures at once on the calling thread; tests may also
//   connect a starter that keeps the tasks to run them by hand.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "media/silence_truncation.hpp"
#include "model/timeline.hpp"
#include "ui/platform/repaint.hpp"

namespace vorlane::ui::tools {

/// Which project, in which state, a measurement is of.
struct MeasureKey {
  std::uint64_t project_serial = 0;  ///< rises when another project replaces the open one
  std::uint64_t revision = 0;        ///< the project's revision counter
  bool operator==(const MeasureKey&) const = default;
};

/// Integrated loudness (LUFS) and sample peak (dBFS); none when there was
/// nothing to measure.
using LoudnessResult = std::optional<std::pair<float, float>>;

/// Runs a task; empty: the owner's own task group on the pool.
using MeasureStarter = std::function<void(std::function<void()>)>;

class ProjectMeasures {
 public:
  ProjectMeasures();
  /// Cancels the running tasks and waits for them.
  ~ProjectMeasures();
  ProjectMeasures(const ProjectMeasures&) = delete;
  ProjectMeasures& operator=(const ProjectMeasures&) = delete;

  /// From now on, tasks run off the calling thread (through `start`, or the
  /// pool when it is empty) and ask `repaint` for a frame when done.
  void connect(std::shared_ptr<platform::RepaintSink> repaint, MeasureStarter start = {});

  /// The silence levels measured for `key`; null when not (yet) measured.
  const media::SilenceEnvelope* silence_for(const MeasureKey& key) const;
  /// Starts measuring the silence levels of `project` (as of `key`), unless
  /// they are measured or being measured for `key`.
  void request_silence(const MeasureKey& key, const model::Timeline& project);

  /// The loudness measured for `key`; null when not (yet) measured.
  const LoudnessResult* loudness_for(const MeasureKey& key) const;
  /// As `request_silence`, for the loudness of the selection.
  void request_loudness(const MeasureKey& key, const model::Timeline& project);

  /// Takes in the finished results (UI thread, once a frame).
  void take_results();
  /// Stops the running tasks; their results are dropped. Results taken in
  /// stay.
  void cancel_running();
  /// Waits until every task started on the pool has ended.
  void wait_for_tasks();

  /// What a task and its owner share.
  template <typename Result>
  struct Slot {
    std::mutex mutex;
    std::optional<std::pair<MeasureKey, Result>> done;  ///< guarded by `mutex`
  };

 private:
  template <typename Result>
  struct Kind {
    std::shared_ptr<Slot<Result>> slot = std::make_shared<Slot<Result>>();
    std::optional<std::pair<MeasureKey, Result>> taken;  ///< the last result taken in
    std::optional<MeasureKey> running;                   ///< the key of the task under way
    std::shared_ptr<std::atomic<bool>> cancel;           ///< that task's flag
  };
  /// Takes in a finished result; whether `key` still needs a task.
  template <typename Result>
  bool due(Kind<Result>& kind, const MeasureKey& key);
  template <typename Result, typename Body>
  void request(Kind<Result>& kind, const MeasureKey& key, Body body);
  template <typename Result>
  void take(Kind<Result>& kind);
  void start(std::function<void()> task);

  Kind<media::SilenceEnvelope> silence_;
  Kind<LoudnessResult> loudness_;
  bool connected_ = false;
  MeasureStarter starter_;
  std::shared_ptr<platform::RepaintSink> repaint_;
  struct Tasks;  // the oneTBB task group of the tasks on the pool
  std::unique_ptr<Tasks> tasks_;
};

/// What the loudness measurement reads of the project: its rate, selection
/// and tracks, without the undo history.
model::Timeline loudness_source(const model::Timeline& project);

}  // namespace vorlane::ui::tools
