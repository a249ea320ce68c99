#pragma once
// Lock-free ring with exactly one producer thread and one consumer thread.
//
// Design notes:
// - `ring_new` allocates once; afterwards no operation allocates, locks or
//   waits. A full ring makes `ring_push` fail, an empty one makes `ring_pop`
//   give nothing; each side decides for itself whether to drop, wait or play
//   silence.
// - Both indices run over [0, 2 * capacity) so that a full ring (capacity
//   items queued) is told from an empty one without a spare slot. The
//   capacity need not be a power of two.
// - Publication: the producer stores the items, then `write_index` (release);
//   the consumer loads `write_index` (acquire) before reading the items, and
//   publishes `read_index` (release) only after it has finished reading, so
//   the producer (acquire) never overwrites a slot still being read.
// - Each side keeps a cached copy of the other side's index and reloads it
//   only when the cached value says full (producer) or empty (consumer), or
//   when an exact count is asked for.
// - Release: each side, when dropped, sets the high bit of `abandoned` with
//   one atomic read-modify-write; the side that finds the bit already set is
//   the last one and frees the ring. Sides may therefore end in any order
//   (a device stream may go before or after its mixer thread).
// - A side may move to another thread while nobody uses it (the stream build
//   hands the producer to the mixer thread and the consumer to the device
//   layer's render thread).

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

namespace vorlane::engine {

/// Shared state of one ring. Only the two sides below touch it.
template <typename T>
struct SpscRing {
  static_assert(std::is_trivially_copyable_v<T>, "ring items are plain copyable values");

  /// The consumer's position; one writer (the consumer), own 128-byte block.
  alignas(128) std::atomic<std::uint64_t> read_index{0};
  /// The producer's position; one writer (the producer), own 128-byte block.
  alignas(128) std::atomic<std::uint64_t> write_index{0};
  alignas(128) std::unique_ptr<T[]> buffer;
  std::uint64_t capacity = 1;
  /// High bit set by the first side to be released.
  std::atomic<std::uint8_t> abandoned{0};

  explicit SpscRing(std::uint64_t cap) : buffer(std::make_unique<T[]>(cap)), capacity(cap) {}

  /// Items queued between indices r (read) and w (write).
  std::uint64_t count(std::uint64_t r, std::uint64_t w) const noexcept {
    return w >= r ? w - r : w + 2 * capacity - r;
  }
  /// Index i advanced by n (n <= capacity), wrapping at 2 * capacity.
  std::uint64_t advance(std::uint64_t i, std::uint64_t n) const noexcept {
    const std::uint64_t limit = 2 * capacity;
    return i >= limit - n ? i - (limit - n) : i + n;
  }
  /// Buffer slot of index i.
  std::uint64_t slot(std::uint64_t i) const noexcept { return i < capacity ? i : i - capacity; }
};

namespace detail {
/// Marks one side as gone; frees the ring when the other side went first.
template <typename T>
void release_side(SpscRing<T>* ring) noexcept {
  const std::uint8_t before = ring->abandoned.fetch_or(0x80, std::memory_order_acq_rel);
  if ((before & 0x80) != 0) {
    delete ring;
  }
}
}  // namespace detail

template <typename T>
class RingConsumer;

/// The producing side. Move-only; dropping it releases its side of the ring.
template <typename T>
class RingProducer {
 public:
  RingProducer() = default;
  RingProducer(RingProducer&& o) noexcept
      : ring_(std::exchange(o.ring_, nullptr)), cached_read_(o.cached_read_), write_(o.write_) {}
  RingProducer& operator=(RingProducer&& o) noexcept {
    if (this != &o) {
      ring_release(*this);
      ring_ = std::exchange(o.ring_, nullptr);
      cached_read_ = o.cached_read_;
      write_ = o.write_;
    }
    return *this;
  }
  RingProducer(const RingProducer&) = delete;
  RingProducer& operator=(const RingProducer&) = delete;
  ~RingProducer() { ring_release(*this); }

  /// False once released or moved from.
  bool valid() const noexcept { return ring_ != nullptr; }
  std::uint64_t capacity() const noexcept { return ring_->capacity; }

  /// Exact number of queued items (reloads the consumer's index).
  friend std::uint64_t ring_queued(RingProducer& p) noexcept {
    p.reload();
    return p.ring_->count(p.cached_read_, p.write_);
  }
  /// Exact number of free slots (reloads the consumer's index).
  friend std::uint64_t ring_free(RingProducer& p) noexcept {
    return p.ring_->capacity - ring_queued(p);
  }
  /// Stores one item; false (item not stored) when the ring is full.
  friend bool ring_push(RingProducer& p, const T& item) noexcept {
    SpscRing<T>& r = *p.ring_;
    if (r.count(p.cached_read_, p.write_) >= r.capacity) {
      p.reload();
      if (r.count(p.cached_read_, p.write_) >= r.capacity) {
        return false;
      }
    }
    r.buffer[r.slot(p.write_)] = item;
    p.write_ = r.advance(p.write_, 1);
    r.write_index.store(p.write_, std::memory_order_release);
    return true;
  }
  /// Stores as many items from the front of `items` as there are free slots,
  /// in at most two copies, and publishes them at once; gives the count.
  friend std::uint64_t ring_push_slice(RingProducer& p, std::span<const T> items) noexcept {
    SpscRing<T>& r = *p.ring_;
    p.reload();
    const std::uint64_t free_slots = r.capacity - r.count(p.cached_read_, p.write_);
    const std::uint64_t n = std::min<std::uint64_t>(items.size(), free_slots);
    if (n == 0) {
      return 0;
    }
    const std::uint64_t start = r.slot(p.write_);
    const std::uint64_t first = std::min(n, r.capacity - start);
    std::copy_n(items.data(), first, r.buffer.get() + start);
    std::copy_n(items.data() + first, n - first, r.buffer.get());
    p.write_ = r.advance(p.write_, n);
    r.write_index.store(p.write_, std::memory_order_release);
    return n;
  }
  /// Gives up this side; the last side to go frees the ring.
  friend void ring_release(RingProducer& p) noexcept {
    if (p.ring_ != nullptr) {
      detail::release_side(std::exchange(p.ring_, nullptr));
    }
  }

 private:
  template <typename U>
  friend std::pair<RingProducer<U>, RingConsumer<U>> ring_new(std::uint64_t capacity);
  explicit RingProducer(SpscRing<T>* ring) noexcept : ring_(ring) {}
  void reload() noexcept { cached_read_ = ring_->read_index.load(std::memory_order_acquire); }

  SpscRing<T>* ring_ = nullptr;
  std::uint64_t cached_read_ = 0;
  std::uint64_t write_ = 0;
};

/// The oldest queued items as at most two contiguous pieces, in order.
template <typename T>
struct RingWindow {
  std::span<const T> first;
  std::span<const T> second;
  std::uint64_t size() const noexcept { return first.size() + second.size(); }
  /// Item i of the window (i < size()).
  const T& operator[](std::uint64_t i) const noexcept {
    return i < first.size() ? first[i] : second[i - first.size()];
  }
};

/// The consuming side. Move-only; dropping it releases its side of the ring.
template <typename T>
class RingConsumer {
 public:
  RingConsumer() = default;
  RingConsumer(RingConsumer&& o) noexcept
      : ring_(std::exchange(o.ring_, nullptr)), read_(o.read_), cached_write_(o.cached_write_) {}
  RingConsumer& operator=(RingConsumer&& o) noexcept {
    if (this != &o) {
      ring_release(*this);
      ring_ = std::exchange(o.ring_, nullptr);
      read_ = o.read_;
      cached_write_ = o.cached_write_;
    }
    return *this;
  }
  RingConsumer(const RingConsumer&) = delete;
  RingConsumer& operator=(const RingConsumer&) = delete;
  ~RingConsumer() { ring_release(*this); }

  bool valid() const noexcept { return ring_ != nullptr; }
  std::uint64_t capacity() const noexcept { return ring_->capacity; }

  /// Exact number of queued items (reloads the producer's index).
  friend std::uint64_t ring_queued(RingConsumer& c) noexcept {
    c.reload();
    return c.ring_->count(c.read_, c.cached_write_);
  }
  /// Takes the oldest item, or nothing when the ring is empty.
  friend std::optional<T> ring_pop(RingConsumer& c) noexcept {
    SpscRing<T>& r = *c.ring_;
    if (c.cached_write_ == c.read_) {
      c.reload();
      if (c.cached_write_ == c.read_) {
        return std::nullopt;
      }
    }
    const T item = r.buffer[r.slot(c.read_)];
    c.read_ = r.advance(c.read_, 1);
    r.read_index.store(c.read_, std::memory_order_release);
    return item;
  }
  /// The min(queued, max_count) oldest items, without consuming them. The
  /// pieces stay valid until the next `ring_advance` or `ring_pop`.
  friend RingWindow<T> ring_window(RingConsumer& c, std::uint64_t max_count) noexcept {
    SpscRing<T>& r = *c.ring_;
    c.reload();
    const std::uint64_t n = std::min(r.count(c.read_, c.cached_write_), max_count);
    const std::uint64_t start = r.slot(c.read_);
    const std::uint64_t first = std::min(n, r.capacity - start);
    return RingWindow<T>{std::span<const T>(r.buffer.get() + start, first),
                         std::span<const T>(r.buffer.get(), n - first)};
  }
  /// Consumes k items (at most the number known to be queued) and publishes
  /// the new read position.
  friend void ring_advance(RingConsumer& c, std::uint64_t k) noexcept {
    SpscRing<T>& r = *c.ring_;
    std::uint64_t queued = r.count(c.read_, c.cached_write_);
    if (k > queued) {
      c.reload();
      queued = r.count(c.read_, c.cached_write_);
    }
    k = std::min(k, queued);
    if (k == 0) {
      return;
    }
    c.read_ = r.advance(c.read_, k);
    r.read_index.store(c.read_, std::memory_order_release);
  }
  /// Stores the final read position, then gives up this side; the last side
  /// to go frees the ring.
  friend void ring_release(RingConsumer& c) noexcept {
    if (c.ring_ != nullptr) {
      c.ring_->read_index.store(c.read_, std::memory_order_release);
      detail::release_side(std::exchange(c.ring_, nullptr));
    }
  }

 private:
  template <typename U>
  friend std::pair<RingProducer<U>, RingConsumer<U>> ring_new(std::uint64_t capacity);
  explicit RingConsumer(SpscRing<T>* ring) noexcept : ring_(ring) {}
  void reload() noexcept { cached_write_ = ring_->write_index.load(std::memory_order_acquire); }

  SpscRing<T>* ring_ = nullptr;
  std::uint64_t read_ = 0;
  std::uint64_t cached_write_ = 0;
};

/// Largest capacity a ring accepts; larger requests are cut to it. Far above
/// any real use (a second of 32 channels at 768 kHz is below 2^25).
inline constexpr std::uint64_t kRingMaxCapacity = std::uint64_t{1} << 40;

/// Makes a ring of `capacity` items (at least 1, at most kRingMaxCapacity);
/// both indices start at 0. Allocates the buffer; throws std::bad_alloc when
/// memory is short (the stream build turns that into its error).
template <typename T>
std::pair<RingProducer<T>, RingConsumer<T>> ring_new(std::uint64_t capacity) {
  capacity = std::clamp<std::uint64_t>(capacity, 1, kRingMaxCapacity);
  auto* ring = new SpscRing<T>(capacity);
  return {RingProducer<T>(ring), RingConsumer<T>(ring)};
}

}  // namespace vorlane::engine
