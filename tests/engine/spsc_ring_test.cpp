#include "engine/spsc_ring.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/output_ring.hpp"

namespace vorlane::engine {
namespace {

std::vector<std::uint64_t> iota_items(std::uint64_t from, std::uint64_t n) {
  std::vector<std::uint64_t> v(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    v[i] = from + i;
  }
  return v;
}

TEST(SpscRing, FullAtCapacityAndOnePopFreesOneSlot) {
  for (const std::uint64_t c : {1ull, 3ull, 16ull, 88200ull}) {
    auto [prod, cons] = ring_new<std::uint64_t>(c);
    for (std::uint64_t i = 0; i < c; ++i) {
      ASSERT_TRUE(ring_push(prod, i)) << "c=" << c << " i=" << i;
    }
    EXPECT_FALSE(ring_push(prod, 999)) << c;
    EXPECT_EQ(ring_queued(prod), c);
    EXPECT_EQ(ring_free(prod), 0u);
    EXPECT_EQ(ring_push_slice(prod, std::span<const std::uint64_t>(iota_items(0, 4))), 0u);

    auto first = ring_pop(cons);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, 0u);
    EXPECT_EQ(ring_free(prod), 1u);
    EXPECT_TRUE(ring_push(prod, c));
    EXPECT_FALSE(ring_push(prod, c + 1));

    // Everything comes out in order, and then the ring is empty.
    for (std::uint64_t i = 1; i <= c; ++i) {
      auto v = ring_pop(cons);
      ASSERT_TRUE(v.has_value()) << c;
      EXPECT_EQ(*v, i);
    }
    EXPECT_FALSE(ring_pop(cons).has_value());
    EXPECT_EQ(ring_queued(cons), 0u);
  }
}

TEST(SpscRing, IndicesWrapPastTwiceTheCapacityWithoutLoss) {
  // Capacities of both kinds: the 48 kHz output ring and a capture ring of two
  // channels at 44.1 kHz, which is not a power of two.
  for (const std::uint64_t c : {16384ull, 88200ull}) {
    auto [prod, cons] = ring_new<std::uint64_t>(c);
    // Chunks of a size that shares no factor with c, so the pieces land on
    // every alignment and the indices wrap several times.
    const std::uint64_t chunk = 7919;
    std::uint64_t next_in = 0;
    std::uint64_t next_out = 0;
    while (next_out < 5 * c + 17) {
      const auto items = iota_items(next_in, chunk);
      next_in += ring_push_slice(prod, std::span<const std::uint64_t>(items));
      const RingWindow<std::uint64_t> w = ring_window(cons, chunk / 2 + 1);
      for (std::uint64_t i = 0; i < w.size(); ++i) {
        ASSERT_EQ(w[i], next_out + i);
      }
      next_out += w.size();
      ring_advance(cons, w.size());
    }
    EXPECT_EQ(ring_queued(prod), next_in - next_out);
  }
}

TEST(SpscRing, SliceAcrossTheBufferEndIsStoredInTwoPiecesInOrder) {
  auto [prod, cons] = ring_new<std::uint64_t>(10);
  // Move both indices to slot 7.
  ASSERT_EQ(ring_push_slice(prod, std::span<const std::uint64_t>(iota_items(100, 7))), 7u);
  ring_advance(cons, 7);
  // Six items: slots 7, 8, 9, then 0, 1, 2; twelve offered, ten fit.
  ASSERT_EQ(ring_push_slice(prod, std::span<const std::uint64_t>(iota_items(0, 12))), 10u);

  const RingWindow<std::uint64_t> w = ring_window(cons, 6);
  ASSERT_EQ(w.first.size(), 3u);
  ASSERT_EQ(w.second.size(), 3u);
  for (std::uint64_t i = 0; i < 6; ++i) {
    EXPECT_EQ(w[i], i);
  }
  // A window does not consume; an advance past the queue stops at its end.
  EXPECT_EQ(ring_window(cons, 100).size(), 10u);
  ring_advance(cons, 4);
  EXPECT_EQ(*ring_pop(cons), 4u);
  ring_advance(cons, 1000);
  EXPECT_EQ(ring_queued(cons), 0u);
  EXPECT_FALSE(ring_pop(cons).has_value());
  EXPECT_EQ(ring_free(prod), 10u);
}

TEST(SpscRing, ZeroCapacityBecomesOne) {
  auto [prod, cons] = ring_new<float>(0);
  EXPECT_EQ(prod.capacity(), 1u);
  EXPECT_TRUE(ring_push(prod, 1.5f));
  EXPECT_FALSE(ring_push(prod, 2.5f));
  EXPECT_EQ(*ring_pop(cons), 1.5f);
}

TEST(SpscRing, ReleaseInEitherOrderFreesOnce) {
  // The sanitizer build reports a double free or a leak; here each order runs
  // with items still queued, and with moved sides.
  {
    auto [prod, cons] = ring_new<RingFrame>(8);
    ASSERT_TRUE(ring_push(prod, RingFrame{1, 1, 0.5f, 0.5f}));
    ring_release(cons);
    EXPECT_FALSE(cons.valid());
    EXPECT_TRUE(prod.valid());
    ring_release(cons);  // a second release of the same side does nothing
  }
  {
    auto [prod, cons] = ring_new<RingFrame>(8);
    ring_release(prod);
    auto moved = std::move(cons);
    EXPECT_FALSE(cons.valid());
    EXPECT_TRUE(moved.valid());
  }
  {
    auto pair = ring_new<RingFrame>(8);
    OutputRingProducer p = std::move(pair.first);
    OutputRingConsumer c = std::move(pair.second);
    p = OutputRingProducer{};  // assignment releases the old side
    EXPECT_FALSE(p.valid());
  }
}

TEST(SpscRing, LayoutKeepsIndicesOnSeparateLines) {
  EXPECT_EQ(offsetof(SpscRing<RingFrame>, read_index) % 128, 0u);
  EXPECT_EQ(offsetof(SpscRing<RingFrame>, write_index) % 128, 0u);
  EXPECT_GE(offsetof(SpscRing<RingFrame>, write_index) - offsetof(SpscRing<RingFrame>, read_index),
            128u);
  EXPECT_GE(alignof(SpscRing<RingFrame>), 128u);
}

// Producer body of the stress test: pushes frames 0..total-1 in slices of
// varying length, the way the mixer does.
void stress_producer(OutputRingProducer prod, std::uint64_t total) {
  std::vector<RingFrame> staging(512);
  std::uint64_t next = 0;
  std::uint64_t round = 0;
  while (next < total) {
    const std::uint64_t n = std::min<std::uint64_t>(1 + (round++ * 37) % 512, total - next);
    for (std::uint64_t i = 0; i < n; ++i) {
      const std::uint64_t v = next + i;
      staging[i] = RingFrame{v, v / 4096, static_cast<float>(v % 1000), -1.0f};
    }
    std::uint64_t done = 0;
    while (done < n) {
      done += ring_push_slice(prod, std::span<const RingFrame>(staging.data() + done, n - done));
      if (done < n) {
        std::this_thread::yield();
      }
    }
    next += n;
  }
}

// Consumer body: reads windows like the output callback, and single items
// like the recording writer; gives the count of frames seen out of order.
std::uint64_t stress_consumer(OutputRingConsumer cons, std::uint64_t total) {
  std::uint64_t expected = 0;
  std::uint64_t bad = 0;
  std::uint64_t round = 0;
  while (expected < total) {
    if (round++ % 3 == 0) {
      if (auto f = ring_pop(cons)) {
        bad += (f->position != expected || f->generation != expected / 4096) ? 1 : 0;
        ++expected;
      } else {
        std::this_thread::yield();
      }
      continue;
    }
    const RingWindow<RingFrame> w = ring_window(cons, 480);
    if (w.size() == 0) {
      std::this_thread::yield();
      continue;
    }
    for (std::uint64_t i = 0; i < w.size(); ++i) {
      const RingFrame& f = w[i];
      const std::uint64_t v = expected + i;
      bad += (f.position != v || f.generation != v / 4096 ||
              f.left != static_cast<float>(v % 1000) || f.right != -1.0f)
                 ? 1
                 : 0;
    }
    expected += w.size();
    ring_advance(cons, w.size());
  }
  return bad;
}

TEST(SpscRing, TwoThreadStressKeepsOrderAndLosesNothing) {
  constexpr std::uint64_t kTotal = 3'000'000;
  // A small ring makes both sides meet the full and empty states often.
  auto [prod, cons] = ring_new<RingFrame>(1000);
  std::uint64_t bad = 1;
  std::thread consumer(
      [&bad, c = std::move(cons)]() mutable { bad = stress_consumer(std::move(c), kTotal); });
  stress_producer(std::move(prod), kTotal);
  consumer.join();
  EXPECT_EQ(bad, 0u);
}

TEST(OutputRing, SizingTable) {
  struct Case {
    std::uint32_t rate;
    std::uint64_t target, capacity, staging;
  };
  const Case cases[] = {
      {0, 2048, 16384, 512},        {8000, 2048, 16384, 512},      {44100, 3748, 16384, 512},
      {48000, 4080, 16384, 512},    {88200, 7497, 32768, 512},     {96000, 8160, 32768, 1024},
      {192000, 16320, 65536, 1024}, {384000, 24576, 131072, 1024},
  };
  for (const auto& c : cases) {
    const OutputRingSizing s = output_ring_sizing(c.rate);
    EXPECT_EQ(s.target, c.target) << c.rate;
    EXPECT_EQ(s.capacity, c.capacity) << c.rate;
    EXPECT_EQ(s.staging, c.staging) << c.rate;
  }
}

}  // namespace
}  // namespace vorlane::engine
