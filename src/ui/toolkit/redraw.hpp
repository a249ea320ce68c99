#pragma once
// A frame whose drawing changed what an earlier part of it had already drawn
// (a drag below a switch that turns the switch on) is not shown: it asks to
// be drawn again at once, and the frame drawn again shows one state.

namespace vorlane::ui::toolkit {

/// Asks for this frame to be drawn again before anything is shown.
void request_redraw();

/// Whether the frame just drawn asked to be drawn again; clears the request.
bool take_redraw_request();

}  // namespace vorlane::ui::toolkit
