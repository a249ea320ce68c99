#include "ui/platform/window.hpp"

#include "ui/platform/app_icon.hpp"
#include "ui/platform/character_types.hpp"
#include "ui/platform/font_texture.hpp"
#include "ui/platform/input_queue.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <spdlog/spdlog.h>

namespace vorlane::ui::platform {

std::optional<std::pair<std::pair<float, float>, bool>> scripted_pointer(const ScriptedClick& click,
                                                                         int frame_number) {
  if (frame_number < click.frame - 1 || frame_number > click.frame + 1) {
    return std::nullopt;
  }
  return std::pair{std::pair{click.x, click.y}, frame_number == click.frame};
}

double FramePacer::after_frame(double client_after_s, bool input_waiting) noexcept {
  if (input_waiting) {
    return 0.0;
  }
  double after = client_after_s > 0.0 ? client_after_s : 0.0;
  if (settle_left_ > 0) {
    --settle_left_;
    after = std::min(after, kAnimatingRepaintSeconds);
  }
  return after;
}

int wait_timeout_ms(double remaining_s) {
  if (!(remaining_s > 0.0)) {
    return 0;
  }
  const double ms = std::ceil(std::min(remaining_s, kIdleRepaintSeconds) * 1000.0);
  return static_cast<int>(ms);
}

bool loop_ends(const WindowEnd& end, WindowClient& client) {
  return end.over([&] { return client.ready_to_end(); }, [&] { return client.stop_would_wait(); });
}

namespace {

using Clock = std::chrono::steady_clock;

// The input method draws its candidate window near the text cursor.
void set_ime_position(int x, int y) {
  SDL_Rect r{x, y, 1, 1};
  SDL_SetTextInputRect(&r);
}

bool save_screenshot(SDL_Window* window, const std::string& path) {
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  if (w <= 0 || h <= 0) {
    return false;
  }
  RgbaImage img;
  img.width = w;
  img.height = h;
  img.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
  // GL rows run bottom to top.
  const std::size_t stride = static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < h / 2; ++y) {
    std::swap_ranges(img.pixels.begin() + y * stride, img.pixels.begin() + (y + 1) * stride,
                     img.pixels.begin() + (h - 1 - y) * stride);
  }
  return write_png(path, img);
}

// Owns what SDL, GL and ImGui hand out, freed in reverse order.
struct Session {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  ImGuiContext* imgui = nullptr;
  bool sdl_backend = false;
  bool gl_backend = false;
  bool sdl_up = false;

  ~Session() {
    if (gl_backend) {
      ImGui_ImplOpenGL3_Shutdown();
    }
    if (sdl_backend) {
      ImGui_ImplSDL2_Shutdown();
    }
    if (imgui != nullptr) {
      ImGui::DestroyContext(imgui);
    }
    if (gl != nullptr) {
      SDL_GL_DeleteContext(gl);
    }
    if (window != nullptr) {
      SDL_DestroyWindow(window);
    }
    if (sdl_up) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
  }
};

std::string sdl_error(const char* what) {
  return std::string(what) + ": " + SDL_GetError();
}

// ---- opening: video system, GL window, ImGui ----------------------------------------

// The video and event systems, with the window's application id; the id of
// the event that wakes the loop for a repaint.
std::expected<Uint32, std::string> start_video(const WindowOptions& options, Session& s) {
  SDL_SetHint(SDL_HINT_APP_NAME, options.app_id.c_str());
  // The window's application id (X11 class, Wayland app id). SDL reads these
  // from the environment when the video system starts (not as hints); left
  // unset, the class is the executable's file name.
  ::setenv("SDL_VIDEO_X11_WMCLASS", options.app_id.c_str(), 1);
  ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.app_id.c_str(), 1);
  {
    // The X input method opens now, in the locale the environment names:
    // UTF-8 character types for it, so that dead keys compose every
    // language's letters; the user's locale is back for the rest.
    const ScopedUtf8Environment utf8_ctype;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      return std::unexpected(sdl_error("could not start the video system"));
    }
  }
  s.sdl_up = true;
  const Uint32 repaint_event = SDL_RegisterEvents(1);
  if (repaint_event == static_cast<Uint32>(-1)) {
    return std::unexpected(sdl_error("could not register the repaint event"));
  }
  return repaint_event;
}

// The window with its icon and an OpenGL 3.2 core context, current, with
// vsync.
std::expected<void, std::string> open_gl_window(const WindowOptions& options, Session& s) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  s.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                              SDL_WINDOWPOS_UNDEFINED, options.width, options.height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (s.window == nullptr) {
    return std::unexpected(sdl_error("could not open the window"));
  }
  SDL_SetWindowMinimumSize(s.window, options.min_width, options.min_height);
  if (auto icon = app_icon()) {
    SDL_Surface* surf =
        SDL_CreateRGBSurfaceWithFormatFrom(icon->pixels.data(), icon->width, icon->height, 32,
                                           icon->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surf != nullptr) {
      SDL_SetWindowIcon(s.window, surf);
      SDL_FreeSurface(surf);
    }
  }
  SDL_EventState(SDL_DROPFILE, options.accept_drops ? SDL_ENABLE : SDL_DISABLE);

  s.gl = SDL_GL_CreateContext(s.window);
  if (s.gl == nullptr) {
    return std::unexpected(sdl_error("could not create the OpenGL 3 context"));
  }
  SDL_GL_MakeCurrent(s.window, s.gl);
  SDL_GL_SetSwapInterval(1);
  return {};
}

// The ImGui context and its SDL2 and OpenGL 3 back ends.
std::expected<void, std::string> start_imgui(Session& s) {
  IMGUI_CHECKVERSION();
  s.imgui = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Nothing is persisted through ImGui's own files.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // Our own cursors; no keyboard navigation (Alt would open the menu layer).
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
  io.ImeSetInputScreenPosFn = set_ime_position;
  if (!ImGui_ImplSDL2_InitForOpenGL(s.window, s.gl)) {
    return std::unexpected(std::string("could not start the ImGui SDL2 back end"));
  }
  s.sdl_backend = true;
  if (!ImGui_ImplOpenGL3_Init("#version 150")) {
    return std::unexpected(std::string("could not start the ImGui OpenGL 3 back end"));
  }
  s.gl_backend = true;
  // The back end's device objects now, with its RGBA font texture dropped at
  // once: the font texture is ours (one channel), and the back end must not
  // rebuild the atlas from pixels we have freed.
  ImGui_ImplOpenGL3_CreateDeviceObjects();
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  return {};
}

// ---- the event loop's steps --------------------------------------------------------

// What the loop carries from one frame to the next.
struct LoopState {
  bool running = true;
  WindowEnd end;
  int frame_no = 0;
  Clock::time_point deadline = Clock::now();
  FrameEvents events;
  InputQueue input_queue;
  FramePacer pacer;
  bool redrawn = false;                // the last frame drawn was not shown, to be drawn again
  std::optional<ScriptedClick> click;  // the options', its frame set once the client is ready
  std::string script_failure;          // a scripted run gave up: the loop ends with it
};

// A close of the window or a quit event: the client is asked to agree.
void close_window(LoopState& loop, WindowClient& client) {
  loop.end.close(loop.frame_no, [&] { return client.close_requested(); });
}

// Whether the loop ends now (the client is asked only while ending).
bool loop_over(const LoopState& loop, WindowClient& client) {
  return loop_ends(loop.end, client);
}

// Why the wait for events ended.
struct Wakeup {
  bool input = false;    // input arrived (or window events)
  bool repaint = false;  // the repaint event arrived
};

// Waits for the first event or the deadline, then takes what is queued:
// keys, text and buttons into the paced input queue, the rest into the
// frame's events.
Wakeup take_events(LoopState& loop, WindowClient& client, SDL_Window* window,
                   Uint32 repaint_event) {
  Wakeup w;
  SDL_Event e;
  const double remaining = std::chrono::duration<double>(loop.deadline - Clock::now()).count();
  bool have = SDL_WaitEventTimeout(&e, wait_timeout_ms(remaining)) != 0;
  while (have) {
    if (e.type == repaint_event) {
      w.repaint = true;
    } else if (loop.input_queue.take(e)) {
      w.input = !loop.end.ending();  // keys, text and buttons reach ImGui paced, below
    } else {
      ImGui_ImplSDL2_ProcessEvent(&e);
      switch (e.type) {
        case SDL_QUIT:
          close_window(loop, client);
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE &&
              e.window.windowID == SDL_GetWindowID(window)) {
            close_window(loop, client);
          }
          break;
        case SDL_DROPFILE:
          if (e.drop.file != nullptr) {
            loop.events.dropped_files.emplace_back(e.drop.file);
            SDL_free(e.drop.file);
          }
          break;
        case SDL_MOUSEWHEEL: {
          const float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
          loop.events.wheel_x += sign * e.wheel.preciseX;
          loop.events.wheel_y += sign * e.wheel.preciseY;
          break;
        }
        default:
          break;
      }
      w.input = true;
    }
    have = SDL_PollEvent(&e) != 0;
  }
  return w;
}

// One ImGui frame of the client, fed the frame's input (none while ending)
// and the scripted click; rendered to draw data, not yet to the screen.
FrameResult build_frame(LoopState& loop, WindowClient& client, FontTexture& font_texture) {
  if (client.before_frame() || ImGui::GetIO().Fonts->TexID == nullptr) {
    font_texture.upload(*ImGui::GetIO().Fonts);
  }
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  if (loop.end.ending()) {
    loop.events = FrameEvents{};  // nothing reaches a window that is ending
  } else if (client.input_blocked()) {
    loop.events = FrameEvents{};
    loop.input_queue.release_all(ImGui::GetIO());
  } else {
    loop.input_queue.feed(ImGui::GetIO(), loop.events);
  }
  const int building = loop.frame_no + 1;
  if (loop.click && !loop.click->waits_for_client) {
    if (const auto p = scripted_pointer(*loop.click, building)) {
      ImGuiIO& io = ImGui::GetIO();
      io.MousePos = ImVec2(p->first.first, p->first.second);
      io.MouseDown[loop.click->button] = p->second;
    }
  }
  ImGui::NewFrame();
  FrameResult r = client.frame(std::move(loop.events));
  loop.events = FrameEvents{};
  ImGui::Render();
  // Whether or not this frame is shown: the pointer rests on the spot in the
  // next frame and the button goes down in the one after.
  if (loop.click && loop.click->waits_for_client && r.click_ready) {
    loop.click->waits_for_client = false;
    loop.click->frame = building + 2;
  }
  if (!r.script_failure.empty()) {
    loop.script_failure = r.script_failure;
    loop.running = false;
  }
  return r;
}

// The frame to the screen: cleared, drawn, the screenshot taken when it is
// due (which ends the loop), swapped; then the textures let go of.
void present_frame(LoopState& loop, const WindowOptions& options, SDL_Window* window,
                   const FrameResult& r, GlTextureStore& textures) {
  int dw = 0;
  int dh = 0;
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  glViewport(0, 0, dw, dh);
  glClearColor(r.clear_rgba[0], r.clear_rgba[1], r.clear_rgba[2], r.clear_rgba[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  ++loop.frame_no;
  if (options.screenshot && loop.frame_no >= options.screenshot->after_frames &&
      r.screenshot_ready &&
      (!r.settling ||
       loop.frame_no >= options.screenshot->after_frames + kScreenshotSettleFrames)) {
    if (!save_screenshot(window, options.screenshot->path)) {
      spdlog::error("could not write the screenshot {}", options.screenshot->path);
    }
    loop.running = false;
  }
  SDL_GL_SwapWindow(window);
  textures.collect();
  if (loop.frame_no == 1 && options.resize_after_first_frame) {
    SDL_SetWindowSize(window, options.resize_after_first_frame->first,
                      options.resize_after_first_frame->second);
  }
}

// After a frame: the end begun by the client's quit, or finished once the
// client is ready; otherwise the next frame's deadline: the client's, or
// soon while the layout and ImGui's one-frame-late hover and release states
// settle, or at once while input waits in the queue.
void after_frame(LoopState& loop, WindowClient& client, SdlWindowControl& control,
                 const WindowOptions& options, const FrameResult& r) {
  if (control.quit_requested()) {
    loop.end.quit(loop.frame_no);
  }
  if (loop_over(loop, client)) {
    loop.running = false;
  }
  double after =
      loop.pacer.after_frame(r.repaint_after_s, !loop.end.ending() && loop.input_queue.pending());
  if (options.screenshot) {
    after = std::min(after, kAnimatingRepaintSeconds);
  }
  loop.deadline = Clock::now() +
                  std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(after));
}

}  // namespace

std::expected<void, std::string> run_window(const WindowOptions& options, WindowClient& client) {
  Session s;
  const auto repaint_event = start_video(options, s);
  if (!repaint_event) {
    return std::unexpected(repaint_event.error());
  }
  if (auto opened = open_gl_window(options, s); !opened) {
    return opened;
  }
  if (auto started = start_imgui(s); !started) {
    return started;
  }
  FontTexture font_texture;

  GlTextureStore textures;
  auto repaint = std::make_shared<SdlRepaintSink>(*repaint_event);
  SdlWindowControl control(s.window);
  SdlCursors cursors;
  PlatformServices services{textures, repaint, control, cursors};

  if (!client.start(services)) {
    repaint->shut_down();
    textures.close();
    return std::unexpected(std::string("the application could not start"));
  }

  LoopState loop;
  loop.click = options.scripted_click;
  while (loop.running) {
    const Wakeup w = take_events(loop, client, s.window, *repaint_event);
    if (!loop.running || loop_over(loop, client)) {
      break;
    }
    if (w.input) {
      loop.pacer.unsettle();
    }
    if (!w.input && !w.repaint && Clock::now() < loop.deadline) {
      continue;  // the wait ended early with nothing to draw for
    }
    const FrameResult r = build_frame(loop, client, font_texture);
    if (!loop.running) {
      break;
    }
    if (r.fonts_changing) {
      // Not shown (its text lacks the coming glyphs): the picture on screen
      // stays until the new fonts are in; they may still be baking.
      loop.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(kAnimatingRepaintSeconds));
      continue;
    }
    if (r.redraw && !loop.redrawn) {
      // Not shown (drawn from two states): drawn again at once.
      loop.redrawn = true;
      loop.deadline = Clock::now();
      continue;
    }
    loop.redrawn = false;
    present_frame(loop, options, s.window, r, textures);
    after_frame(loop, client, control, options, r);
  }

  repaint->shut_down();
  client.stop();
  textures.close();
  if (!loop.script_failure.empty()) {
    return std::unexpected(std::move(loop.script_failure));
  }
  return {};
}

}  // namespace vorlane::ui::platform
