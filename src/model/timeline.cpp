/*
 * Keeps the process-wide id counter and implements the Timeline's track lookup, loop commands,
 * undo history and short stable sorts. Undo works on whole UndoSnapshot copies: an edit pushes the
 * current state onto undo_stack and clears redo_stack, and undo or redo moves one snapshot across,
 * first pushing the present state onto the opposite stack. Loop commands and selection tracking
 * change only loop fields and take no snapshot; selection tracking raises revision without
 * counting an edit.
 */
#include "model/timeline.hpp"

#include <algorithm>
#include <atomic>

#include "dsp/numeric.hpp"

namespace vorlane::model {

namespace {

// Starts at 1; fetch_add gives each caller a distinct value, even across threads.
std::atomic<std::uint64_t> g_next_id{1};

constexpr std::size_t kInsertionSortMax = 20;

template <typename T, typename Key>
void stable_sort_by(std::vector<T>& v, Key key) {
  if (v.size() <= kInsertionSortMax) {
    // Nearly sorted short lists: insertion sort, in place, no allocation.
    for (std::size_t i = 1; i < v.size(); ++i) {
      // Stable because an element moves left only past strictly greater keys: keys [5,3,3] become
      // [3,5,3] and then [3,3,5], with the second 3 stopping behind the first.
      if (!(key(v[i]) < key(v[i - 1]))) {
        continue;
      }
      T moving = std::move(v[i]);
      std::size_t j = i;
      while (j > 0 && key(moving) < key(v[j - 1])) {
        v[j] = std::move(v[j - 1]);
        --j;
      }
      v[j] = std::move(moving);
    }
    return;
  }
  std::stable_sort(v.begin(), v.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
}

void restore(Timeline& tl, UndoSnapshot&& s) {
  tl.selection = s.selection;
  tl.tracks = std::move(s.tracks);
  tl.markers = std::move(s.markers);
  tl.master_fx = std::move(s.master_fx);
  tl.master_gain_db = s.master_gain_db;
}

bool step(Timeline& tl, std::vector<UndoSnapshot>& from, std::vector<UndoSnapshot>& to) {
  if (from.empty()) {
    return false;
  }
  // The snapshot is taken off before the current state is pushed, so the opposite stack gains
  // exactly the state being left.
  UndoSnapshot s = std::move(from.back());
  from.pop_back();
  to.push_back(snapshot_project(tl));
  restore(tl, std::move(s));
  tl.mark_edited();
  return true;
}

}  // namespace

std::uint64_t next_id() noexcept {
  return g_next_id.fetch_add(1, std::memory_order_seq_cst);
}

void raise_next_id(std::uint64_t loaded_max) noexcept {
  // Saturates, because loaded_max UINT64_MAX plus one would wrap to 0.
  const std::uint64_t want = loaded_max == UINT64_MAX ? UINT64_MAX : loaded_max + 1;
  std::uint64_t cur = g_next_id.load(std::memory_order_seq_cst);
  // Only ever raises: with loaded_max 41, a counter at 10 becomes 42 and a counter at 50 stays. A
  // failed exchange reloads cur, so a concurrent next_id is checked again.
  while (cur < want && !g_next_id.compare_exchange_weak(cur, want, std::memory_order_seq_cst)) {
  }
}

std::uint64_t peek_next_id() noexcept {
  return g_next_id.load(std::memory_order_seq_cst);
}

Track* Timeline::find_track(std::uint64_t id) noexcept {
  for (Track& t : tracks) {
    if (t.id == id) {
      return &t;
    }
  }
  return nullptr;
}

const Track* Timeline::find_track(std::uint64_t id) const noexcept {
  // Reuses the non-const search, which writes nothing.
  return const_cast<Timeline*>(this)->find_track(id);
}

bool selection_counts(const Selection& s) noexcept {
  return s.kind != SelectionKind::None && s.start < s.end;
}

void keep_selection_loop_range(Timeline& tl) {
  if (selection_counts(tl.selection)) {
    const LoopRange range{tl.selection.start, tl.selection.end};
    // Assigns and bumps revision only on a change, so running this every frame with a steady
    // selection leaves revision alone.
    if (tl.selection_loop_range != range) {
      tl.selection_loop_range = range;
      ++tl.revision;
    }
  } else if (tl.selection_loop_range) {
    tl.selection_loop_range.reset();
    ++tl.revision;
  }
}

void toggle_loop(Timeline& tl) {
  tl.loop_enabled = !tl.loop_enabled;
  tl.mark_edited();
}

bool loop_to_selection(Timeline& tl) {
  if (!selection_counts(tl.selection)) {
    return false;
  }
  tl.loop_range = LoopRange{tl.selection.start, tl.selection.end};
  tl.loop_enabled = true;
  tl.mark_edited();
  return true;
}

Timeline new_project(std::optional<std::uint32_t> output_rate) {
  Timeline tl;
  // floor_rate applies only to a given rate; kRateWithoutStream is used as it stands.
  tl.sample_rate = output_rate ? dsp::floor_rate(*output_rate) : kRateWithoutStream;
  return tl;
}

UndoSnapshot snapshot_project(const Timeline& tl) {
  return UndoSnapshot{tl.selection, tl.tracks, tl.markers, tl.master_fx, tl.master_gain_db};
}

void push_undo_snapshot(Timeline& tl) {
  (void)begin_undo_step(tl);
}

PendingUndoStep begin_undo_step(Timeline& tl) {
  PendingUndoStep step;
  tl.undo_stack.push_back(snapshot_project(tl));
  // The newest step is pushed first, so the 81st entry is what pushes out the oldest.
  if (tl.undo_stack.size() > kUndoLimit) {
    // Dropping the oldest releases the asset handles only it held.
    step.dropped_oldest = std::move(tl.undo_stack.front());
    tl.undo_stack.erase(tl.undo_stack.begin());
  }
  // Moved out, then cleared to a defined empty state, so cancel_undo_step can put the redo history
  // back.
  step.redo_stack = std::move(tl.redo_stack);
  tl.redo_stack.clear();
  return step;
}

void cancel_undo_step(Timeline& tl, PendingUndoStep&& step) {
  if (!tl.undo_stack.empty()) {
    // The step begin_undo_step pushed is the newest, so restoring it takes back the failed edit;
    // mark_edited does not run, so revision and edits stay unchanged.
    restore(tl, std::move(tl.undo_stack.back()));
    tl.undo_stack.pop_back();
  }
  if (step.dropped_oldest) {
    tl.undo_stack.insert(tl.undo_stack.begin(), std::move(*step.dropped_oldest));
  }
  tl.redo_stack = std::move(step.redo_stack);
}

bool undo(Timeline& tl) {
  return step(tl, tl.undo_stack, tl.redo_stack);
}

bool redo(Timeline& tl) {
  return step(tl, tl.redo_stack, tl.undo_stack);
}

void sort_clips_small(std::vector<Clip>& clips) {
  stable_sort_by(clips, [](const Clip& c) { return c.timeline_start; });
}

void sort_markers_small(std::vector<Marker>& markers) {
  stable_sort_by(markers, [](const Marker& m) { return m.frame; });
}

void sort_automation(std::vector<AutomationPoint>& points) {
  stable_sort_by(points, [](const AutomationPoint& p) { return p.frame; });
}

Timeline clone_timeline(const Timeline& tl) {
  // Every field is a value except the asset handles and the noise profile,
  // which are meant to be shared: the member-wise copy is the deep copy.
  return tl;
}

}  // namespace vorlane::model
