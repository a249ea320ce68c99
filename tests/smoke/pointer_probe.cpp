// The pointer from outside the program, for the window smoke test: moves it
// and presses its buttons as a user's mouse would (XTest), and reads back the
// cursor the X server shows (XFixes).
//   pointer_probe move <x> <y>       to that place on the screen
//   pointer_probe move_by <dx> <dy>  that far from where it is
//   pointer_probe down <button>      presses (1 primary, 2 middle, 3 secondary)
//   pointer_probe up <button>        releases
//   pointer_probe cursor             prints the cursor shown: its name in the
//     cursor theme ("sb_v_double_arrow", "xterm", "left_ptr", ...), or for a
//     cursor without a name "closed_hand" / "open_hand" when its picture is
//     one of the program's own hands, else "unnamed"; then its size and hot
//     spot.
// In an X session (DISPLAY set).

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/platform/cursors.hpp"

namespace {

/// Whether the cursor's picture is `art` (16 x 16: 'X' black, '.' white,
/// ' ' clear), by its opaque pixels and their shade.
bool shows(const XFixesCursorImage& c, const char* const (&art)[16]) {
  if (c.width != 16 || c.height != 16) {
    return false;
  }
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Pixels are premultiplied ARGB in unsigned longs.
      const unsigned long p = c.pixels[y * 16 + x];
      const unsigned alpha = (p >> 24) & 0xFFu;
      const unsigned green = (p >> 8) & 0xFFu;
      const char want = art[y][x];
      if ((want == ' ') != (alpha < 128)) {
        return false;
      }
      if (want != ' ' && (want == '.') != (green >= 128)) {
        return false;
      }
    }
  }
  return true;
}

int print_cursor(Display* display) {
  int event_base = 0;
  int error_base = 0;
  if (!XFixesQueryExtension(display, &event_base, &error_base)) {
    std::fprintf(stderr, "pointer_probe: the X server has no XFixes\n");
    return 1;
  }
  XFixesCursorImage* c = XFixesGetCursorImage(display);
  if (c == nullptr) {
    std::fprintf(stderr, "pointer_probe: no cursor image\n");
    return 1;
  }
  std::string name = c->name != nullptr ? c->name : "";
  if (name.empty()) {
    using namespace vorlane::ui::platform;
    name = shows(*c, kClosedHandArt) ? "closed_hand"
           : shows(*c, kOpenHandArt) ? "open_hand"
                                     : "unnamed";
  }
  std::printf("%s %ux%u %u,%u\n", name.c_str(), static_cast<unsigned>(c->width),
              static_cast<unsigned>(c->height), static_cast<unsigned>(c->xhot),
              static_cast<unsigned>(c->yhot));
  XFree(c);
  return 0;
}

int act(Display* display, std::string_view what, int argc, char** argv) {
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "pointer_probe: the X server has no XTest\n");
    return 1;
  }
  if ((what == "move" || what == "move_by") && argc == 4) {
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    if (what == "move") {
      XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    } else {
      XTestFakeRelativeMotionEvent(display, x, y, CurrentTime);
    }
  } else if ((what == "down" || what == "up") && argc == 3) {
    XTestFakeButtonEvent(display, static_cast<unsigned>(std::atoi(argv[2])), what == "down",
                         CurrentTime);
  } else {
    std::fprintf(stderr, "pointer_probe: unknown command\n");
    return 2;
  }
  XSync(display, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: pointer_probe move x y | move_by dx dy | down b | up b | cursor\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "pointer_probe: no X display\n");
    return 1;
  }
  const std::string_view what = argv[1];
  const int rc = what == "cursor" ? print_cursor(display) : act(display, what, argc, argv);
  XCloseDisplay(display);
  return rc;
}
