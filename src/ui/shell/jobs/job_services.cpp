#include "ui/shell/jobs/job_services.hpp"

#include <tbb/task_group.h>

#include <algorithm>

#include <fmt/format.h>

#include "ui/shell/app/app.hpp"

namespace vorlane::ui::shell {

namespace {

/// The pool's task group; its destruction waits for the jobs still running.
struct PoolJobs {
  tbb::task_group group;
  PoolJobs() = default;
  PoolJobs(const PoolJobs&) = delete;
  PoolJobs& operator=(const PoolJobs&) = delete;
  ~PoolJobs() { group.wait(); }
};

}  // namespace

std::shared_ptr<JobServices> make_pool_job_services(
    std::shared_ptr<platform::RepaintSink> repaint,
    std::shared_ptr<platform::FileDialogs> dialogs) {
  auto s = std::make_shared<JobServices>();
  s->dialogs = dialogs ? std::move(dialogs) : std::make_shared<platform::ZenityFileDialogs>();
  s->repaint = std::move(repaint);
  auto pool = std::make_shared<PoolJobs>();
  s->start_job = [pool](std::function<void()> job) { pool->group.run(std::move(job)); };
  return s;
}

void JobReply::send(AppMessage message) const {
  tx.send(std::move(message));
  if (repaint) {
    repaint->request_repaint();
  }
}

double elapsed_ms_since(std::chrono::steady_clock::time_point start) noexcept {
  const auto d = std::chrono::steady_clock::now() - start;
  return std::max(0.0, std::chrono::duration<double, std::milli>(d).count());
}

JobServices* job_services(App& app) noexcept {
  return app.hooks.job_services.get();
}

std::vector<std::filesystem::path> show_file_dialog(App& app,
                                                    const platform::FileDialogRequest& request,
                                                    std::string_view error_prefix) {
  JobServices* s = job_services(app);
  if (s == nullptr || !s->dialogs) {
    return {};
  }
  platform::DialogAnswer answer = s->dialogs->show(request);
  if (!answer.refused.empty()) {
    set_status(app, fmt::format("{}{}", error_prefix, answer.refused), kStatusError);
    return {};
  }
  return std::move(answer.paths);
}

bool start_job(App& app, std::function<void(const JobReply&)> job) {
  JobServices* s = job_services(app);
  if (s == nullptr || !s->start_job) {
    return false;
  }
  JobReply reply{app.jobs.job_tx, s->repaint};
  s->start_job([job = std::move(job), reply = std::move(reply)] { job(reply); });
  return true;
}

}  // namespace vorlane::ui::shell
