#pragma once
// Learning the project's noise profile from a stretch of the timeline that
// holds only noise: the selected audio (clip gain and fades only; no track
// gain, pan, automation or effects) is cut into 2048-point Hann frames with
// 50% overlap, and each frequency bin keeps the lower 75th percentile of its
// magnitudes. At most 15 seconds are analysed. UI thread only.

#include <expected>
#include <string>

#include "model/timeline.hpp"

namespace vorlane::media {
using model::Timeline;

inline constexpr std::size_t kNoiseFftSize = 2048;
inline constexpr std::size_t kNoiseHop = 1024;

/// Replaces the project's noise profile with one learned from the time
/// selection; raises the revision and sets modified, with no undo step.
/// Errors (the project unchanged): "Hãy bôi đen một vùng nhiễu trước!" without
/// a usable selection, "Vùng chọn quá ngắn (cần tối thiểu ~25ms)" below 1024
/// frames.
std::expected<void, std::string> learn_noise_profile(Timeline& tl);

}  // namespace vorlane::media
