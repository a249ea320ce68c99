/*
 * Implements the one-slot mailbox: a three-state word hands the fixed buffer between the poster
 * and the UI thread.
 */
#include "engine/posted_error.hpp"

#include <cstring>

#include "core/utf8.hpp"

namespace vorlane::engine {

void PostedError::post(std::string_view text) noexcept {
  std::uint8_t expected = kEmpty;
  // Fails while the slot is being written or is ready, so that text is dropped.
  if (!state_.compare_exchange_strong(expected, kWriting, std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
    return;
  }
  const std::string_view kept = core::utf8_prefix(text, kMaxBytes);
  std::memcpy(text_.data(), kept.data(), kept.size());
  size_ = kept.size();
  state_.store(kReady, std::memory_order_release);
}

std::optional<std::string> PostedError::take() {
  if (state_.load(std::memory_order_acquire) != kReady) {
    return std::nullopt;
  }
  std::string text(text_.data(), size_);
  // Emptied only after copying, so no post overwrites the buffer mid-read.
  state_.store(kEmpty, std::memory_order_release);
  return text;
}

}  // namespace vorlane::engine
