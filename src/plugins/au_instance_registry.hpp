#pragma once
// The plug-in instance registry: live instances by slot id, plus a memo of the
// slots whose creation failed, so that a failing plug-in is neither retried
// nor reported again while it stays in the project.
//
// Design notes:
// - One registry per engine, held by shared reference by the engine, every
//   output block, the mixer thread, "vorlane-au-open" threads and pool jobs.
// - Locks: `instances` and `failures` are read-write locks, each held for one
//   lookup, insertion or pruning pass only, never across a host call and never
//   together; `create_lock` serialises creation attempts and is always taken
//   before a map lock. A lookup of a present or memoised id takes read locks
//   only. Instances are released outside every registry lock.
// - Saved state is applied outside the map locks: the instance's own mutex
//   guards one integer (the applied revision), claimed before the host's
//   restore runs, so each revision is applied at most once.
// - The mixer thread uses none of the above: it reads an immutable published
//   copy of the instance map (`try_take_view`), refreshed only when
//   `view_version` moves, under a try-lock it skips when a publisher holds
//   it, so it never waits, never creates an instance and never applies a
//   state. Every lock here is a `core::Mutex` or `core::SharedMutex`, so the
//   real-time guard reports any blocking one taken on the mixer's threads. Replaced views wait in a
//   reclaim list until the UI thread sees that nobody else holds them (`reclaim_views`), so neither
//   a view nor an instance is ever released on the mixer thread.
// - A failed creation logs one warning (logger "vorlane_au") and memoises the
//   error text under the slot id; `retain_instances` forgets ids that left the
//   project, so a slot added again is tried (and reported) again.
// - "vorlane-au-open" threads belong to the registry: they reach it through
//   a plain pointer and its destructor joins them. A thread that held a
//   reference instead could outlive the App and run into the program's exit,
//   using the logger after static destruction had freed it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/realtime_guard.hpp"
#include "plugins/au_host.hpp"

namespace spdlog {
class logger;
}

namespace vorlane::plugins {

/// The logger of plug-in hosting events ("vorlane_au"), made by
/// core::named_logger when first asked for.
std::shared_ptr<spdlog::logger> au_logger();

class AuInstanceRegistry {
 public:
  /// What the mixer reads: instances by slot id.
  using InstanceView = std::unordered_map<std::uint64_t, std::shared_ptr<AuInstance>>;

  /// A registry with both maps empty, creating instances through `host`.
  explicit AuInstanceRegistry(std::shared_ptr<PluginHost> host = platform_plugin_host());
  AuInstanceRegistry(const AuInstanceRegistry&) = delete;
  AuInstanceRegistry& operator=(const AuInstanceRegistry&) = delete;
  /// Waits for the "vorlane-au-open" threads still running.
  ~AuInstanceRegistry();

  /// The instance of a slot id, or none. Read lock only; never creates.
  std::shared_ptr<AuInstance> get_instance(std::uint64_t slot_id) const;

  /// The instance of the slot, created on first use; none when creation fails
  /// now or failed before (no retry, no second log line until the id is
  /// pruned). Applies the slot's saved state when an instance is returned.
  std::shared_ptr<AuInstance> get_or_create_instance(const AuPluginSlot& slot);

  /// Drops instances and failure memos of every id not in `slot_ids` (the
  /// project's slots: every track's, then the master's).
  void retain_instances(std::span<const std::uint64_t> slot_ids);

  /// Applies the slot's saved state to the instance once per state revision:
  /// white space removed, strict Base64 decoded and handed to the host; text
  /// that is not valid Base64 is skipped, and its revision counts as applied.
  void apply_instance_state(AuInstance& instance, const AuPluginSlot& slot);

  /// Raised every time the instance map changes.
  std::uint64_t view_version() const noexcept {
    return view_version_.load(std::memory_order_acquire);
  }
  /// Copies the published view into `into` unless a publisher holds it at
  /// this moment; gives whether it did. Never waits, never allocates.
  bool try_take_view(std::shared_ptr<const InstanceView>& into) const noexcept;
  /// Releases replaced views that nobody else holds. Not for the mixer.
  void reclaim_views();

  /// Runs `get_or_create_instance(slot)` on a new thread "vorlane-au-open"
  /// and drops the result; the caller never waits (the destructor does).
  /// Threads that finished are joined here. Throws std::system_error when
  /// the system refuses a thread.
  void open_in_background(AuPluginSlot slot);

  /// The memoised failure text of a slot id, if any.
  std::optional<std::string> failure_text(std::uint64_t slot_id) const;
  /// Number of live instances held.
  std::size_t instance_count() const;

 private:
  friend struct AuInstanceRegistryProbe;  // tests hold the view lock to contend it

  std::shared_ptr<AuInstance> lookup(const AuPluginSlot& slot, bool& memoised_failure);

  std::shared_ptr<PluginHost> host_;
  mutable core::SharedMutex instances_lock_;
  std::unordered_map<std::uint64_t, std::shared_ptr<AuInstance>> instances_;
  mutable core::SharedMutex failures_lock_;
  std::unordered_map<std::uint64_t, std::string> failures_;
  core::Mutex create_lock_;
  // Builds a new view from the instances and publishes it.
  void republish_view();
  mutable core::Mutex view_lock_;  // held only to copy or swap `view_`
  std::shared_ptr<const InstanceView> view_;
  std::atomic<std::uint64_t> view_version_{0};
  core::Mutex retired_lock_;  // never taken by the mixer
  std::vector<std::shared_ptr<const InstanceView>> retired_views_;
  struct OpenThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;  // set as the thread's last step
  };
  core::Mutex open_threads_lock_;  // never taken by the mixer
  std::vector<OpenThread> open_threads_;
};

/// Opens the slot's instance in the background: when the registry has none
/// yet, starts a thread "vorlane-au-open" (`open_in_background`) that runs
/// `get_or_create_instance` and drops the result. The caller never waits;
/// the registry's destruction waits for the thread.
/// Gives whether a thread was started (false when the instance exists, or
/// when the system refused a new thread). `sample_rate` (Hz) and `label` are
/// what a host would be handed; this platform's host uses neither.
bool open_plugin_instance_async(std::shared_ptr<AuInstanceRegistry> registry, AuPluginSlot slot,
                                std::uint32_t sample_rate, std::string label);

/// Body of the pool job started when a plug-in is inserted into a slot: opens
/// the instance ahead of the mixer and sends no message.
void au_instantiate_job(std::shared_ptr<AuInstanceRegistry> registry, AuPluginSlot slot);

}  // namespace vorlane::plugins
