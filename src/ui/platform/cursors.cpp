/*
 * Builds one SDL cursor per CursorIcon: most are SDL system cursors, and the open and closed hands
 * are drawn from 16x16 character art. SdlCursors owns them all and frees them on destruction.
 * set() switches the shown cursor only when the icon differs from the last one applied.
 */
#include "ui/platform/cursors.hpp"

#include <SDL.h>

namespace vorlane::ui::platform {

// Each string is one row of 16 characters. 'X' becomes an opaque black pixel, '.' an opaque white
// one and ' ' a transparent one.
const char* const kOpenHandArt[16] = {
    "       XX       ", "   XX X..XXX    ", "  X..XX..X..X   ", "  X..XX..X..X X ",
    "   X..X..X..XX.X", "   X..X..X..X..X", " XX X.......X..X", "X..XX.........X ",
    "X...X........X  ", " X...........X  ", "  X..........X  ", "  X.........X   ",
    "   X........X   ", "    X.......X   ", "    X.......X   ", "                ",
};
const char* const kClosedHandArt[16] = {
    "                ", "                ", "                ", "    XX XX XX    ",
    "   X..X..X..XX  ", "   X........X.X ", "    X.........X ", "   XX.........X ",
    "  X...........X ", "  X...........X ", "  X..........X  ", "   X.........X  ",
    "    X.......X   ", "     X......X   ", "     X......X   ", "                ",
};

namespace {
SDL_Cursor* hand_cursor(const char* const (&art)[16]) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
  if (s == nullptr) {
    return nullptr;
  }
  SDL_LockSurface(s);
  for (int y = 0; y < 16; ++y) {
    // Rows are stepped by the surface's pitch, not by 16*4, in case SDL pads them.
    auto* row = reinterpret_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < 16; ++x) {
      const char c = art[y][x];
      std::uint8_t* p = row + x * 4;
      const std::uint8_t v = c == '.' ? 255 : 0;
      // In RGBA32 the bytes run R, G, B, A, so the first three get the grey value and the fourth
      // gets alpha.
      p[0] = v;
      p[1] = v;
      p[2] = v;
      p[3] = c == ' ' ? 0 : 255;
    }
  }
  SDL_UnlockSurface(s);
  // The hot spot is the centre of the 16x16 image. The surface can be freed after this call.
  SDL_Cursor* c = SDL_CreateColorCursor(s, 8, 8);
  SDL_FreeSurface(s);
  return c;
}
}  // namespace

SdlCursors::SdlCursors() {
  auto sys = [](SDL_SystemCursor id) { return SDL_CreateSystemCursor(id); };
  cursors_[static_cast<std::size_t>(CursorIcon::Default)] = sys(SDL_SYSTEM_CURSOR_ARROW);
  cursors_[static_cast<std::size_t>(CursorIcon::Text)] = sys(SDL_SYSTEM_CURSOR_IBEAM);
  cursors_[static_cast<std::size_t>(CursorIcon::Crosshair)] = sys(SDL_SYSTEM_CURSOR_CROSSHAIR);
  cursors_[static_cast<std::size_t>(CursorIcon::Grab)] = hand_cursor(kOpenHandArt);
  cursors_[static_cast<std::size_t>(CursorIcon::Grabbing)] = hand_cursor(kClosedHandArt);
  cursors_[static_cast<std::size_t>(CursorIcon::ResizeHorizontal)] = sys(SDL_SYSTEM_CURSOR_SIZEWE);
  cursors_[static_cast<std::size_t>(CursorIcon::ResizeVertical)] = sys(SDL_SYSTEM_CURSOR_SIZENS);
  cursors_[static_cast<std::size_t>(CursorIcon::PointingHand)] = sys(SDL_SYSTEM_CURSOR_HAND);
  cursors_[static_cast<std::size_t>(CursorIcon::NotAllowed)] = sys(SDL_SYSTEM_CURSOR_NO);
}

SdlCursors::~SdlCursors() {
  // An entry that failed to build stays null and is skipped.
  for (SDL_Cursor* c : cursors_) {
    if (c != nullptr) {
      SDL_FreeCursor(c);
    }
  }
}

void SdlCursors::set(CursorIcon icon) {
  // Repeating the shown icon does nothing, and an icon at or past Count never indexes the array.
  if (icon == shown_ || icon >= CursorIcon::Count) {
    return;
  }
  SDL_Cursor* c = cursors_[static_cast<std::size_t>(icon)];
  if (c == nullptr) {
    // A hand that could not be made falls back to the system's hand.
    c = cursors_[static_cast<std::size_t>(CursorIcon::PointingHand)];
  }
  // shown_ changes only when a cursor was applied, so after a failure the next call tries again.
  // With the fallback it records the icon that was asked for.
  if (c != nullptr) {
    SDL_SetCursor(c);
    shown_ = icon;
  }
}

}  // namespace vorlane::ui::platform
