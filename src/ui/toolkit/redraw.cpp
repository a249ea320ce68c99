/*
 * One flag on the toolkit context carries a redraw request from widgets to the frame loop; without
 * a context, requests are dropped and take returns false.
 */
#include "ui/toolkit/redraw.hpp"

#include <utility>

#include "ui/toolkit/fonts.hpp"

namespace vorlane::ui::toolkit {

void request_redraw() {
  if (ToolkitContext* tc = toolkit_context()) {
    tc->redraw = true;
  }
}

bool take_redraw_request() {
  ToolkitContext* tc = toolkit_context();
  // std::exchange reads and clears the flag in one step, so each request is taken once.
  return tc != nullptr && std::exchange(tc->redraw, false);
}

}  // namespace vorlane::ui::toolkit
