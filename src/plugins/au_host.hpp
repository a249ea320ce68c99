#pragma once
// The plug-in host: the platform facility that turns a slot's component codes
// into a live instance and restores saved state into it. Hosting Audio Units
// exists only on macOS; on every other platform `platform_plugin_host` gives a
// host whose every creation fails with `AuHostError::Unsupported`. Tests put a
// fake host behind the same interface to reach the instance paths.
//
// Threads: a host is called from the mixer thread, the UI thread, "vorlane-au-
// open" threads and pool jobs, always outside the registry's map locks.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/realtime_guard.hpp"
#include "dsp/fx_config.hpp"

namespace vorlane::plugins {

using dsp::AuPluginSlot;

/// Why the host could not create an instance or handle its state. Its display
/// text is what the user and the log see.
class AuHostError {
 public:
  enum class Kind : std::uint8_t { Unsupported, Init, State };

  static AuHostError unsupported() { return {Kind::Unsupported, {}}; }
  static AuHostError init(std::string host_message) {
    return {Kind::Init, std::move(host_message)};
  }
  static AuHostError state() { return {Kind::State, {}}; }

  Kind kind() const noexcept { return kind_; }
  /// The host's own message of an `Init` error (empty otherwise).
  const std::string& message() const noexcept { return message_; }
  std::string display() const;

  bool operator==(const AuHostError&) const = default;

 private:
  AuHostError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  Kind kind_;
  std::string message_;
};

/// One live plug-in instance. Shared by reference count: the registry, the
/// mixer and the open paths each hold a reference only while they use it; the
/// instance is released when the last one goes.
class AuInstance {
 public:
  AuInstance() = default;
  AuInstance(const AuInstance&) = delete;
  AuInstance& operator=(const AuInstance&) = delete;
  virtual ~AuInstance() = default;

  /// Processing latency in seconds, set by the host when it creates the
  /// instance; the mixer converts it to samples.
  double latency_seconds = 0.0;
  /// Buffers the host owns for this instance; released with it.
  std::vector<std::vector<std::byte>> host_buffers;

  /// The slot state revision applied last; none before the first.
  std::optional<std::uint64_t> applied_state_revision() const;
  /// Records `revision` as applied and gives true, unless it already was the
  /// applied revision (then false). One integer under the instance's own
  /// mutex, so concurrent lookups apply each revision at most once.
  bool claim_state_revision(std::uint64_t revision);

 private:
  mutable core::Mutex state_mutex_;
  std::optional<std::uint64_t> applied_state_revision_;
};

/// The platform facility behind the registry.
class PluginHost {
 public:
  virtual ~PluginHost() = default;
  /// Creates an instance from the slot's component type, subtype and
  /// manufacturer codes.
  virtual std::expected<std::shared_ptr<AuInstance>, AuHostError> create_instance(
      const AuPluginSlot& slot) = 0;
  /// Hands decoded saved state to the instance.
  virtual std::expected<void, AuHostError> restore_state(AuInstance& instance,
                                                         std::span<const std::byte> state) = 0;
};

/// The host of this platform: no Audio Unit hosting, so every creation fails
/// with `Unsupported` and there is never an instance to restore into.
std::shared_ptr<PluginHost> platform_plugin_host();

}  // namespace vorlane::plugins
