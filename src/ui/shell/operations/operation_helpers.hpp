#pragma once
// Small helpers the editing, transport and command code share: the project's
// rate, toasts in the UI language, frame arithmetic that never wraps, the
// target of one-track operations, and seeking only where a stream is open.
// Included by the shell's operations only.

#include <cstdint>
#include <utility>

#include "dsp/numeric.hpp"
#include "engine/output_stream.hpp"
#include "model/timeline.hpp"
#include "ui/shell/app/app.hpp"
#include "ui/timeline/timeline_view_state.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/local_format.hpp"

namespace vorlane::ui::shell::operation_detail {

inline std::uint64_t rate_of(const model::Timeline& p) noexcept {
  return p.sample_rate == 0 ? 1 : p.sample_rate;
}

template <typename... Args>
void toast_tr(App& app, const toolkit::LocalText& text, Args&&... args) {
  set_status(app, toolkit::tr_format(app.settings.language, text, std::forward<Args>(args)...),
             kStatusInfo);
}

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// position + delta frames, never below 0.
inline std::uint64_t offset_frame(std::uint64_t position, std::int64_t delta) noexcept {
  if (delta >= 0) {
    return saturating_add(position, static_cast<std::uint64_t>(delta));
  }
  const std::uint64_t back = static_cast<std::uint64_t>(-(delta + 1)) + 1;
  return position > back ? position - back : 0;
}

// rate x amount rounded to the nearest frame, halves away from zero.
inline std::int64_t frames_of(double rate, double amount) noexcept {
  return dsp::saturate_round<std::int64_t>(rate * amount);
}

// The target of one-track operations: the selected track, or all tracks.
struct Scope {
  bool one_track = false;
  std::uint64_t track_id = 0;
};
inline Scope scope_of(const timeline::TimelineViewState& v) noexcept {
  return v.selected_track ? Scope{true, *v.selected_track} : Scope{};
}

inline model::Selection selection_on_scope(const timeline::TimelineViewState& v,
                                           std::uint64_t start, std::uint64_t end) {
  if (v.selected_track) {
    return {model::SelectionKind::OneTrack, *v.selected_track, start, end};
  }
  return {model::SelectionKind::AllTracks, 0, start, end};
}

// The selected track when it exists, else the first track; none without tracks.
inline const model::Track* target_track(const model::Timeline& p,
                                        const timeline::TimelineViewState& v) noexcept {
  if (v.selected_track) {
    if (const model::Track* t = p.find_track(*v.selected_track)) {
      return t;
    }
  }
  return p.tracks.empty() ? nullptr : &p.tracks.front();
}

inline const model::Clip* selected_clip(const model::Timeline& p,
                                        const timeline::TimelineViewState& v) noexcept {
  if (!v.selected_clip) {
    return nullptr;
  }
  const model::Track* t = p.find_track(v.selected_clip->track_id);
  if (t == nullptr) {
    return nullptr;
  }
  for (const model::Clip& c : t->clips) {
    if (c.id == v.selected_clip->clip_id) {
      return &c;
    }
  }
  return nullptr;
}

// Seeks only while a stream is open: without one there is nothing to move.
inline void seek_if_open(App& app, std::uint64_t frame) {
  if (output_stream_open(app.audio.engine)) {
    app.audio.engine.seek(frame);
  }
}

}  // namespace vorlane::ui::shell::operation_detail
