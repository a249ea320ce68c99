#pragma once
// Waking the UI thread. Any thread may ask for another frame; the event loop
// sleeps in SDL_WaitEventTimeout and a pushed user event wakes it. After the
// window is gone the request does nothing (the alive flag is cleared under
// the same lock the push takes, so no push races SDL's shutdown).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vorlane::ui::platform {

class RepaintSink {
 public:
  virtual ~RepaintSink() = default;
  /// Asks for a frame as soon as possible. Thread-safe.
  virtual void request_repaint() = 0;
};

/// Pushes an SDL user event of `event_type` while alive.
class SdlRepaintSink final : public RepaintSink {
 public:
  explicit SdlRepaintSink(std::uint32_t event_type) : event_type_(event_type) {}
  void request_repaint() override;
  /// Called by the loop before SDL shuts down; later requests are dropped.
  void shut_down();
  std::uint32_t event_type() const { return event_type_; }

 private:
  std::uint32_t event_type_;
  std::mutex mutex_;
  bool alive_ = true;
};

/// Counts requests, for tests; a test may wait, with a bound, for a request
/// from another thread, as the window's loop would.
class FakeRepaintSink final : public RepaintSink {
 public:
  void request_repaint() override {
    {
      const std::lock_guard lock(mutex_);
      ++count_;
    }
    requested_.notify_all();
  }
  int count() const {
    const std::lock_guard lock(mutex_);
    return count_;
  }
  /// Waits until `n` requests in all have come, at most `bound`; whether
  /// they came.
  bool wait_for_count(int n, std::chrono::milliseconds bound) const {
    std::unique_lock lock(mutex_);
    return requested_.wait_for(lock, bound, [&] { return count_ >= n; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable requested_;
  int count_ = 0;
};

}  // namespace vorlane::ui::platform
