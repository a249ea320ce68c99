// Error texts handed from a device callback to the UI thread.

#include "engine/posted_error.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "core/realtime_guard.hpp"

namespace vorlane::engine {
namespace {

// Each case posts a text and then "later" while the first still waits, so the second post is
// expected to be dropped and the first kept, cut to at most kMaxBytes.
TEST(PostedError, KeepsTheFirstTextUntilTakenCutAtACharacter) {
  const std::string fits(PostedError::kMaxBytes, 'x');
  // A three-byte character across the limit is left out whole.
  const std::string across = std::string(PostedError::kMaxBytes - 1, 'y') + "\xE2\x82\xAC" + "z";
  struct Case {
    const char* name;
    std::string text;
    std::string kept;
  };
  const Case cases[] = {
      {"short", "Device lost", "Device lost"},
      {"empty", "", ""},
      {"exactly the room", fits, fits},
      {"one byte more", fits + "!", fits},
      {"a character across the limit", across, across.substr(0, PostedError::kMaxBytes - 1)},
  };
  for (const Case& c : cases) {
    PostedError slot;
    {
      const core::RealtimeGuard guard("device audio thread");
      slot.post(c.text);
      slot.post("later");  // one waits: dropped
    }
    // The take empties the slot, so the second take finds nothing, and a new post is accepted
    // again.
    EXPECT_EQ(slot.take(), c.kept) << c.name;
    EXPECT_EQ(slot.take(), std::nullopt) << c.name;
    slot.post("next");
    EXPECT_EQ(slot.take(), "next") << c.name;
  }
}

TEST(PostedError, ATakeWhileTheDeviceThreadPostsSeesWholeTextsOnly) {
  PostedError slot;
  std::atomic<bool> done{false};
  std::thread device([&] {
    char text[] = "error 0000";
    for (int i = 0; i < 10000; ++i) {
      // Writes i's low four decimal digits into the last four characters, so i = 42 gives "error
      // 0042".
      for (int d = 0, v = i; d < 4; ++d, v /= 10) {
        text[9 - d] = static_cast<char>('0' + v % 10);
      }
      slot.post(text);
    }
    done.store(true);
  });
  int taken = 0;
  bool last_round = false;
  while (!last_round) {
    // done is read before the take, so the last loop's take runs after every post, and a text
    // still waiting is seen.
    last_round = done.load();
    if (const std::optional<std::string> text = slot.take()) {
      ++taken;
      EXPECT_EQ(text->size(), 10u) << *text;  // no ASSERT: the thread is joined below
      EXPECT_EQ(text->substr(0, 6), "error ");
      EXPECT_EQ(text->find_first_not_of("0123456789", 6), std::string::npos) << *text;
    }
  }
  device.join();
  // Only one take is required, since posts made while a text waits are dropped.
  EXPECT_GE(taken, 1);
}

}  // namespace
}  // namespace vorlane::engine
