#pragma once
// The mouse cursor of the frame: widgets ask for one while they draw (the
// last request wins); the frame loop shows it. Without a request, the cursor
// ImGui's own widgets want (text fields, resize borders) is shown.

#include "ui/platform/cursors.hpp"

namespace vorlane::ui::toolkit {

using platform::CursorIcon;

/// Asks for `icon` this frame.
void set_cursor(CursorIcon icon);

/// The cursor to show for the frame just drawn; clears the request.
CursorIcon take_frame_cursor();

}  // namespace vorlane::ui::toolkit
