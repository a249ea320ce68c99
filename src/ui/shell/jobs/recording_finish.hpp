#pragma once
// Ending a recording: the captured take becomes a clip on the track that was
// armed when the recording started (UI thread).

#include <vector>

#include "engine/recorder.hpp"
#include "ui/shell/app/app.hpp"

namespace vorlane::ui::shell {

/// Stops the recording and places its take; the outcome is a toast. Nothing
/// happens when no recording runs.
void finish_recording(App& app);

/// Once per frame: a recording whose writes failed (a full disk, a file-size
/// limit, a failing device) keeps no more audio, so it is finished at once
/// and its take keeps what reached the file; the status says it stopped and
/// why instead of still showing that it records.
void end_recording_after_write_failure(App& app);

/// Places a finished take as one undoable edit and shows its toast: on its
/// track, or, when that track was deleted meanwhile, on a new track at the
/// take's start. A take without audio is an error toast; a take cut short by
/// a failed write is an error toast naming the failure.
void place_finished_take(App& app, engine::RecordingResult take);

extern const toolkit::LocalText kRecordingFinishedText;  ///< seconds
extern const toolkit::LocalText kRecordingStoppedText;   ///< seconds kept, the failure

std::vector<toolkit::LocalText> recording_finish_texts();

}  // namespace vorlane::ui::shell
