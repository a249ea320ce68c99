#pragma once
// Ending a recording: the captured take becomes a clip on the track that was
// armed when the recording started.
//
// Design notes:
// - The stop never waits for the disk on the UI thread: it ends the capture
//   there (engine::end_recording_capture) and hands the recording to a job,
//   which waits for the writer to drain what the capture ring still holds
//   and makes the asset; the job's `RecordingDone` places the take on the UI
//   thread as one undoable edit. Meanwhile the status says the take is being
//   finished and the window goes on drawing.
// - The job owns the recording and so joins its writer; the pool the job
//   runs on is waited for when the App goes, and a quit waits for the job
//   like any other (`jobs_in_flight`). A take nobody will place (its project
//   replaced, the program ending) is given up first, also while its job
//   runs (`AudioGroup::finishing_takes`): its writer then ends after the
//   write it is in.
// - Without job services (some tests) the finish runs at once.

#include <vector>

#include "engine/recorder.hpp"
#include "ui/shell/app/app.hpp"
#include "ui/shell/jobs/job_services.hpp"

namespace vorlane::ui::shell {

/// Stops the recording and finishes its take off the UI thread; the take is
/// placed and its toast shown when the finish is applied. Nothing happens
/// when no recording runs.
void finish_recording(App& app);

/// Stops the recording and gives its take up (the open project is being
/// replaced): the file is deleted once the writer is done, nothing is
/// placed, no toast. Nothing happens when no recording runs.
void give_up_recording(App& app);

/// The program ends: the running recording and every take still being
/// finished are given up (nothing would place or save them), so that no
/// writer keeps the quit waiting for the disk.
void give_up_all_takes(App& app);

/// Once per frame: a recording whose writes failed (a full disk, a file-size
/// limit, a failing device) keeps no more audio, so it is finished at once
/// and its take keeps what reached the file; the status says it stopped and
/// why instead of still showing that it records.
void end_recording_after_write_failure(App& app);

/// What a finish job that threw sends in place of its take: a stop error. The
/// App's project serial when the recording was stopped is `project_serial`.
JobFailure recording_failure(std::uint64_t project_serial);

/// UI thread: applies a finished (or given up) take. A take of the project
/// open when it was stopped is placed (`place_finished_take`); a stop error
/// is an error toast; a take of a project replaced since is released with
/// its file.
void apply_recording_done(App& app, RecordingDone& done);

/// Places a finished take as one undoable edit and shows its toast: on its
/// track, or, when that track was deleted meanwhile, on a new track at the
/// take's start. A take without audio is an error toast; a take cut short by
/// a failed write is an error toast naming the failure; a take that lost
/// audio because the disk did not keep up is an error toast saying how much
/// (both, when both happened). While a second take records, the toast is
/// followed by its recording status.
void place_finished_take(App& app, engine::RecordingResult take);

extern const toolkit::LocalText kRecordingFinishedText;   ///< seconds
extern const toolkit::LocalText kRecordingStoppedText;    ///< seconds kept, the failure
extern const toolkit::LocalText kRecordingLostAudioText;  ///< seconds, seconds lost
/// seconds kept, the failure, seconds lost
extern const toolkit::LocalText kRecordingStoppedLostText;
extern const toolkit::LocalText kFinishingRecordingText;

std::vector<toolkit::LocalText> recording_finish_texts();

}  // namespace vorlane::ui::shell
