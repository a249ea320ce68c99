#include "engine/recording_channels.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vorlane::engine {

// In the type's namespace, where gtest's printer finds it.
std::ostream& operator<<(std::ostream& os, const ChannelPick& p) {
  return os << "{C " << p.device_channels << ", K " << p.recorded << ", " << p.source[0] << ", "
            << p.source[1] << "}";
}

namespace {

using RC = RecordingChannels;

struct PickCase {
  RC choice;
  std::uint16_t reported;
  ChannelPick want;  // C, K, sources
};

TEST(RecordingChannels, ResolvesEveryChoiceAgainstTheDevice) {
  const std::vector<PickCase> cases = {
      // Auto: channel 0, and 1 from two channels on.
      {RC::automatic(), 1, {1, 1, {0, 0}}},
      {RC::automatic(), 2, {2, 2, {0, 1}}},
      {RC::automatic(), 4, {4, 2, {0, 1}}},
      {RC::automatic(), 0, {1, 1, {0, 0}}},  // a device reporting no channel counts as mono
      // Mono: one channel, clamped to the last one.
      {RC::mono(0), 1, {1, 1, {0, 0}}},
      {RC::mono(1), 2, {2, 1, {1, 0}}},
      {RC::mono(3), 4, {4, 1, {3, 0}}},
      {RC::mono(3), 2, {2, 1, {1, 0}}},
      {RC::mono(5), 1, {1, 1, {0, 0}}},  // "Mono In 6" after switching to a mono device
      {RC::mono(5), 2, {2, 1, {1, 0}}},  // ... or to a two-channel one
      {RC::mono(65535), 4, {4, 1, {3, 0}}},
      // Pair: two channels from two on, else channel 0 alone.
      {RC::pair(0), 1, {1, 1, {0, 0}}},
      {RC::pair(0), 0, {1, 1, {0, 0}}},
      {RC::pair(0), 2, {2, 2, {0, 1}}},
      {RC::pair(2), 4, {4, 2, {2, 3}}},
      {RC::pair(3), 4, {4, 2, {3, 3}}},  // the second index is clamped to 3
      {RC::pair(5), 2, {2, 2, {1, 1}}},
      {RC::pair(65535), 4, {4, 2, {3, 3}}},  // i + 1 does not wrap to channel 0
      {RC::pair(2), 1, {1, 1, {0, 0}}},
  };
  for (const PickCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.choice.kind) << " index "
                                    << c.choice.channel << " on " << c.reported);
    const ChannelPick got = pick_recording_channels(c.choice, c.reported);
    EXPECT_EQ(got, c.want);
    for (std::uint16_t k = 0; k < got.recorded; ++k) {
      EXPECT_LT(got.source[k], got.device_channels);
    }
  }
}

TEST(RecordingChannels, EngineChoiceStartsAsAuto) {
  EXPECT_EQ(RecordingChannels{}, RC::automatic());
  EXPECT_EQ(RC::automatic().kind, RC::Kind::Auto);
}

}  // namespace
}  // namespace vorlane::engine
