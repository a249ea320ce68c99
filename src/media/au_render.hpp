#pragma once
// The request to render one track's selected range through its Audio Unit
// plug-ins. This platform has no Audio Unit host, so the request is only
// validated and always ends in an error the UI shows as a toast.

#include <cstdint>

#include "core/error.hpp"
#include "model/timeline.hpp"

namespace vorlane::media {
using core::CoreResult;
using model::Timeline;
using model::TrackFxConfig;

/// What a render would use: the range and a copy of the track's settings.
/// Nothing on this platform produces one.
struct AuRenderRequest {
  std::uint64_t track_id = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  TrackFxConfig fx;
};

/// Checks, in order: a range (the selection, else the whole project; none
/// gives NoFrames), the track ("Không tìm thấy track."), and then fails with
/// "Track chưa có Audio Unit nào đang bật để Render.". Never changes `tl`.
CoreResult<AuRenderRequest> prepare_au_render(const Timeline& tl, std::uint64_t track_id);

}  // namespace vorlane::media
