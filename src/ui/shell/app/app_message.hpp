#pragma once
// The one channel on which background jobs and update threads report back to
// the UI thread, and the messages they send.
//
// Design notes:
// - Unbounded, multi-producer: every job holds a clone of the sender
//   (`JobSender`, a weak reference to the queue); sending never blocks.
// - The UI thread is the only receiver (`JobReceiver::try_receive`) and the
//   queue's only owner: a send after the App (and so the receiver) is gone
//   finds no queue and is dropped there, so a late job's result (an asset, a
//   whole project) is released at once on the job's thread.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <tbb/concurrent_queue.h>

#include "engine/recorder.hpp"
#include "model/asset.hpp"
#include "model/timeline.hpp"
#include "plugins/plugin_catalogue.hpp"
#include "update/update_check.hpp"
#include "update/update_install.hpp"

namespace vorlane::ui::shell {

struct ImportDone {
  std::expected<model::AssetHandle, std::string> result;
  double elapsed_ms = 0.0;
  /// The import request (`ImportBatch::id`) the file came with, 0 for none,
  /// and the file's place among the request's files.
  std::uint64_t batch = 0;
  std::size_t index = 0;
};
struct ExportDone {
  std::expected<std::string, std::string> result;  ///< summary text, already localised
  double elapsed_ms = 0.0;
};
struct SaveDone {
  std::expected<std::filesystem::path, std::string> result;
  std::string name;  ///< the project name to adopt (the saved file's stem)
  double elapsed_ms = 0.0;
  /// Which project was saved, and after which edit: the App's project
  /// serial and the project's edit count when the copy was taken.
  std::uint64_t project_serial = 0;
  std::uint64_t edits = 0;
};
struct ProjectLoaded {
  std::expected<std::unique_ptr<model::Timeline>, std::string> result;
  double elapsed_ms = 0.0;
};
struct AuScanDone {
  std::vector<plugins::AuComponent> components;
  double elapsed_ms = 0.0;
  /// Why the scan failed (its components are then none); none when it ran.
  std::optional<std::string> error;
};
struct UpdateCheckDone {
  std::expected<update::UpdateCheckResult, std::string> result;
  bool user_initiated = false;
};
struct UpdateInstallDone {
  std::expected<update::UpdateInstallOutcome, std::string> result;
};

struct RecordingDone {
  /// The finished take, or the text of the stop's error; none when the take
  /// was given up (its project was replaced while it recorded).
  std::optional<std::expected<engine::RecordingResult, std::string>> result;
  /// The App's project serial when the recording was stopped: a project
  /// opened or made since then does not get the take.
  std::uint64_t project_serial = 0;
};

using AppMessage = std::variant<ImportDone, ExportDone, SaveDone, ProjectLoaded, AuScanDone,
                                UpdateCheckDone, UpdateInstallDone, RecordingDone>;

using JobQueue = tbb::concurrent_queue<AppMessage>;

/// The sending end; cheap to clone into a job.
class JobSender {
 public:
  explicit JobSender(std::weak_ptr<JobQueue> queue) : queue_(std::move(queue)) {}
  /// Queues the message; drops it when the receiver is gone. Returns whether
  /// it was queued.
  bool send(AppMessage message) const {
    if (auto q = queue_.lock()) {
      q->push(std::move(message));
      return true;
    }
    return false;
  }

 private:
  std::weak_ptr<JobQueue> queue_;
};

/// The receiving end, read by the UI thread only.
class JobReceiver {
 public:
  explicit JobReceiver(std::shared_ptr<JobQueue> queue) : queue_(std::move(queue)) {}
  /// The oldest waiting message, or none when the queue is empty.
  std::optional<AppMessage> try_receive() {
    AppMessage m;
    if (queue_->try_pop(m)) {
      return m;
    }
    return std::nullopt;
  }

 private:
  std::shared_ptr<JobQueue> queue_;
};

/// A new channel: both ends on one queue.
inline std::pair<JobSender, JobReceiver> make_job_channel() {
  auto queue = std::make_shared<JobQueue>();
  return {JobSender(queue), JobReceiver(queue)};
}

}  // namespace vorlane::ui::shell
