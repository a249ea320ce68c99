#pragma once
// Mouse cursors: the system's arrows, I-beam, crosshair and resize cursors,
// and two hands of our own for grabbing (open) and dragging (closed).

#include <array>
#include <cstdint>

struct SDL_Cursor;

namespace vorlane::ui::platform {

enum class CursorIcon : std::uint8_t {
  Default = 0,
  Text,
  Crosshair,
  Grab,
  Grabbing,
  ResizeHorizontal,
  ResizeVertical,
  PointingHand,
  NotAllowed,
  Count,
};

/// 16 x 16 art of the hand cursors ('X' black, '.' white, ' ' clear).
extern const char* const kOpenHandArt[16];
extern const char* const kClosedHandArt[16];

/// Shows the pointer's cursor over the window.
class CursorSetter {
 public:
  virtual ~CursorSetter() = default;
  virtual void set(CursorIcon icon) = 0;
};

class SdlCursors final : public CursorSetter {
 public:
  SdlCursors();
  ~SdlCursors() override;
  SdlCursors(const SdlCursors&) = delete;
  SdlCursors& operator=(const SdlCursors&) = delete;

  /// Shows `icon`; does nothing when it is already shown.
  void set(CursorIcon icon) override;

 private:
  std::array<SDL_Cursor*, static_cast<std::size_t>(CursorIcon::Count)> cursors_{};
  CursorIcon shown_ = CursorIcon::Count;
};

}  // namespace vorlane::ui::platform
