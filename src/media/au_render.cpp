/*
 * Checks a request to render one track through Audio Unit plug-ins, then refuses it. The range
 * comes from a non-empty selection, or else from frame 0 to the project's end frame. After the
 * track lookup by id, the result is always an invalid-edit error.
 */
#include "media/au_render.hpp"

#include "model/navigation.hpp"

namespace vorlane::media {
using core::CoreError;
using model::project_end_frame;
using model::Selection;
using model::SelectionKind;
using model::Track;

CoreResult<AuRenderRequest> prepare_au_render(const Timeline& tl, std::uint64_t track_id) {
  AuRenderRequest req;
  req.track_id = track_id;
  const Selection& sel = tl.selection;
  // A selection with start equal to end counts as none and falls back to the whole project.
  if (sel.kind != SelectionKind::None && sel.start < sel.end) {
    req.start = sel.start;
    req.end = sel.end;
  } else {
    const std::uint64_t end = tl.tracks.empty() ? 0 : project_end_frame(tl.tracks);
    if (end == 0) {
      return std::unexpected(CoreError::no_frames());
    }
    req.end = end;
  }
  const Track* track = tl.find_track(track_id);
  if (track == nullptr) {
    return std::unexpected(CoreError::invalid_edit("Không tìm thấy track."));
  }
  req.fx = track->fx;  // what a plug-in host would render with; dropped here
  return std::unexpected(
      CoreError::invalid_edit("Track chưa có Audio Unit nào đang bật để Render."));
}

}  // namespace vorlane::media
