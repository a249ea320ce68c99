#pragma once
// The two per-track building blocks of every render: a track's clips into a
// stereo block (clip gain, raised-cosine fades, clip mute), and a track's
// volume envelope over a block.
//
// Real-time contract: both are pure functions of their arguments; they never
// allocate, lock or do I/O, so the mixer thread calls them as well as the
// offline renderer, the noise-profile learner and the offline tools. Samples
// are read straight from the assets' memory mappings.

#include <cstdint>
#include <span>

#include "model/timeline.hpp"

namespace vorlane::model {

/// Overwrites n = min(len(left), len(right)) frames of both buffers with the
/// sum of the clips' audio from timeline frame `position` on. Muted clips are
/// skipped; frames beyond a clip's asset play as silence. A mono asset feeds
/// both sides; of more than two channels only the first two are heard.
void render_clip_block(std::span<const Clip> clips, std::uint64_t position, std::span<float> left,
                       std::span<float> right) noexcept;

/// Multiplies n = min(len(left), len(right)) frames of both buffers by the
/// envelope's gain from `position` on (points sorted by frame; linear in dB
/// between points, held before the first and after the last; -59.5 dB or
/// less is silence, +12 dB at most). An empty envelope changes nothing.
void apply_volume_automation(std::span<const AutomationPoint> points, std::uint64_t position,
                             std::span<float> left, std::span<float> right) noexcept;

}  // namespace vorlane::model
