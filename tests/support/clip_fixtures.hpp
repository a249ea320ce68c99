#pragma once
// Assets and clips for the suites that build projects by hand (model, media,
// engine, shell): header-only, as each of those links the model already.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/asset.hpp"
#include "model/timeline.hpp"

namespace vorlane::test {

/// A two-channel asset of planar `left` and `right` in a sample cache file;
/// a failure to write it fails the test (and gives null).
inline model::AssetHandle stereo_asset(const std::vector<float>& left,
                                       const std::vector<float>& right, std::uint32_t rate = 48000,
                                       std::string name = "a") {
  auto a = model::write_sample_cache(std::move(name), rate, left, right);
  EXPECT_TRUE(a.has_value()) << a.error().display();
  return a ? *a : nullptr;
}

/// The same samples on both channels.
inline model::AssetHandle dual_mono_asset(const std::vector<float>& samples,
                                          std::uint32_t rate = 48000, std::string name = "a") {
  return stereo_asset(samples, samples, rate, std::move(name));
}

/// A clip of the whole of `asset` at `start`, with a fresh id.
inline model::Clip whole_clip(const model::AssetHandle& asset, std::uint64_t start,
                              std::string name = "clip") {
  model::Clip c;
  c.name = std::move(name);
  c.asset = asset;
  c.id = model::next_id();
  c.timeline_start = start;
  c.length = asset->total_frames();
  return c;
}

}  // namespace vorlane::test
