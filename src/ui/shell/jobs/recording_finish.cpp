#include "ui/shell/jobs/recording_finish.hpp"

#include <fmt/format.h>

#include "model/tracks.hpp"

namespace vorlane::ui::shell {

const toolkit::LocalText kRecordingFinishedText{
    "Hoàn tất bản ghi ({:.2f}s).", "Recording finished ({:.2f}s).", "録音完了 ({:.2f}s)",
    "录音完成 ({:.2f}s)。", "녹음 완료 ({:.2f}s)."};

std::vector<toolkit::LocalText> recording_finish_texts() {
  return {kRecordingFinishedText};
}

void place_finished_take(App& app, engine::RecordingResult take) {
  if (!take.asset) {
    set_status(app, "Recording stop error: no audio was recorded", kStatusError);
    return;
  }
  const double seconds = engine::recorded_seconds(*take.asset);
  model::Timeline& project = app.doc.project;
  if (project.find_track(take.track_id) != nullptr) {
    engine::place_recording(project, std::move(take));
  } else {
    // The armed track was deleted while recording: the take goes on a track
    // of its own rather than being lost.
    model::add_track(project, std::move(take.asset), take.start_frame);
  }
  sync_engine_snapshot(app);
  set_status(app,
             fmt::format(fmt::runtime(toolkit::tr(app.settings.language, kRecordingFinishedText)),
                         seconds),
             kStatusInfo);
}

void finish_recording(App& app) {
  auto stopped = engine::stop_recording(app.audio.engine);
  if (!stopped) {
    return;
  }
  if (!*stopped) {
    set_status(app,
               fmt::format("Recording stop error: {}", engine::engine_error_text(stopped->error())),
               kStatusError);
    return;
  }
  place_finished_take(app, std::move(**stopped));
}

}  // namespace vorlane::ui::shell
