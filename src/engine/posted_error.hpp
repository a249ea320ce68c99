#pragma once
// An error text that a device callback hands to the UI thread, which logs
// it. The callbacks run on the device layer's audio threads, where nothing
// may allocate, lock or log; so the text is copied into a buffer of its own
// and the UI thread takes it at its next frame.
//
// Design notes:
// - One slot: `post` keeps the first text until it is taken; texts posted
//   meanwhile are dropped (a device reports its loss once).
// - The slot's state word hands the buffer over: the poster claims an empty
//   slot (acquire), writes the text and marks it ready (release); the taker
//   reads a ready slot (acquire) and empties it (release).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane::engine {

class PostedError {
 public:
  /// Longest text kept, in bytes; longer texts are cut at a character.
  static constexpr std::size_t kMaxBytes = 240;

  /// Any thread (a device callback): copies `text` into the slot when it is
  /// empty. Never allocates, locks or waits.
  void post(std::string_view text) noexcept;

  /// The UI thread: the text posted since the last take, if any.
  std::optional<std::string> take();

 private:
  enum : std::uint8_t { kEmpty, kWriting, kReady };
  std::atomic<std::uint8_t> state_{kEmpty};
  std::size_t size_ = 0;  // handed over with state_
  std::array<char, kMaxBytes> text_{};
};

}  // namespace vorlane::engine
