#include "ui/platform/app_icon.hpp"
#include "ui/platform/input_queue.hpp"
#include "ui/platform/repaint.hpp"
#include "ui/platform/texture_store.hpp"
#include "ui/platform/window.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace vorlane::ui::platform {
namespace {

TEST(TranslateKey, KeypadKeysBecomeMainRowKeysAndModsFold) {
  struct Case {
    SDL_Keycode in;
    Uint16 mod;
    std::int32_t want_key;
    std::uint16_t want_mods;
  };
  const Case cases[] = {
      {SDLK_KP_ENTER, KMOD_NONE, SDLK_RETURN, kModNone},
      {SDLK_KP_PLUS, KMOD_LCTRL, SDLK_PLUS, kModCtrl},
      {SDLK_KP_MINUS, KMOD_RCTRL, SDLK_MINUS, kModCtrl},
      {SDLK_a, KMOD_LSHIFT | KMOD_RALT, SDLK_a, kModShift | kModAlt},
      {SDLK_z, KMOD_LGUI | KMOD_NUM | KMOD_CAPS, SDLK_z, kModSuper},
      {SDLK_LEFT, KMOD_NONE, SDLK_LEFT, kModNone},
  };
  for (const Case& c : cases) {
    const KeyPress k = translate_key(c.in, 7, c.mod, true);
    EXPECT_EQ(k.keycode, c.want_key) << c.in;
    EXPECT_EQ(k.mods, c.want_mods) << c.in;
    EXPECT_EQ(k.scancode, 7);
    EXPECT_TRUE(k.repeat);
    EXPECT_FALSE(k.consumed);
  }
}

TEST(WaitTimeout, ClampsToZeroAndTheIdleTick) {
  EXPECT_EQ(wait_timeout_ms(-1.0), 0);
  EXPECT_EQ(wait_timeout_ms(0.0), 0);
  EXPECT_EQ(wait_timeout_ms(0.008), 8);
  EXPECT_EQ(wait_timeout_ms(0.0081), 9);
  EXPECT_EQ(wait_timeout_ms(60.0), 1500);
}

TEST(ScriptedClick, RestsPressesAndReleases) {
  const ScriptedClick c{271.0f, 61.0f, 5};
  EXPECT_FALSE(scripted_pointer(c, 3));
  const auto rest = scripted_pointer(c, 4);
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->first, std::make_pair(271.0f, 61.0f));
  EXPECT_FALSE(rest->second);
  EXPECT_TRUE(scripted_pointer(c, 5)->second);
  EXPECT_FALSE(scripted_pointer(c, 6)->second);  // the release: a click
  EXPECT_FALSE(scripted_pointer(c, 7));
}

TEST(WindowEnd, AClosedWindowKeepsDrawingUntilItsWorkIsDone) {
  // Quitting during a long save froze the window for half a minute: the loop
  // ended at once and the client's end waited for the save without drawing.
  bool busy = true;
  int asked = 0;
  const auto ready = [&] { return !busy; };
  const auto stop_free = [] { return false; };
  const auto agree = [&] {
    ++asked;
    return true;
  };
  WindowEnd end;
  EXPECT_FALSE(end.ending());
  EXPECT_FALSE(end.over(ready, stop_free));
  // The last window closed: a close and a quit event in one frame.
  end.close(3, agree);
  end.close(3, agree);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(end.ending()) << "input stops";
  for (int frame = 3; frame < 50; ++frame) {
    EXPECT_FALSE(end.over(ready, stop_free)) << frame;
  }
  busy = false;
  EXPECT_TRUE(end.over(ready, stop_free));

  // A quit by menu is asked on every frame after it: one request.
  busy = true;
  WindowEnd quit;
  for (int frame = 7; frame < 50; ++frame) {
    quit.quit(frame);
    EXPECT_TRUE(quit.ending());
    EXPECT_FALSE(quit.over(ready, stop_free)) << frame;
  }
  busy = false;
  EXPECT_TRUE(quit.over(ready, stop_free));
}

TEST(WindowEnd, ASecondCloseEndsAtOnceAndARefusedCloseNothing) {
  // At once while the client's stop would not wait for anything.
  const auto not_ready = [] { return false; };
  const auto stop_free = [] { return false; };
  WindowEnd end;
  end.close(4, [] { return false; });  // the client keeps the window open
  EXPECT_FALSE(end.ending());
  EXPECT_FALSE(end.over(not_ready, stop_free));
  end.close(9, [] { return true; });
  EXPECT_TRUE(end.ending());
  EXPECT_FALSE(end.over(not_ready, stop_free));
  end.close(10, [] { return true; });  // the user insists
  EXPECT_TRUE(end.over(not_ready, stop_free));

  WindowEnd idle;
  idle.close(2, [] { return true; });
  EXPECT_TRUE(idle.over([] { return true; }, stop_free)) << "nothing to wait for: at once";
  WindowEnd after_quit;
  after_quit.quit(5);
  after_quit.close(5, [] { return true; });
  EXPECT_FALSE(after_quit.over(not_ready, stop_free));
  after_quit.close(6, [] { return true; });
  EXPECT_TRUE(after_quit.over(not_ready, stop_free));
}

TEST(WindowEnd, NoCloseEndsTheLoopWhileTheStopWouldWait) {
  // A second close during an export ended the loop at once; the client's
  // stop then waited for the export on the UI thread, and the window stayed
  // on screen undrawn until it was written.
  struct Case {
    const char* how;
    std::vector<std::pair<char, int>> requests;  ///< 'c' a close, 'q' a quit; the frame
    bool insisted;                               ///< the client's readiness is not waited for
  };
  const std::vector<Case> cases{
      {"a close", {{'c', 3}}, false},
      {"the last window's close and its quit", {{'c', 3}, {'q', 3}}, false},
      {"a quit", {{'q', 4}}, false},
      {"two closes", {{'c', 3}, {'c', 9}}, true},
      {"three closes", {{'c', 3}, {'c', 9}, {'c', 12}}, true},
      {"a quit, then a close", {{'q', 5}, {'c', 6}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    WindowEnd end;
    for (const auto& [kind, frame] : c.requests) {
      if (kind == 'c') {
        end.close(frame, [] { return true; });
      } else {
        end.quit(frame);
      }
    }
    EXPECT_TRUE(end.ending());
    bool stop_waits = true;
    const auto waits = [&] { return stop_waits; };
    EXPECT_FALSE(end.over([] { return false; }, waits));
    EXPECT_FALSE(end.over([] { return true; }, waits)) << "ready, but the stop would wait";
    stop_waits = false;
    EXPECT_TRUE(end.over([] { return true; }, waits));
    EXPECT_EQ(end.over([] { return false; }, waits), c.insisted);
  }
}

TEST(WindowEnd, TheLoopAsksItsClientWhetherTheStopWouldWait) {
  // The end's rule and the shell's answer each held, yet a loop that did not
  // ask its client ended at a second close during an export: the window
  // stayed on screen undrawn until the file was written.
  class Client final : public WindowClient {
   public:
    bool start(PlatformServices&) override { return true; }
    FrameResult frame(FrameEvents) override { return {}; }
    bool ready_to_end() override { return ready; }
    bool stop_would_wait() override { return waits; }
    bool ready = false;
    bool waits = true;
  };
  struct Case {
    const char* how;
    int closes;
    bool ready;
  };
  const Case cases[] = {
      {"a close, the client ready", 1, true},
      {"a second close", 2, false},
      {"a second close, the client ready", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Client client;
    client.ready = c.ready;
    WindowEnd end;
    for (int i = 0; i < c.closes; ++i) {
      end.close(3 + i, [&] { return client.close_requested(); });
    }
    EXPECT_FALSE(loop_ends(end, client)) << "the client's stop would wait";
    client.waits = false;
    EXPECT_TRUE(loop_ends(end, client));
  }
}

TEST(AppIcon, IsA256SquareWithAlpha) {
  const auto icon = app_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 256);
  EXPECT_EQ(icon->height, 256);
  ASSERT_EQ(icon->pixels.size(), 256u * 256u * 4u);
  EXPECT_EQ(icon->pixels[3], 0);                            // corner clear
  EXPECT_EQ(icon->pixels[(128 * 256 + 128) * 4 + 3], 255);  // middle opaque
  const std::uint8_t junk[] = {1, 2, 3, 4};
  EXPECT_FALSE(decode_png(junk).has_value());
  EXPECT_FALSE(decode_png({}).has_value());
}

TEST(Png, WriteThenDecodeRoundTrips) {
  RgbaImage img;
  img.width = 3;
  img.height = 2;
  img.pixels = {255, 0,  0,  255, 0, 255, 0, 255, 0, 0, 255, 255,
                10,  20, 30, 40,  0, 0,   0, 0,   1, 2, 3,   4};
  const std::string path = (std::filesystem::path(std::getenv("TMPDIR")) / "x.png").string();
  ASSERT_TRUE(write_png(path, img));
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  const auto back = decode_png(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->pixels, img.pixels);
  EXPECT_FALSE(write_png(path, RgbaImage{}));
}

TEST(TextureStore, ReleasedTexturesWaitForTheEndOfTheFrame) {
  FakeTextureStore store;
  std::vector<std::uint8_t> px(4 * 2 * 4, 255);
  TextureHandle a = store.upload("tile a", 4, 2, px);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width, 4);
  EXPECT_EQ(a->name, "tile a");
  TextureHandle b = store.upload("tile b", 4, 2, px);
  EXPECT_NE(a->id, b->id);
  EXPECT_EQ(store.live(), 2u);

  TextureHandle copy = a;  // drawn this frame
  a.reset();
  EXPECT_EQ(store.pending_free(), 0u);  // a copy still holds it
  copy.reset();
  EXPECT_EQ(store.pending_free(), 1u);  // freed only by the end-of-frame step
  EXPECT_EQ(store.collect(), 1u);
  EXPECT_EQ(store.live(), 1u);

  EXPECT_EQ(store.upload("bad", 4, 3, px), nullptr);  // size does not match
  EXPECT_EQ(store.upload("bad", 0, 0, {}), nullptr);
  EXPECT_EQ(store.uploads(), 2);
}

TEST(TextureStore, HandlesMayOutliveTheStore) {
  // A handle neither keeps the store's bookkeeping alive nor touches it
  // once the store is gone (ASan reports a touch of the freed ledger).
  auto ledger = std::make_shared<TextureLedger>();
  const std::weak_ptr<TextureLedger> watch = ledger;
  TextureHandle h = make_texture_handle(ledger, "t", 1, 1, 7);
  EXPECT_EQ(ledger->live, 1u);
  ledger.reset();  // the store goes
  EXPECT_TRUE(watch.expired());
  const std::weak_ptr<const TextureInfo> info = h;
  h.reset();
  EXPECT_TRUE(info.expired());

  // A closed store (its GL context gone) is never asked to free a texture
  // released afterwards; an open one is, after the frame.
  for (const bool open : {true, false}) {
    auto books = std::make_shared<TextureLedger>();
    TextureHandle t = make_texture_handle(books, "t", 1, 1, 9);
    books->open = open;
    t.reset();
    EXPECT_EQ(books->to_free.size(), open ? 1u : 0u) << open;
  }

  // The same through the fake store: the handle outlives it.
  TextureHandle kept;
  {
    FakeTextureStore store;
    std::vector<std::uint8_t> px(4, 0);
    kept = store.upload("t", 1, 1, px);
    ASSERT_NE(kept, nullptr);
  }
  kept.reset();
}

TEST(Repaint, PushesAWakeEventUntilShutDown) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  const Uint32 type = SDL_RegisterEvents(1);
  SdlRepaintSink sink(type);
  auto count_events = [type] {
    int n = 0;
    SDL_Event e;
    SDL_PumpEvents();
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, type, type) > 0) {
      ++n;
    }
    return n;
  };
  sink.request_repaint();
  sink.request_repaint();
  EXPECT_EQ(count_events(), 2);
  sink.shut_down();
  sink.request_repaint();
  EXPECT_EQ(count_events(), 0);
  SDL_Quit();

  FakeRepaintSink fake;
  fake.request_repaint();
  EXPECT_EQ(fake.count(), 1);
}

}  // namespace
}  // namespace vorlane::ui::platform
