/*
 * Defines the shared block's constructor and its few operations. Each wake function raises its
 * call counter under the matching lock before notifying, so a waiter can tell a real wake-up from
 * a spurious one. restart_at and reset_meter_readings publish transport and meter changes through
 * counters raised with release ordering.
 */
#include "engine/engine_shared.hpp"

namespace vorlane::engine {

EngineShared::EngineShared() noexcept {
  for (auto& band : spectrum_bands) {
    band.store(kSpectrumFloorDb, std::memory_order_relaxed);
  }
  for (auto& point : scope_points) {
    point.store(0, std::memory_order_relaxed);
  }
}

void EngineShared::wake_mixer() {
  // The counter is raised under the same lock the waiter holds while checking it, so a call made
  // between the waiter's check and its wait is not missed.
  std::lock_guard lock(wake_lock);
  ++wake_calls;
  wake.notify_all();
}

void EngineShared::wake_read_ahead() {
  std::lock_guard lock(read_ahead_lock);
  ++read_ahead_calls;
  read_ahead_wake.notify_all();
}

void EngineShared::restart_at(std::uint64_t frame) noexcept {
  seek_position.store(frame, std::memory_order_relaxed);
  // Release: whoever sees the new generation (acquire) sees the position too.
  generation.fetch_add(1, std::memory_order_release);
}

void EngineShared::reset_meter_readings() noexcept {
  meter_reset_count.fetch_add(1, std::memory_order_release);
  short_term_lufs.store(kMeterFloor, std::memory_order_relaxed);
  integrated_lufs.store(kMeterFloor, std::memory_order_relaxed);
  true_peak_db.store(kMeterFloor, std::memory_order_relaxed);
  true_peak_max_db.store(kMeterFloor, std::memory_order_relaxed);
}

}  // namespace vorlane::engine
