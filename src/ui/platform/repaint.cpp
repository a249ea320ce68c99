#include "ui/platform/repaint.hpp"

#include <SDL.h>

namespace vorlane::ui::platform {

void SdlRepaintSink::request_repaint() {
  std::lock_guard lock(mutex_);
  if (!alive_) {
    return;
  }
  SDL_Event e{};
  e.type = event_type_;
  // A full queue drops the wake; the loop's own deadline still comes.
  SDL_PushEvent(&e);
}

void SdlRepaintSink::shut_down() {
  std::lock_guard lock(mutex_);
  alive_ = false;
}

}  // namespace vorlane::ui::platform
