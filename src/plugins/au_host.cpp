/*
 * Gives each host error kind its display text and records the state revision applied to each
 * instance. It also supplies this build's host, which refuses every creation and every restore.
 */
#include "plugins/au_host.hpp"

#include <fmt/format.h>

namespace vorlane::plugins {

std::string AuHostError::display() const {
  switch (kind_) {
    case Kind::Unsupported:
      return "Audio Units chỉ khả dụng trên macOS";
    case Kind::Init:
      // Only Init carries the host's own message in its text.
      return fmt::format("Không thể khởi tạo Audio Unit: {}", message_);
    case Kind::State:
      return "Không thể lưu/khôi phục trạng thái Audio Unit";
  }
  return {};
}

std::optional<std::uint64_t> AuInstance::applied_state_revision() const {
  std::lock_guard lock(state_mutex_);
  return applied_state_revision_;
}

bool AuInstance::claim_state_revision(std::uint64_t revision) {
  std::lock_guard lock(state_mutex_);
  // Check and set happen under one lock, so of two callers with the same revision only one gets
  // true.
  if (applied_state_revision_ == revision) {
    return false;
  }
  applied_state_revision_ = revision;
  return true;
}

namespace {

class UnsupportedPluginHost final : public PluginHost {
 public:
  std::expected<std::shared_ptr<AuInstance>, AuHostError> create_instance(
      const AuPluginSlot&) override {
    return std::unexpected(AuHostError::unsupported());
  }
  std::expected<void, AuHostError> restore_state(AuInstance&, std::span<const std::byte>) override {
    return std::unexpected(AuHostError::unsupported());
  }
};

}  // namespace

std::shared_ptr<PluginHost> platform_plugin_host() {
  // Each call gives a new host object.
  return std::make_shared<UnsupportedPluginHost>();
}

}  // namespace vorlane::plugins
