#include "ui/shell/jobs/recording_finish.hpp"

#include <fmt/format.h>

#include "model/tracks.hpp"
#include "ui/toolkit/local_format.hpp"

namespace vorlane::ui::shell {

const toolkit::LocalText kRecordingFinishedText{
    "Hoàn tất bản ghi ({:.2f}s).", "Recording finished ({:.2f}s).", "録音完了 ({:.2f}s)",
    "录音完成 ({:.2f}s)。", "녹음 완료 ({:.2f}s)."};

const toolkit::LocalText kRecordingStoppedText{
    "Đã dừng ghi âm (giữ lại {:.2f}s): {}", "Recording stopped ({:.2f}s kept): {}",
    "録音を停止しました ({:.2f}s を保持): {}", "录音已停止（保留 {:.2f}s）：{}",
    "녹음이 중지되었습니다 ({:.2f}s 보존): {}"};

std::vector<toolkit::LocalText> recording_finish_texts() {
  return {kRecordingFinishedText, kRecordingStoppedText};
}

void place_finished_take(App& app, engine::RecordingResult take) {
  if (!take.asset) {
    set_status(app, "Recording stop error: no audio was recorded", kStatusError);
    return;
  }
  const double seconds = engine::recorded_seconds(*take.asset);
  const std::optional<core::CoreError> failure = std::move(take.write_error);
  model::Timeline& project = app.doc.project;
  if (project.find_track(take.track_id) != nullptr) {
    engine::place_recording(project, std::move(take));
  } else {
    // The armed track was deleted while recording: the take goes on a track
    // of its own rather than being lost.
    model::add_track(project, std::move(take.asset), take.start_frame);
  }
  sync_engine_snapshot(app);
  const toolkit::Language language = app.settings.language;
  if (failure) {
    // The take ended where the disk stopped taking it: say so, and why.
    set_status(app,
               toolkit::tr_format(language, kRecordingStoppedText, seconds, failure->display()),
               kStatusError);
  } else {
    set_status(app, toolkit::tr_format(language, kRecordingFinishedText, seconds), kStatusInfo);
  }
}

void end_recording_after_write_failure(App& app) {
  if (app.audio.engine.recording && app.audio.engine.recording->write_failed()) {
    finish_recording(app);
  }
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
