/*
 * Drives an SDL window for the menu commands; the maximised and fullscreen states are read back
 * from the window's flags on each call, never stored.
 */
#include "ui/platform/window_control.hpp"

#include <SDL.h>

namespace vorlane::ui::platform {

void SdlWindowControl::minimise() {
  SDL_MinimizeWindow(window_);
}

void SdlWindowControl::toggle_maximise() {
  if (maximised()) {
    SDL_RestoreWindow(window_);
  } else {
    SDL_MaximizeWindow(window_);
  }
}

bool SdlWindowControl::maximised() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
}

void SdlWindowControl::set_fullscreen(bool on) {
  // Desktop fullscreen is used for on; flag 0 returns to a window.
  SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool SdlWindowControl::fullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

}  // namespace vorlane::ui::platform
