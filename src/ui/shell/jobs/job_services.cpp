#include "ui/shell/jobs/job_services.hpp"

#include <pthread.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "ui/shell/app/app.hpp"
#include "ui/toolkit/local_format.hpp"

namespace vorlane::ui::shell {

const toolkit::LocalText kDialogToolExitedText{
    "không mở được hộp thoại chọn tệp ({}, mã thoát {})",
    "the file dialog could not be shown ({} exited with code {})",
    "ファイルダイアログを表示できませんでした（{}、終了コード {}）",
    "无法显示文件对话框（{}，退出码 {}）", "파일 대화 상자를 열 수 없습니다 ({}, 종료 코드 {})"};
const toolkit::LocalText kDialogToolNotRunText{
    "không mở được hộp thoại chọn tệp (không chạy được {})",
    "the file dialog could not be shown ({} could not be run)",
    "ファイルダイアログを表示できませんでした（{} を実行できません）",
    "无法显示文件对话框（无法运行 {}）",
    "파일 대화 상자를 열 수 없습니다 ({}을(를) 실행할 수 없음)"};

std::vector<toolkit::LocalText> job_service_texts() {
  return {kDialogToolExitedText, kDialogToolNotRunText};
}

namespace {

/// What the user is told of a dialog tool that showed nothing.
std::string dialog_failure_text(toolkit::Language language, const platform::DialogFailure& f) {
  if (f.exit_status < 0) {
    return toolkit::tr_format(language, kDialogToolNotRunText, f.tool);
  }
  return toolkit::tr_format(language, kDialogToolExitedText, f.tool, f.exit_status);
}

/// How a job that threw is told, in the log and after its kind's error prefix.
constexpr std::string_view kJobFailedText = "a background job failed: ";
constexpr std::string_view kNotAnExceptionText = "it threw something that is not an exception";

/// Runs one job, then lets go of what it holds (a project copy). Whatever it
/// throws ends that job alone, as its failure, said in the log. Let through,
/// a throw would cancel the task group (every job started after it skipped,
/// and the wait at the end rethrowing it in a destructor) or, on a waiting
/// job's own thread, end the program.
void run_guarded(std::function<void()>& job) noexcept {
  try {
    job();
  } catch (const std::exception& e) {
    spdlog::error("{}{}", kJobFailedText, e.what());
  } catch (...) {
    spdlog::error("{}{}", kJobFailedText, kNotAnExceptionText);
  }
  job = nullptr;
}

/// What the exception being handled says (called in a handler only).
std::string thrown_text() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return std::string(kNotAnExceptionText);
  }
}

/// Runs a job with its reply. A job that throws before its message is on its
/// way still owes it, or its count would never drop (a spinner for good, a
/// quit that waits for good): the throw is logged as the pool's guard logs
/// one, and `failed` makes the kind's failure, sent in its place. One that
/// threw after sending owes nothing more.
void run_replying(const std::function<void(const JobReply&)>& job, const JobReply& reply,
                  const JobFailure& failed) {
  try {
    job(reply);
  } catch (...) {
    std::string failure = fmt::format("{}{}", kJobFailedText, thrown_text());
    spdlog::error("{}", failure);
    if (failed && !reply.sent()) {
      reply.send(failed(std::move(failure)));
    }
  }
}

/// The pool's task group and the threads of the jobs that wait; its
/// destruction waits for both.
class PoolJobs {
 public:
  PoolJobs() = default;
  PoolJobs(const PoolJobs&) = delete;
  PoolJobs& operator=(const PoolJobs&) = delete;
  ~PoolJobs() {
    std::vector<Waiting> waiting;
    {
      std::lock_guard lock(mutex_);
      waiting = std::move(waiting_);
    }
    for (Waiting& w : waiting) {
      w.thread.join();
    }
    group_.wait();
  }

  /// Enqueued, not `run`: a task the group runs is only taken by a worker
  /// thread, and a process allowed one CPU has none, so it would wait for
  /// the group's end. An enqueued task always gets a thread.
  void run(std::function<void()> job) {
    unfinished_.fetch_add(1, std::memory_order_relaxed);
    try {
      // The group keeps its task's function const: the job sits apart.
      auto held = std::make_shared<std::function<void()>>(std::move(job));
      tbb::this_task_arena::enqueue(group_.defer([this, held] {
        run_guarded(*held);
        unfinished_.fetch_sub(1, std::memory_order_release);
      }));
    } catch (...) {
      unfinished_.fetch_sub(1, std::memory_order_relaxed);
      throw;
    }
  }

  /// A job on a thread of its own, joined when it is over (at the next start)
  /// or when the pool goes. Throws std::system_error when no thread can be
  /// started.
  void run_waiting(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    std::erase_if(waiting_, [](Waiting& w) {
      if (!w.over->load(std::memory_order_acquire)) {
        return false;
      }
      w.thread.join();
      return true;
    });
    auto over = std::make_shared<std::atomic<bool>>(false);
    waiting_.reserve(waiting_.size() + 1);  // a started thread always finds its place
    unfinished_.fetch_add(1, std::memory_order_relaxed);
    std::thread thread;
    try {
      thread = std::thread([this, job = std::move(job), over]() mutable {
        pthread_setname_np(pthread_self(), "vorlane-waitjob");
        run_guarded(job);
        over->store(true, std::memory_order_release);
        unfinished_.fetch_sub(1, std::memory_order_release);
      });
    } catch (...) {
      unfinished_.fetch_sub(1, std::memory_order_relaxed);
      throw;
    }
    waiting_.push_back({std::move(thread), std::move(over)});
  }

  /// Whether a job started here has not yet returned: the destruction would
  /// wait for it.
  bool busy() const noexcept { return unfinished_.load(std::memory_order_acquire) != 0; }

 private:
  struct Waiting {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> over;
  };
  tbb::task_group group_;
  std::mutex mutex_;
  std::vector<Waiting> waiting_;
  std::atomic<std::size_t> unfinished_{0};
};

}  // namespace

std::shared_ptr<JobServices> make_pool_job_services(
    std::shared_ptr<platform::RepaintSink> repaint,
    std::shared_ptr<platform::FileDialogs> dialogs) {
  auto s = std::make_shared<JobServices>();
  s->dialogs = dialogs ? std::move(dialogs) : std::make_shared<platform::ZenityFileDialogs>();
  s->start_dialog = platform::DialogRun::own_thread();
  s->repaint = std::move(repaint);
  auto pool = std::make_shared<PoolJobs>();
  s->start_job = [pool](std::function<void()> job) { pool->run(std::move(job)); };
  s->start_waiting_job = [pool](std::function<void()> job) { pool->run_waiting(std::move(job)); };
  s->busy = [pool] { return pool->busy(); };
  return s;
}

void JobReply::send(AppMessage message) const {
  tx_.send(std::move(message));
  sent_ = true;
  if (repaint_) {
    repaint_->request_repaint();
  }
}

double elapsed_ms_since(std::chrono::steady_clock::time_point start) noexcept {
  const auto d = std::chrono::steady_clock::now() - start;
  return std::max(0.0, std::chrono::duration<double, std::milli>(d).count());
}

JobServices* job_services(App& app) noexcept {
  return app.hooks.job_services.get();
}

bool open_file_dialog(App& app, platform::FileDialogRequest request, std::string_view error_prefix,
                      FileDialogApply apply) {
  JobServices* s = job_services(app);
  if (s == nullptr || !s->dialogs || app.jobs.file_dialog) {
    return false;
  }
  std::unique_ptr<platform::DialogRun> run;
  try {
    run = std::make_unique<platform::DialogRun>(s->dialogs, std::move(request), s->repaint,
                                                s->start_dialog);
  } catch (const std::system_error& e) {
    // No thread could be started for it: said, and nothing opens.
    set_status(app, fmt::format("{}{}", error_prefix, e.what()), kStatusError);
    return false;
  }
  app.jobs.file_dialog =
      OpenFileDialog{std::move(run), std::move(apply), std::string(error_prefix)};
  poll_file_dialog(app);  // one run at once has answered already
  return true;
}

void poll_file_dialog(App& app) {
  if (!app.jobs.file_dialog) {
    return;
  }
  std::optional<platform::DialogAnswer> answer = app.jobs.file_dialog->run->take_answer();
  if (!answer) {
    return;
  }
  // Out of the App first: what the answer leads to may open the next dialog.
  OpenFileDialog done = std::move(*app.jobs.file_dialog);
  app.jobs.file_dialog.reset();
  if (done.run->stopped()) {
    return;
  }
  if (!answer->refused.empty()) {
    set_status(app, fmt::format("{}{}", done.error_prefix, answer->refused), kStatusError);
    return;
  }
  if (answer->failed) {
    set_status(app,
               fmt::format("{}{}", done.error_prefix,
                           dialog_failure_text(app.settings.language, *answer->failed)),
               kStatusError);
    return;
  }
  if (!answer->paths.empty()) {
    done.apply(app, std::move(answer->paths));
  }
}

bool file_dialog_open(const App& app) noexcept {
  return app.jobs.file_dialog.has_value();
}

bool app_end_would_wait(App& app) {
  const JobServices* s = job_services(app);
  return s != nullptr && s->busy && s->busy();
}

bool start_job(App& app, std::function<void(const JobReply&)> job, JobFailure failed) {
  JobServices* s = job_services(app);
  if (s == nullptr || !s->start_job) {
    return false;
  }
  JobReply reply{app.jobs.job_tx, s->repaint};
  s->start_job([job = std::move(job), reply = std::move(reply), failed = std::move(failed)] {
    run_replying(job, reply, failed);
  });
  return true;
}

bool start_waiting_job(App& app, std::function<void(const JobReply&)> job, JobFailure failed) {
  JobServices* s = job_services(app);
  if (s == nullptr || !s->start_waiting_job) {
    return start_job(app, std::move(job), std::move(failed));
  }
  JobReply reply{app.jobs.job_tx, s->repaint};
  try {
    s->start_waiting_job([job = std::move(job), reply = std::move(reply),
                          failed = std::move(failed)] { run_replying(job, reply, failed); });
  } catch (const std::system_error&) {
    return false;  // no thread to be had: the caller does the work itself
  }
  return true;
}

}  // namespace vorlane::ui::shell
