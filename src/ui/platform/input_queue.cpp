/*
 * Turns SDL key, text and mouse-button events into queued items and hands ImGui, once per frame,
 * the part of the queue in which no key or button changes twice. take appends items; feed consumes
 * the front of the queue and stops at the first item that would be a second change, leaving it and
 * everything after it for the next frames. buttons_ keeps the buttons as ImGui was last told,
 * across frames. release_all replaces feed while the window takes no input.
 */
#include "ui/platform/input_queue.hpp"

#include <cfloat>

namespace vorlane::ui::platform {

namespace {

// This is the length of ImGui's KeysDown array; scancodes outside it still reach events.keys but
// not KeysDown.
constexpr int kKeyCount = static_cast<int>(sizeof(ImGuiIO::KeysDown) / sizeof(bool));

// Keys a text field acts on besides typing: text typed after one of them in
// the same frame would reach the field before it.
bool is_editing_key(const KeyPress& k) {
  // Any Ctrl or Super chord, such as Ctrl+V, counts as editing.
  if ((k.mods & (kModCtrl | kModSuper)) != 0) {
    return true;
  }
  switch (k.keycode) {
    case SDLK_BACKSPACE:
    case SDLK_DELETE:
    case SDLK_RETURN:
    case SDLK_TAB:
    case SDLK_ESCAPE:
    case SDLK_LEFT:
    case SDLK_RIGHT:
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_HOME:
    case SDLK_END:
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN:
      return true;
    default:
      return false;
  }
}

// ImGui's index of an SDL mouse button; none for the others.
int imgui_button(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

KeyPress translate_key(std::int32_t sdl_keycode, std::int32_t scancode, std::uint16_t sdl_mod,
                       bool repeat) {
  KeyPress k;
  switch (sdl_keycode) {
    // The keypad keys are mapped onto the main row, so one binding matches both.
    case SDLK_KP_ENTER:
      k.keycode = SDLK_RETURN;
      break;
    case SDLK_KP_PLUS:
      k.keycode = SDLK_PLUS;
      break;
    case SDLK_KP_MINUS:
      k.keycode = SDLK_MINUS;
      break;
    default:
      k.keycode = sdl_keycode;
  }
  k.scancode = scancode;
  k.repeat = repeat;
  std::uint16_t m = kModNone;
  // KMOD_CTRL covers both the left and right keys; the same holds for the other three groups.
  if ((sdl_mod & KMOD_CTRL) != 0) {
    m |= kModCtrl;
  }
  if ((sdl_mod & KMOD_SHIFT) != 0) {
    m |= kModShift;
  }
  if ((sdl_mod & KMOD_ALT) != 0) {
    m |= kModAlt;
  }
  if ((sdl_mod & KMOD_GUI) != 0) {
    m |= kModSuper;
  }
  k.mods = m;
  return k;
}

bool InputQueue::take(const SDL_Event& e) {
  Item it;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      it.kind = e.type == SDL_KEYDOWN ? Item::Kind::KeyDown : Item::Kind::KeyUp;
      it.key = translate_key(e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod,
                             e.key.repeat != 0);
      break;
    case SDL_TEXTINPUT:
      it.kind = Item::Kind::Text;
      it.text = e.text.text;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Only the left, right and middle buttons have an ImGui index.
      it.button = imgui_button(e.button.button);
      if (it.button < 0) {
        return true;  // side buttons: nothing uses them
      }
      it.kind = e.type == SDL_MOUSEBUTTONDOWN ? Item::Kind::ButtonDown : Item::Kind::ButtonUp;
      it.pos = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      break;
    default:
      return false;
  }
  items_.push_back(std::move(it));
  return true;
}

void InputQueue::feed(ImGuiIO& io, FrameEvents& events) {
  std::array<bool, kKeyCount> key_moved{};
  std::array<bool, 3> button_moved{};
  bool editing_key_down = false;
  // The back end's NewFrame may have set MouseDown from the device, which can be ahead of the
  // queue, so the buttons ImGui was last told are put back first.
  for (std::size_t b = 0; b < buttons_.size(); ++b) {
    io.MouseDown[b] = buttons_[b];
  }
  // Stops at the first event that would be a second transition of its key
  // or button (or text behind an editing key): it and all after it wait.
  while (!items_.empty()) {
    Item& it = items_.front();
    switch (it.kind) {
      case Item::Kind::KeyDown:
      case Item::Kind::KeyUp: {
        const bool down = it.kind == Item::Kind::KeyDown;
        const int sc = it.key.scancode;
        const bool known = sc >= 0 && sc < kKeyCount;
        // An auto-repeat of a held key changes nothing ImGui sees.
        const bool moves = known && io.KeysDown[sc] != down;
        if (moves && key_moved[static_cast<std::size_t>(sc)]) {
          return;
        }
        if (known) {
          io.KeysDown[sc] = down;
          key_moved[static_cast<std::size_t>(sc)] |= moves;
        }
        // The modifiers follow each key event in turn, so the last one taken this frame decides
        // them.
        io.KeyCtrl = (it.key.mods & kModCtrl) != 0;
        io.KeyShift = (it.key.mods & kModShift) != 0;
        io.KeyAlt = (it.key.mods & kModAlt) != 0;
        io.KeySuper = (it.key.mods & kModSuper) != 0;
        if (down) {
          editing_key_down |= is_editing_key(it.key);
          // Only key downs, repeats included, reach events.keys.
          events.keys.push_back(it.key);
        }
        break;
      }
      case Item::Kind::Text:
        // Text that came before the first editing key goes through; text after it waits, because
        // ImGui applies characters before keys.
        if (editing_key_down) {
          return;
        }
        io.AddInputCharactersUTF8(it.text.c_str());
        events.text += it.text;
        break;
      case Item::Kind::ButtonDown:
      case Item::Kind::ButtonUp: {
        const auto b = static_cast<std::size_t>(it.button);
        const bool down = it.kind == Item::Kind::ButtonDown;
        // Buttons follow the same rule as keys: a second change of a button in one frame waits.
        if (buttons_[b] != down && button_moved[b]) {
          return;
        }
        button_moved[b] |= buttons_[b] != down;
        buttons_[b] = down;
        io.MouseDown[b] = down;
        // The pointer is set to where the press or release happened, so the click lands there even
        // if the mouse has moved on.
        io.MousePos = it.pos;
        break;
      }
    }
    // The item is removed only once applied; an item that stops the loop stays at the front.
    items_.pop_front();
  }
}

void InputQueue::release_all(ImGuiIO& io) {
  items_.clear();
  buttons_ = {};
  for (bool& down : io.MouseDown) {
    down = false;
  }
  for (bool& down : io.KeysDown) {
    down = false;
  }
  io.KeyCtrl = false;
  io.KeyShift = false;
  io.KeyAlt = false;
  io.KeySuper = false;
  // -FLT_MAX on both axes is ImGui's value for a pointer that is absent.
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  io.MouseWheel = 0.0f;
  io.MouseWheelH = 0.0f;
  // Clearing this drops characters already given to ImGui for this frame.
  io.InputQueueCharacters.resize(0);
}

}  // namespace vorlane::ui::platform
