#pragma once
// The one channel on which background jobs and update threads report back to
// the UI thread, and the messages they send.
//
// Design notes:
// - Unbounded, multi-producer: every job holds a clone of the sender
//   (`JobSender`, a shared reference to the queue); sending never blocks.
// - The UI thread is the only receiver (`JobReceiver::try_receive`). A send
//   after the receiver is gone lands in a queue nobody reads and is dropped
//   with the last sender.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <tbb/concurrent_queue.h>

#include "model/asset.hpp"
#include "model/timeline.hpp"
#include "plugins/plugin_catalogue.hpp"
#include "update/update_check.hpp"
#include "update/update_install.hpp"

namespace vorlane::ui::shell {

struct ImportDone {
  std::expected<model::AssetHandle, std::string> result;
  double elapsed_ms = 0.0;
};
struct ExportDone {
  std::expected<std::string, std::string> result;  ///< summary text, already localised
  double elapsed_ms = 0.0;
};
struct SaveDone {
  std::expected<std::filesystem::path, std::string> result;
  std::string name;  ///< the project name to adopt (the saved file's stem)
  double elapsed_ms = 0.0;
};
struct ProjectLoaded {
  std::expected<std::unique_ptr<model::Timeline>, std::string> result;
  double elapsed_ms = 0.0;
};
struct AuScanDone {
  std::vector<plugins::AuComponent> components;
  double elapsed_ms = 0.0;
};
struct UpdateCheckDone {
  std::expected<update::UpdateCheckResult, std::string> result;
  bool user_initiated = false;
};
struct UpdateInstallDone {
  std::expected<update::UpdateInstallOutcome, std::string> result;
};

using AppMessage = std::variant<ImportDone, ExportDone, SaveDone, ProjectLoaded, AuScanDone,
                                UpdateCheckDone, UpdateInstallDone>;

using JobQueue = tbb::concurrent_queue<AppMessage>;

/// The sending end; cheap to clone into a job.
class JobSender {
 public:
  explicit JobSender(std::shared_ptr<JobQueue> queue) : queue_(std::move(queue)) {}
  void send(AppMessage message) const { queue_->push(std::move(message)); }

 private:
  std::shared_ptr<JobQueue> queue_;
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
