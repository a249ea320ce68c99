#include "ui/shell/jobs/recording_finish.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "model/tracks.hpp"
#include "ui/shell/jobs/job_services.hpp"
#include "ui/toolkit/local_format.hpp"

namespace vorlane::ui::shell {

const toolkit::LocalText kRecordingFinishedText{
    "Hoàn tất bản ghi ({:.2f}s).", "Recording finished ({:.2f}s).", "録音完了 ({:.2f}s)",
    "录音完成 ({:.2f}s)。", "녹음 완료 ({:.2f}s)."};

const toolkit::LocalText kRecordingStoppedText{
    "Đã dừng ghi âm (giữ lại {:.2f}s): {}", "Recording stopped ({:.2f}s kept): {}",
    "録音を停止しました ({:.2f}s を保持): {}", "录音已停止（保留 {:.2f}s）：{}",
    "녹음이 중지되었습니다 ({:.2f}s 보존): {}"};

const toolkit::LocalText kRecordingLostAudioText{
    "Hoàn tất bản ghi ({:.2f}s), nhưng mất {:.2f}s âm thanh vì ổ đĩa ghi không kịp; chỗ mất "
    "được thay bằng khoảng lặng.",
    "Recording finished ({:.2f}s), but {:.2f}s of audio was lost because the disk could not keep "
    "up; silence stands in its place.",
    "録音完了 ({:.2f}s)。ただしディスクへの書き込みが追いつかず、{:.2f}s "
    "の音声が失われました（その部分は無音です）。",
    "录音完成 ({:.2f}s)，但磁盘写入跟不上，丢失了 {:.2f}s 音频（该部分为静音）。",
    "녹음 완료 ({:.2f}s). 하지만 디스크 쓰기가 따라가지 못해 {:.2f}s 분량의 오디오가 "
    "손실되었습니다 (그 부분은 무음으로 채워짐)."};

const toolkit::LocalText kRecordingStoppedLostText{
    "Đã dừng ghi âm (giữ lại {:.2f}s): {}; trước đó mất {:.2f}s âm thanh vì ổ đĩa ghi không "
    "kịp; chỗ mất được thay bằng khoảng lặng.",
    "Recording stopped ({:.2f}s kept): {}; before that, {:.2f}s of audio was lost because the "
    "disk could not keep up; silence stands in its place.",
    "録音を停止しました ({:.2f}s を保持): {}。それまでにディスクへの書き込みが追いつかず、{:.2f}s "
    "の音声が失われました（その部分は無音です）。",
    "录音已停止（保留 {:.2f}s）：{}；此前磁盘写入跟不上，丢失了 {:.2f}s 音频（该部分为静音）。",
    "녹음이 중지되었습니다 ({:.2f}s 보존): {}. 그 전에 디스크 쓰기가 따라가지 못해 {:.2f}s 분량의 "
    "오디오가 손실되었습니다 (그 부분은 무음으로 채워짐)."};

const toolkit::LocalText kFinishingRecordingText{
    "Đang hoàn tất bản ghi...", "Finishing the recording...", "録音を仕上げています…",
    "正在完成录音…", "녹음을 마무리하는 중…"};

std::vector<toolkit::LocalText> recording_finish_texts() {
  return {kRecordingFinishedText, kRecordingStoppedText, kRecordingLostAudioText,
          kRecordingStoppedLostText, kFinishingRecordingText};
}

namespace {

// Ends the capture now and finishes the take, or gives it up, in a job.
void end_recording(App& app, bool keep) {
  std::optional<engine::ActiveRecording> stopped = engine::end_recording_capture(app.audio.engine);
  if (!stopped) {
    return;
  }
  if (!keep) {
    stopped->abandon();  // its file goes: nothing more need reach the disk
  }
  // Shared only to fit a copyable job; the job moves the recording out and
  // so joins its writer (and, for a take given up, deletes its file) itself.
  auto recording = std::make_shared<engine::ActiveRecording>(std::move(*stopped));
  if (keep) {
    // Until its job lets it go, a project replaced or a quit can still give
    // the take up (`give_up_finishing_takes`).
    std::erase_if(app.audio.finishing_takes, [](const auto& t) { return t.expired(); });
    app.audio.finishing_takes.emplace_back(recording->shared);
  }
  const std::uint64_t serial = app.doc.project_serial;
  auto finish = [recording, keep, serial]() -> RecordingDone {
    RecordingDone done;
    done.project_serial = serial;
    // A throw here is the stop's error; only one that is no exception gets
    // past, and ends the job as a failed background job.
    try {
      // Held to the end of the job: a take given up meanwhile loses its file
      // here, with the last reference.
      const std::shared_ptr<engine::RecordingShared> shared = recording->shared;
      engine::ActiveRecording rec(std::move(*recording));
      if (keep) {
        auto take = engine::finish_recording_take(std::move(rec));
        if (shared && shared->abandoned.load(std::memory_order_acquire)) {
          // Given up while it was finished (`give_up_finishing_takes`).
        } else if (take) {
          done.result.emplace(std::move(*take));
        } else {
          done.result.emplace(std::unexpected(engine::engine_error_text(take.error())));
        }
      }
    } catch (const std::exception& e) {
      if (keep) {
        done.result.emplace(std::unexpected(std::string(e.what())));
      }
    }
    return done;
  };
  // The finish waits for the writer and the disk: on a thread of its own, so
  // that a save or an import started meanwhile is not held behind it.
  if (start_waiting_job(
          app, [finish](const JobReply& reply) { reply.send(finish()); },
          recording_failure(serial))) {
    ++app.jobs.jobs_in_flight;
    if (keep) {
      set_status(app, std::string(toolkit::tr(app.settings.language, kFinishingRecordingText)),
                 kStatusInfo);
    }
    return;
  }
  RecordingDone done = finish();
  apply_recording_done(app, done);
}

}  // namespace

JobFailure recording_failure(std::uint64_t project_serial) {
  return [project_serial](std::string failure) -> AppMessage {
    RecordingDone done;
    done.result.emplace(std::unexpected(std::move(failure)));
    done.project_serial = project_serial;
    return done;
  };
}

void place_finished_take(App& app, engine::RecordingResult take) {
  if (!take.asset) {
    set_status(app, "Recording stop error: no audio was recorded", kStatusError);
    return;
  }
  const double seconds = engine::recorded_seconds(*take.asset);
  const double lost = engine::lost_seconds(take);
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
  // Any loss is told: one too short to show at two decimals reads 0.01s.
  const double shown_lost = lost > 0.0 ? std::max(lost, 0.01) : 0.0;
  std::string text;
  std::uint8_t kind = kStatusError;
  if (failure && lost > 0.0) {
    text = toolkit::tr_format(language, kRecordingStoppedLostText, seconds, failure->display(),
                              shown_lost);
  } else if (failure) {
    // The take ended where the disk stopped taking it: say so, and why.
    text = toolkit::tr_format(language, kRecordingStoppedText, seconds, failure->display());
  } else if (lost > 0.0) {
    // The take keeps its length, but part of it is silence: not a success.
    text = toolkit::tr_format(language, kRecordingLostAudioText, seconds, shown_lost);
  } else {
    text = toolkit::tr_format(language, kRecordingFinishedText, seconds);
    kind = kStatusInfo;
  }
  if (app.audio.engine.recording) {
    // A second take already records: the line still says so.
    text +=
        fmt::format(" · {}", engine::recording_status_text(static_cast<std::uint8_t>(language)));
  }
  set_status(app, text, kind);
}

void apply_recording_done(App& app, RecordingDone& done) {
  if (!done.result) {
    return;  // given up with its project
  }
  if (!*done.result) {
    set_status(app, fmt::format("Recording stop error: {}", done.result->error()), kStatusError);
    return;
  }
  if (done.project_serial != app.doc.project_serial) {
    return;  // recorded for a project that is gone; the asset takes its file along
  }
  place_finished_take(app, std::move(**done.result));
}

void end_recording_after_write_failure(App& app) {
  if (app.audio.engine.recording && app.audio.engine.recording->write_failed()) {
    finish_recording(app);
  }
}

void finish_recording(App& app) {
  end_recording(app, true);
}

void give_up_recording(App& app) {
  end_recording(app, false);
}

void give_up_all_takes(App& app) {
  give_up_recording(app);
  give_up_finishing_takes(app);
}

}  // namespace vorlane::ui::shell
