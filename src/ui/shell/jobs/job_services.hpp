#pragma once
// What the shell's background jobs run on: the file dialogs, the worker pool
// and the repaint request, plus the small pieces every job shares (its
// sender, the elapsed-time measure, the guard that turns a thrown exception
// into the job's error message).
//
// Design notes:
// - A spawner runs on the UI thread; the job it starts holds only copies (a
//   path, a project copy, the sender, the repaint sink), never the App or
//   the services themselves.
// - The pool's jobs are waited for when the last reference to the services
//   goes (with the App): an export or save still writing then finishes its
//   file instead of being cut off at exit; its message is dropped. So are
//   the waiting jobs, whose threads the pool owns and joins.
// - Jobs are enqueued on oneTBB's arena, which gives them a thread even in a
//   process allowed a single CPU (where oneTBB starts one worker at most).
//   A job that mostly waits runs on a thread of its own instead, so that
//   worker stays free for the rest.
// - Whatever a job throws stops at the pool's edge: logged as that job's
//   failure, and the jobs after it run. A job started here with its reply
//   still owes its one message when it throws before sending it: its kind's
//   failure (`JobFailure`) is sent in its place, so that its count drops and
//   its kind's flags end as any failure of that kind leaves them.

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/platform/file_dialog.hpp"
#include "ui/platform/repaint.hpp"
#include "ui/shell/app/app_message.hpp"
#include "ui/toolkit/language.hpp"

namespace vorlane::ui::shell {

struct App;

struct JobServices {
  std::shared_ptr<platform::FileDialogs> dialogs;
  /// How a dialog runs: on a thread of its own; empty: at once on the UI
  /// thread (tests).
  platform::DialogRun::Starter start_dialog;
  /// May be null: nobody to wake (tests).
  std::shared_ptr<platform::RepaintSink> repaint;
  /// Starts one job; an empty value starts nothing.
  std::function<void(std::function<void()>)> start_job;
  /// Starts one job that spends its time waiting (on a disk, on another
  /// thread) on a thread of its own, so that it never holds a pool worker
  /// the other jobs need (a process allowed one CPU has one); empty: as
  /// `start_job`. May throw std::system_error.
  std::function<void(std::function<void()>)> start_waiting_job;
  /// Whether a job started through these services has not yet returned;
  /// empty: none runs past its start (tests).
  std::function<bool()> busy;
};

/// Zenity dialogs (or `dialogs` when given) and the oneTBB worker pool.
std::shared_ptr<JobServices> make_pool_job_services(
    std::shared_ptr<platform::RepaintSink> repaint,
    std::shared_ptr<platform::FileDialogs> dialogs = nullptr);

/// Jobs kept in a list and run by hand on the calling thread (tests).
class ManualJobs {
 public:
  /// A `start_job` that queues here; the ManualJobs must outlive its use.
  std::function<void(std::function<void()>)> starter() {
    return [this](std::function<void()> job) { queued.push_back(std::move(job)); };
  }
  /// Runs the queued jobs (and those they queue) in order; returns how many.
  int run_all() {
    int n = 0;
    while (!queued.empty()) {
      auto job = std::move(queued.front());
      queued.pop_front();
      job();
      ++n;
    }
    return n;
  }
  std::deque<std::function<void()>> queued;
};

/// What a job holds to report back.
class JobReply {
 public:
  JobReply(JobSender tx, std::shared_ptr<platform::RepaintSink> repaint)
      : tx_(std::move(tx)), repaint_(std::move(repaint)) {}
  /// Sends the job's one message, then asks for a repaint.
  void send(AppMessage message) const;
  /// Whether the job's message is on its way (its repaint request may still
  /// have thrown).
  bool sent() const noexcept { return sent_; }

 private:
  JobSender tx_;
  std::shared_ptr<platform::RepaintSink> repaint_;
  mutable bool sent_ = false;  ///< on the job's own thread only
};

/// The message a job that threw sends in place of the one it owed: its
/// kind's failure, carrying `failure` (a text that names the failed job, for
/// the error toast after the kind's prefix). Empty for a job that owes none.
using JobFailure = std::function<AppMessage(std::string failure)>;

/// Milliseconds from `start` to now on the monotonic clock (never negative).
double elapsed_ms_since(std::chrono::steady_clock::time_point start) noexcept;

/// The App's services, or null when none were installed.
JobServices* job_services(App& app) noexcept;

/// The English prefixes of the jobs' error toasts (every language).
inline constexpr std::string_view kImportErrorPrefix = "Import error: ";
inline constexpr std::string_view kExportErrorPrefix = "Export error: ";
inline constexpr std::string_view kSaveErrorPrefix = "Save error: ";
inline constexpr std::string_view kOpenProjectErrorPrefix = "Open project error: ";
inline constexpr std::string_view kAuScanErrorPrefix = "Audio Units scan error: ";

/// The error toast's text (after the action's prefix) for a dialog tool that
/// could not show its dialog: it names the tool and its exit code.
extern const toolkit::LocalText kDialogToolExitedText;  ///< tool, exit code
extern const toolkit::LocalText kDialogToolNotRunText;  ///< tool
std::vector<toolkit::LocalText> job_service_texts();

/// What a file dialog's chosen paths go to (UI thread).
using FileDialogApply = std::function<void(App&, std::vector<std::filesystem::path>)>;

/// Opens a file dialog through the App's services, off the UI thread; false
/// (and nothing opens) without services or while another dialog is open.
/// Once it returns, a frame's `poll_file_dialog` hands the chosen paths to
/// `apply`; a cancel does nothing; a refused answer (a name with a line
/// break) gives the error toast `error_prefix` + the reason, so nothing is
/// done with a wrong path; a dialog tool that failed gives the error toast
/// `error_prefix` + what became of the tool.
bool open_file_dialog(App& app, platform::FileDialogRequest request, std::string_view error_prefix,
                      FileDialogApply apply);
/// UI thread, each frame: applies the answer of a dialog that has returned.
void poll_file_dialog(App& app);
/// Whether a file dialog is open.
bool file_dialog_open(const App& app) noexcept;
/// Whether letting the App go now would hold the calling thread: a job
/// (an export, a save) still runs, and the pool's end waits for it.
bool app_end_would_wait(App& app);

/// Starts `job` on the App's pool with a reply handle. Returns false (and
/// starts nothing) without services. When `job` throws before its message is
/// sent, the throw is logged and `failed` makes the message sent instead.
bool start_job(App& app, std::function<void(const JobReply&)> job, JobFailure failed);

/// Starts `job`, which spends its time waiting, through the services'
/// `start_waiting_job` (their `start_job` when they have none). Returns false
/// (and starts nothing) without services or when no thread could be started.
/// A throw ends it as in `start_job`.
bool start_waiting_job(App& app, std::function<void(const JobReply&)> job, JobFailure failed);

}  // namespace vorlane::ui::shell
