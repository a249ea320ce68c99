/*
 * Keeps one live plug-in instance per slot id, created through the PluginHost and cached in a map;
 * failed creations are remembered by slot id together with their display text.
 * get_or_create_instance looks up first, creates under a single creation lock, then applies the
 * slot's saved state once per state revision. Each change to the map republishes an immutable copy
 * of it as the current view, which readers take with a non-blocking try-lock. Replaced views wait
 * in a retired list until nothing else holds them. Background opens run on their own threads,
 * joined once finished or in the destructor.
 */
#include "plugins/au_instance_registry.hpp"

#include <pthread.h>
#include <spdlog/spdlog.h>

#include <system_error>
#include <thread>
#include <unordered_set>

#include "core/named_logger.hpp"
#include "plugins/base64.hpp"

namespace vorlane::plugins {

std::shared_ptr<spdlog::logger> au_logger() {
  // Created once, on first use; initialising a function-local static is thread-safe.
  static const std::shared_ptr<spdlog::logger> logger = core::named_logger("vorlane_au");
  return logger;
}

AuInstanceRegistry::AuInstanceRegistry(std::shared_ptr<PluginHost> host)
    : host_(host ? std::move(host) : platform_plugin_host()),
      view_(std::make_shared<const InstanceView>()) {}

AuInstanceRegistry::~AuInstanceRegistry() {
  std::vector<OpenThread> threads;
  {
    std::lock_guard lock(open_threads_lock_);
    // Joined after the lock is released; the workers capture this, so they must end before the
    // registry does.
    threads.swap(open_threads_);
  }
  for (OpenThread& t : threads) {
    t.thread.join();
  }
}

void AuInstanceRegistry::open_in_background(AuPluginSlot slot) {
  std::vector<OpenThread> finished;
  {
    std::lock_guard lock(open_threads_lock_);
    finished.reserve(open_threads_.size());
    for (auto it = open_threads_.begin(); it != open_threads_.end();) {
      // Acquire pairs with the worker's release store, so a thread seen as done has returned from
      // get_or_create_instance.
      if (it->done->load(std::memory_order_acquire)) {
        finished.push_back(std::move(*it));
        it = open_threads_.erase(it);
      } else {
        ++it;
      }
    }
    // Room first: a started thread must never be dropped unjoined.
    open_threads_.reserve(open_threads_.size() + 1);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([this, slot = std::move(slot), done]() {
      pthread_setname_np(pthread_self(), "vorlane-au-open");
      (void)get_or_create_instance(slot);
      done->store(true, std::memory_order_release);
    });
    open_threads_.push_back(OpenThread{std::move(worker), std::move(done)});
  }
  for (OpenThread& t : finished) {
    t.thread.join();  // past its last step: returns at once
  }
}

void AuInstanceRegistry::republish_view() {
  std::shared_ptr<const InstanceView> next;
  {
    std::shared_lock lock(instances_lock_);
    next = std::make_shared<const InstanceView>(instances_);
  }
  {
    std::lock_guard lock(view_lock_);
    // After the swap, next holds the replaced view, which goes to the retired list instead of
    // being released here.
    view_.swap(next);
    view_version_.fetch_add(1, std::memory_order_release);
  }
  {
    std::lock_guard guard(retired_lock_);
    retired_views_.push_back(std::move(next));
  }
  reclaim_views();
}

bool AuInstanceRegistry::try_take_view(std::shared_ptr<const InstanceView>& into) const noexcept {
  std::unique_lock lock(view_lock_, std::try_to_lock);
  if (!lock.owns_lock()) {
    return false;
  }
  // The view `into` held before is still held by the reclaim list or is the
  // current one, so this assignment never releases it.
  into = view_;
  return true;
}

void AuInstanceRegistry::reclaim_views() {
  std::lock_guard guard(retired_lock_);
  std::erase_if(retired_views_, [](std::shared_ptr<const InstanceView>& v) {
    // A count of 1 means only this list holds the view, so resetting it here frees it.
    if (v.use_count() != 1) {
      return false;
    }
    v.reset();
    return true;
  });
}

std::shared_ptr<AuInstance> AuInstanceRegistry::get_instance(std::uint64_t slot_id) const {
  std::shared_lock lock(instances_lock_);
  const auto it = instances_.find(slot_id);
  return it == instances_.end() ? nullptr : it->second;
}

std::shared_ptr<AuInstance> AuInstanceRegistry::lookup(const AuPluginSlot& slot,
                                                       bool& memoised_failure) {
  // Cleared first, so a found instance always reports false.
  memoised_failure = false;
  if (auto found = get_instance(slot.id)) {
    return found;
  }
  std::shared_lock lock(failures_lock_);
  memoised_failure = failures_.contains(slot.id);
  return nullptr;
}

std::shared_ptr<AuInstance> AuInstanceRegistry::get_or_create_instance(const AuPluginSlot& slot) {
  bool failed = false;
  std::shared_ptr<AuInstance> instance = lookup(slot, failed);
  // A remembered failure is not retried: the slot stays failed until retain_instances drops it.
  if (!instance && !failed) {
    std::lock_guard create(create_lock_);
    // Another thread may have created the instance or met the failure while
    // this one waited for the creation lock.
    instance = lookup(slot, failed);
    if (!instance && !failed) {
      auto created = host_->create_instance(slot);
      // A success that holds a null instance counts as a failure and is logged with Init text.
      if (created && *created) {
        instance = *created;
        {
          std::unique_lock lock(instances_lock_);
          instances_.emplace(slot.id, instance);
        }
        republish_view();
      } else {
        const std::string text =
            created ? AuHostError::init("no instance").display() : created.error().display();
        au_logger()->warn("AU plugin '{}' load failed: {}", slot.name, text);
        std::unique_lock lock(failures_lock_);
        failures_.insert_or_assign(slot.id, text);
      }
    }
  }
  // State is applied on every call, to found and new instances alike; the revision claim keeps it
  // to once per revision.
  if (instance) {
    apply_instance_state(*instance, slot);
  }
  return instance;
}

void AuInstanceRegistry::apply_instance_state(AuInstance& instance, const AuPluginSlot& slot) {
  // Claimed before decoding, so a concurrent caller with the same revision returns here and the
  // state is never restored twice.
  if (!instance.claim_state_revision(slot.state_revision)) {
    return;
  }
  if (!slot.state_plist_b64) {
    return;
  }
  const auto bytes = decode_base64_strict(strip_ascii_whitespace(*slot.state_plist_b64));
  if (!bytes) {
    return;  // not Base64: skipped silently, the revision stays applied
  }
  // A state the host refuses is not reported: the instance simply keeps the
  // state it had, as with text that did not decode.
  (void)host_->restore_state(instance, *bytes);
}

void AuInstanceRegistry::retain_instances(std::span<const std::uint64_t> slot_ids) {
  {
    // Fast path: with no instances and no failures there is nothing to drop and no set to build.
    std::shared_lock a(instances_lock_);
    if (instances_.empty()) {
      std::shared_lock b(failures_lock_);
      if (failures_.empty()) {
        return;
      }
    }
  }
  const std::unordered_set<std::uint64_t> keep(slot_ids.begin(), slot_ids.end());
  std::vector<std::shared_ptr<AuInstance>> removed;
  {
    std::unique_lock lock(instances_lock_);
    for (auto it = instances_.begin(); it != instances_.end();) {
      if (keep.contains(it->first)) {
        ++it;
      } else {
        removed.push_back(std::move(it->second));
        it = instances_.erase(it);
      }
    }
  }
  if (!removed.empty()) {
    republish_view();
  }
  removed.clear();  // instances whose last reference this was go here, unlocked
  std::unique_lock lock(failures_lock_);
  // Failures of kept slots stay, so those slots are still not retried.
  std::erase_if(failures_, [&keep](const auto& entry) { return !keep.contains(entry.first); });
}

std::optional<std::string> AuInstanceRegistry::failure_text(std::uint64_t slot_id) const {
  std::shared_lock lock(failures_lock_);
  const auto it = failures_.find(slot_id);
  if (it == failures_.end()) {
    return std::nullopt;
  }
  return it->second;
}

std::size_t AuInstanceRegistry::instance_count() const {
  std::shared_lock lock(instances_lock_);
  return instances_.size();
}

bool open_plugin_instance_async(std::shared_ptr<AuInstanceRegistry> registry, AuPluginSlot slot,
                                std::uint32_t sample_rate, std::string label) {
  // This platform's host is handed neither the rate nor the label.
  (void)sample_rate;
  (void)label;
  // No thread is started for a slot that already has an instance.
  if (!registry || registry->get_instance(slot.id)) {
    return false;
  }
  // Copied before slot is moved away, for the log message.
  const std::string name = slot.name;
  try {
    registry->open_in_background(std::move(slot));
    return true;
  } catch (const std::system_error& e) {
    au_logger()->warn("AU plugin '{}' open thread failed: {}", name, e.what());
    return false;
  }
}

void au_instantiate_job(std::shared_ptr<AuInstanceRegistry> registry, AuPluginSlot slot) {
  if (registry) {
    // Runs on the calling job's thread; the instance is not returned.
    registry->get_or_create_instance(slot);
  }
}

}  // namespace vorlane::plugins
