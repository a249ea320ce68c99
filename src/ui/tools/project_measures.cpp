/*
 * Runs the silence and loudness measurements as background tasks and hands their results to the UI
 * thread by key. A request first calls `due`, which takes in any finished result and says whether
 * the key still needs a task. `request` then cancels the previous task of that kind, gives the new
 * one a fresh slot and flag, and starts it through the starter or the task group; unconnected, it
 * runs inline. Each task writes its keyed result into its slot under the mutex and asks for a
 * repaint. `take` swaps that out and keeps it only while its key matches `running`.
 */
#include "ui/tools/project_measures.hpp"

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "media/time_pitch_render.hpp"

namespace vorlane::ui::tools {

struct ProjectMeasures::Tasks {
  tbb::task_group group;
};

ProjectMeasures::ProjectMeasures() : tasks_(std::make_unique<Tasks>()) {}

ProjectMeasures::~ProjectMeasures() {
  // Cancelling before waiting lets running tasks stop at their next block instead of finishing the
  // whole measurement.
  cancel_running();
  wait_for_tasks();
}

void ProjectMeasures::connect(std::shared_ptr<platform::RepaintSink> repaint,
                              MeasureStarter start) {
  connected_ = true;
  repaint_ = std::move(repaint);
  starter_ = std::move(start);
}

void ProjectMeasures::start(std::function<void()> task) {
  if (starter_) {
    starter_(std::move(task));
    return;
  }
  // `defer` ties the task to the group, so `wait_for_tasks` and the destructor wait for it even
  // though it runs from the arena's queue.
  tbb::this_task_arena::enqueue(tasks_->group.defer(std::move(task)));
}

template <typename Result>
bool ProjectMeasures::due(Kind<Result>& kind, const MeasureKey& key) {
  take(kind);
  // Example: taken holds {1,5} and running is empty; asking {1,5} gives false, asking {1,6} gives
  // true.
  return !(kind.taken && kind.taken->first == key) && kind.running != key;
}

template <typename Result, typename Body>
void ProjectMeasures::request(Kind<Result>& kind, const MeasureKey& key, Body body) {
  if (kind.cancel) {
    kind.cancel->store(true, std::memory_order_relaxed);
  }
  // A slot of its own per task: a cancelled task that still answers writes
  // where nobody looks.
  kind.slot = std::make_shared<Slot<Result>>();
  kind.cancel = std::make_shared<std::atomic<bool>>(false);
  kind.running = key;
  auto task = [slot = kind.slot, cancel = kind.cancel, key, body = std::move(body),
               repaint = repaint_]() mutable noexcept {
    std::optional<Result> result;
    try {
      result = body(*cancel);
    } catch (...) {
      // Out of memory and the like: what a failed measurement shows.
      result.emplace();
    }
    // An empty optional, as the loudness body returns when cancelled, leaves the slot untouched,
    // so nothing is taken in.
    if (result) {
      std::lock_guard lock(slot->mutex);
      slot->done.emplace(key, std::move(*result));
    }
    if (repaint) {
      repaint->request_repaint();
    }
  };
  if (!connected_) {
    // Run inline, the task fills the slot before `take`, so the result is already taken in when
    // `request` returns.
    task();
    take(kind);
    return;
  }
  start(std::move(task));
}

template <typename Result>
void ProjectMeasures::take(Kind<Result>& kind) {
  std::optional<std::pair<MeasureKey, Result>> done;
  {
    std::lock_guard lock(kind.slot->mutex);
    done.swap(kind.slot->done);
  }
  // After `cancel_running`, `running` is empty, so a late result of that key is dropped here.
  if (done && done->first == kind.running) {
    kind.taken = std::move(done);
    kind.running.reset();
    kind.cancel.reset();
  }
}

const media::SilenceEnvelope* ProjectMeasures::silence_for(const MeasureKey& key) const {
  return silence_.taken && silence_.taken->first == key ? &silence_.taken->second : nullptr;
}

void ProjectMeasures::request_silence(const MeasureKey& key, const model::Timeline& project) {
  if (!due(silence_, key)) {
    return;
  }
  auto source = media::silence_source(project);
  request(silence_, key,
          [source = std::move(source)](
              const std::atomic<bool>& cancel) -> std::optional<media::SilenceEnvelope> {
            if (!source) {
              return media::SilenceEnvelope{};  // nothing to search: an empty range
            }
            return media::measure_silence_envelope(*source, &cancel);
          });
}

const LoudnessResult* ProjectMeasures::loudness_for(const MeasureKey& key) const {
  return loudness_.taken && loudness_.taken->first == key ? &loudness_.taken->second : nullptr;
}

void ProjectMeasures::request_loudness(const MeasureKey& key, const model::Timeline& project) {
  if (!due(loudness_, key)) {
    return;
  }
  request(loudness_, key,
          [copy = loudness_source(project)](
              const std::atomic<bool>& cancel) -> std::optional<LoudnessResult> {
            LoudnessResult measured = media::measure_selection_loudness(copy, &cancel);
            if (cancel.load(std::memory_order_relaxed)) {
              return std::nullopt;  // stopped early: no answer
            }
            return measured;
          });
}

void ProjectMeasures::take_results() {
  take(silence_);
  take(loudness_);
}

void ProjectMeasures::cancel_running() {
  // With the flag and key reset, a later request for the same key starts again unless its result
  // was already taken in.
  for (auto* cancel : {&silence_.cancel, &loudness_.cancel}) {
    if (*cancel) {
      (*cancel)->store(true, std::memory_order_relaxed);
      cancel->reset();
    }
  }
  silence_.running.reset();
  loudness_.running.reset();
}

void ProjectMeasures::wait_for_tasks() {
  tasks_->group.wait();
}

// Members not copied keep their default values.
model::Timeline loudness_source(const model::Timeline& project) {
  model::Timeline copy;
  copy.sample_rate = project.sample_rate;
  copy.selection = project.selection;
  copy.tracks = project.tracks;
  return copy;
}

}  // namespace vorlane::ui::tools
