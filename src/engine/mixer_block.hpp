#pragma once
// The mixer's block size, shared by the mixer thread and by whoever prepares
// the per-track processors a snapshot carries to it (their buffers are sized
// for one block).

#include <cstddef>

namespace vorlane::engine {

/// Frames per rendered block at the project rate.
inline constexpr std::size_t kMixerBlockFrames = 512;

}  // namespace vorlane::engine
