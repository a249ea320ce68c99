// Keys, text and buttons on their way to ImGui: a burst that arrives between
// two frames loses nothing and keeps its order.

#include "ui/platform/input_queue.hpp"

#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorlane::ui::platform {
namespace {

SDL_Event key(bool down, SDL_Keycode sym, SDL_Scancode sc, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = sc;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event text(const char* t) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, t, sizeof(e.text.text) - 1);
  return e;
}

SDL_Event button(bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

/// A real ImGui context with one focused text field, fed by the queue the
/// way the window's loop feeds it: the whole batch of events is taken, then
/// frames run while the queue holds any.
class QueueFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(400, 200);
    io.DeltaTime = 1.0f / 60.0f;
    io.Fonts->AddFontDefault();
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
    // As the SDL back end maps them.
    io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
    io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
    io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
    io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
    frame();  // asks for the focus
    frame();  // the field holds it, all of its text selected
    // End: the cursor at the end, nothing selected.
    deliver({key(true, SDLK_END, SDL_SCANCODE_END), key(false, SDLK_END, SDL_SCANCODE_END)});
    keys_seen = 0;
  }
  void TearDown() override { ImGui::DestroyContext(ctx_); }

  void frame() {
    FrameEvents events;
    if (blocked) {
      queue.release_all(ImGui::GetIO());
    } else {
      queue.feed(ImGui::GetIO(), events);
    }
    keys_seen += events.keys.size();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 200));
    ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoDecoration);
    if (first_) {
      ImGui::SetKeyboardFocusHere();
      first_ = false;
    }
    char buf[256];
    std::strncpy(buf, field.c_str(), sizeof(buf) - 1);
    buf[sizeof(buf) - 1] = '\0';
    ImGui::InputText("##field", buf, sizeof(buf));
    field = buf;
    clicks += ImGui::Button("button", ImVec2(100, 40)) ? 1 : 0;
    button_rect = ImVec4(ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y,
                         ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y);
    ImGui::End();
    ImGui::Render();
    ++frames;
  }
  /// Takes one batch of events, then draws until the queue is empty (and
  /// one frame more).
  void deliver(const std::vector<SDL_Event>& batch) {
    for (const SDL_Event& e : batch) {
      ASSERT_TRUE(queue.take(e));
    }
    int guard = 0;
    do {
      frame();
      ASSERT_LT(++guard, 1000);
    } while (queue.pending());
    frame();
  }

  InputQueue queue;
  /// The window takes no input (a file dialog is open over it).
  bool blocked = false;
  std::string field = "abcdefghijklmnopqrstuvwxyz0123";
  std::size_t keys_seen = 0;
  int clicks = 0;
  int frames = 0;
  ImVec4 button_rect;

 private:
  ImGuiContext* ctx_ = nullptr;
  bool first_ = true;
};

TEST_F(QueueFrames, ABurstOfBackspacesDeletesOneCharacterEach) {
  std::vector<SDL_Event> burst;
  for (int i = 0; i < 25; ++i) {
    burst.push_back(key(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE));
    burst.push_back(key(false, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE));
  }
  deliver(burst);
  EXPECT_EQ(field, "abcde");
  EXPECT_EQ(keys_seen, 25u) << "every press reaches the shortcuts too, once";
}

TEST_F(QueueFrames, CtrlAThenTypingReplacesTheText) {
  deliver({key(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL),
           key(true, SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL),
           key(false, SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL),
           key(false, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_NONE), key(true, SDLK_x, SDL_SCANCODE_X),
           text("x"), key(false, SDLK_x, SDL_SCANCODE_X), key(true, SDLK_y, SDL_SCANCODE_Y),
           text("y"), key(false, SDLK_y, SDL_SCANCODE_Y)});
  EXPECT_EQ(field, "xy");
}

TEST_F(QueueFrames, TextAndEditingKeysKeepTheirOrder) {
  // a, b, Backspace, c: "ac" only when the text after the Backspace waits.
  const std::string before = field;
  deliver({text("a"), text("b"), key(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE),
           key(false, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE), text("c")});
  EXPECT_EQ(field, before + "ac");
}

TEST_F(QueueFrames, TwoClicksBetweenTwoFramesAreTwoClicks) {
  const int x = static_cast<int>((button_rect.x + button_rect.z) / 2);
  const int y = static_cast<int>((button_rect.y + button_rect.w) / 2);
  deliver({button(true, x, y), button(false, x, y), button(true, x, y), button(false, x, y)});
  EXPECT_EQ(clicks, 2);
}

TEST_F(QueueFrames, WhileInputIsBlockedNothingArrivesAndNothingStaysHeld) {
  // Ctrl+A held and the button pressed as a file dialog opens: their
  // releases go to the dialog's window. Nothing typed or clicked meanwhile
  // may reach the window, and nothing may stay held after the dialog.
  const int x = static_cast<int>((button_rect.x + button_rect.z) / 2);
  const int y = static_cast<int>((button_rect.y + button_rect.w) / 2);
  for (const SDL_Event& e : {key(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL),
                             key(true, SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL), button(true, x, y)}) {
    ASSERT_TRUE(queue.take(e));
  }
  frame();
  ASSERT_TRUE(ImGui::GetIO().KeysDown[SDL_SCANCODE_A]);
  const std::string before = field;
  const std::size_t keys_before = keys_seen;
  blocked = true;
  for (const SDL_Event& e : {text("q"), key(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE),
                             button(false, x, y), button(true, x, y), button(false, x, y)}) {
    ASSERT_TRUE(queue.take(e));
  }
  frame();
  frame();
  const ImGuiIO& io = ImGui::GetIO();
  EXPECT_FALSE(queue.pending());
  EXPECT_FALSE(io.KeysDown[SDL_SCANCODE_A]);
  EXPECT_FALSE(io.KeysDown[SDL_SCANCODE_LCTRL]);
  EXPECT_FALSE(io.KeyCtrl);
  EXPECT_FALSE(io.MouseDown[0]);
  EXPECT_FALSE(ImGui::IsMousePosValid());
  blocked = false;
  frame();
  frame();
  EXPECT_EQ(field, before);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(keys_seen, keys_before);
}

TEST(InputQueue, OtherEventsAreLeftToTheCaller) {
  InputQueue queue;
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  EXPECT_FALSE(queue.take(motion));
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  EXPECT_FALSE(queue.take(wheel));
  EXPECT_FALSE(queue.pending());
}

}  // namespace
}  // namespace vorlane::ui::platform
