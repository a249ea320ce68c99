#include "ui/toolkit/redraw.hpp"

#include "ui/toolkit/fonts.hpp"

namespace vorlane::ui::toolkit {

void request_redraw() {
  if (ToolkitContext* tc = toolkit_context()) {
    tc->redraw = true;
  }
}

bool take_redraw_request() {
  ToolkitContext* tc = toolkit_context();
  if (tc == nullptr) {
    return false;
  }
  const bool asked = tc->redraw;
  tc->redraw = false;
  return asked;
}

}  // namespace vorlane::ui::toolkit
