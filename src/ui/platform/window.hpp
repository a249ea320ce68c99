#pragma once
// The one native window and its event loop. run_window opens an SDL2 window
// with an OpenGL 3 context, sets up ImGui's SDL2 and OpenGL3 back ends and
// then, until the window closes, waits for events or the next repaint
// deadline, gathers the frame's input and asks the client for a frame.
//
// Threads: everything here runs on the calling (main) thread, which becomes
// the UI thread. Other threads only ever touch the RepaintSink.

#include "ui/platform/cursors.hpp"
#include "ui/platform/frame_events.hpp"
#include "ui/platform/repaint.hpp"
#include "ui/platform/texture_store.hpp"
#include "ui/platform/window_control.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::ui::platform {

struct ScreenshotRequest {
  std::string path;       // PNG written after the frame `after_frames`
  int after_frames = 10;  // then the loop ends
};

/// A primary click the loop plays into ImGui's pointer state (test hook):
/// the pointer rests on (x, y) from the frame before `frame`, the button is
/// down in `frame` and up again in the frame after. Frames count from 1.
struct ScriptedClick {
  float x = 0.0f;  // logical pixels in the window
  float y = 0.0f;
  int frame = 2;
  int button = 0;  // 0 primary, 1 secondary
  /// No frame of its own: the click waits until a frame of the client
  /// reports it ready (FrameResult::click_ready), and the button goes down
  /// in the second frame after that one.
  bool waits_for_client = false;
};

/// The pointer state a scripted click asks for in frame `frame_number`
/// (position and whether the primary button is down); none outside it.
std::optional<std::pair<std::pair<float, float>, bool>> scripted_pointer(const ScriptedClick& click,
                                                                         int frame_number);

struct WindowOptions {
  std::string title = "Vorlane";
  std::string app_id = "Vorlane";
  int width = 1400;  // logical pixels
  int height = 860;
  int min_width = 960;
  int min_height = 580;
  bool accept_drops = true;
  /// Test hooks: a screenshot, and a resize asked for after the first frame.
  std::optional<ScreenshotRequest> screenshot;
  std::optional<std::pair<int, int>> resize_after_first_frame;
  std::optional<ScriptedClick> scripted_click;
};

/// Frame deadlines: soon while something moves, else a slow idle tick.
inline constexpr double kAnimatingRepaintSeconds = 0.008;
inline constexpr double kIdleRepaintSeconds = 1.5;

/// Frames drawn at the animating rate after start-up, after the window
/// changed (shown, exposed, resized) and after input. The bars take their
/// height from the frame before, so the layout needs a few frames to settle,
/// and the settled frame must reach the screen without waiting for input.
inline constexpr int kSettleFrames = 6;

/// When the loop draws its next frame.
class FramePacer {
 public:
  /// Something changed what the window shows: the next frames come soon.
  void unsettle() noexcept { settle_left_ = kSettleFrames; }
  /// After a frame: seconds until the next one, from the client's wish and
  /// whether input waits in the queue (then at once).
  double after_frame(double client_after_s, bool input_waiting) noexcept;

 private:
  int settle_left_ = kSettleFrames;  ///< start-up is a change
};

/// When the loop ends. A close of the window (once the client agrees) or a
/// quit begins the end; from then on frames go on, without input, until the
/// client is ready, so that work the end waits for shows its progress rather
/// than a frozen window. A close in a later frame than the one that began the
/// end insists: the client's readiness is no longer waited for. Neither ends
/// the loop while the client's stop would still wait for work on the UI
/// thread (an export still writing its file): the window would stay on
/// screen undrawn, as a program that does not respond. Closing the last
/// window also sends a quit in the same frame: one request.
class WindowEnd {
 public:
  /// A close of the window or a quit event in frame `frame_no`; `agree` is
  /// the client's answer, asked for the first only.
  template <class Agree>
  void close(int frame_no, Agree&& agree) {
    if (!ending_) {
      ending_ = agree();
      since_ = frame_no;
    } else if (frame_no > since_) {
      insisted_ = true;
    }
  }
  /// The client asked to quit (a menu command) in frame `frame_no`.
  void quit(int frame_no) noexcept {
    if (!ending_) {
      ending_ = true;
      since_ = frame_no;
    }
  }
  /// Input no longer reaches the client.
  bool ending() const noexcept { return ending_; }
  /// The loop ends now; `ready` (the client is ready) and `stop_waits` (its
  /// stop would wait for work still running) are asked only while ending.
  template <class Ready, class StopWaits>
  bool over(Ready&& ready, StopWaits&& stop_waits) const {
    return ending_ && (insisted_ || ready()) && !stop_waits();
  }

 private:
  bool ending_ = false;
  bool insisted_ = false;
  int since_ = 0;
};

struct FrameResult {
  double repaint_after_s = kIdleRepaintSeconds;
  float clear_rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  /// Background work whose result will change the picture is still running
  /// (a screenshot waits for it, up to kScreenshotSettleFrames more frames).
  bool settling = false;
  /// The frame asked for other fonts (a language switch) and drew its text
  /// with the old atlas, which lacks the new glyphs: it is not shown, and the
  /// next frame, which bakes the fonts first, follows at once.
  bool fonts_changing = false;
  /// Drawing the frame changed what an earlier part of it had drawn: it is
  /// not shown, and the next frame follows at once (once: the frame after a
  /// redrawn one is shown whatever it asks).
  bool redraw = false;
  /// Test hooks, for a scripted run: the window shows what a scripted click
  /// that waits for the client needs; the frame shows what the screenshot
  /// waits for (it is not taken before); the script gave up waiting, which
  /// ends the loop and makes run_window fail with this text.
  bool click_ready = false;
  bool screenshot_ready = true;
  std::string script_failure;
};

inline constexpr int kScreenshotSettleFrames = 600;

/// What the client may use while the window exists.
struct PlatformServices {
  TextureStore& textures;
  std::shared_ptr<RepaintSink> repaint;
  WindowControl& window;
  /// The pointer's cursor over the window: the client sets it every frame.
  CursorSetter& cursors;
};

class WindowClient {
 public:
  virtual ~WindowClient() = default;
  /// Once, after the window, GL and ImGui exist (ImGui context current);
  /// false ends the run with a failure.
  virtual bool start(PlatformServices& services) = 0;
  /// Between frames, before NewFrame; true when the font atlas was rebuilt.
  virtual bool before_frame() { return false; }
  /// One frame, between ImGui::NewFrame and ImGui::Render.
  virtual FrameResult frame(FrameEvents events) = 0;
  /// The user closed the window; false keeps it open.
  virtual bool close_requested() { return true; }
  /// The client takes no input now (a system dialog is open over it): the
  /// frames go on, with no key, button, pointer, wheel or dropped file, and
  /// what was held is let go. Asked before each frame.
  virtual bool input_blocked() { return false; }
  /// Asked after every frame once the window was closed or the quit was
  /// requested: false keeps the window drawing (key and button input no
  /// longer reaches the client) until it says true, so that work the end must
  /// wait for shows its progress rather than a frozen window.
  virtual bool ready_to_end() { return true; }
  /// Asked after every frame once the end began: true while `stop` would
  /// wait on this thread for work still running (a job writing a file). The
  /// window keeps drawing until it is false, even after a second close.
  virtual bool stop_would_wait() { return false; }
  /// Once, before textures, ImGui and GL go away.
  virtual void stop() {}
};

/// Whether the loop ends now, by `end`'s rule: the client is asked whether
/// it is ready and whether its stop would wait (only while ending).
bool loop_ends(const WindowEnd& end, WindowClient& client);

/// Runs the window until it closes. An error text when the window, the GL
/// context or the ImGui back ends could not be made, or when a frame reports
/// a scripted run's failure.
std::expected<void, std::string> run_window(const WindowOptions& options, WindowClient& client);

/// Milliseconds SDL_WaitEventTimeout should wait for a deadline `remaining_s`
/// ahead (at least 0, at most the idle tick).
int wait_timeout_ms(double remaining_s);

}  // namespace vorlane::ui::platform
