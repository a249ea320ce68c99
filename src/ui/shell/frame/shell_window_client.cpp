/*
 * Connects the App to the platform window. `start` builds the App from a StartupEnv whose hooks
 * each shell part installs. `frame` runs the smoke script around one App update and turns the
 * update into a FrameResult. `stop` ends the font bake before dropping the App. The end queries
 * answer as for a finished App while `app_` is null; `frame` and `before_frame` need `start` to
 * have run first.
 */
#include "ui/shell/frame/shell_window_client.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include <imgui.h>

#include "engine/device_layer_sdl.hpp"
#include "ui/shell/app/theme_fonts.hpp"
#include "ui/shell/frame/app_update.hpp"
#include "ui/shell/frame/bars_hook.hpp"
#include "ui/shell/frame/fx_panel_hook.hpp"
#include "ui/shell/frame/startup.hpp"
#include "ui/shell/frame/timeline_panel_hook.hpp"
#include "ui/shell/frame/ui_texts.hpp"
#include "ui/shell/jobs/jobs.hpp"
#include "ui/shell/jobs/update_threads.hpp"
#include "ui/shell/modals/modal_layer.hpp"
#include "ui/shell/modals/tool_window_hook.hpp"
#include "ui/shell/operations/app_keyboard.hpp"
#include "ui/shell/operations/menu_commands.hpp"
#include "ui/toolkit/animation.hpp"
#include "ui/toolkit/cursor.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/redraw.hpp"

namespace vorlane::ui::shell {

ShellWindowClient::ShellWindowClient(std::vector<std::string> args, Instant start_instant,
                                     SmokeScript smoke)
    : args_(std::move(args)), start_instant_(start_instant), smoke_(std::move(smoke)) {}

// `cursors_` stays null and `args_` empty here, so only the end queries and `stop` suit a client
// built this way.
ShellWindowClient::ShellWindowClient(std::unique_ptr<App> app)
    : start_instant_(), app_(std::move(app)), smoke_(SmokeScript{}) {}

ShellWindowClient::~ShellWindowClient() = default;

bool ShellWindowClient::start(platform::PlatformServices& services) {
  cursors_ = &services.cursors;
  toolkit::attach_toolkit_context(toolkit_);
  toolkit_.ui_texts = all_ui_texts();
  toolkit_.bake_in_background = true;
  StartupEnv env;
  env.args = args_;
  env.start_instant = start_instant_;
  env.devices = std::make_shared<engine::SdlDeviceLayer>();
  // Every install adds its callbacks to `env.hooks` before `create_app` takes them.
  // `smoke_.install` follows the others because it wraps whatever `poll_app_messages` they set.
  install_keyboard_and_effects(env.hooks);
  install_timeline_panel(env.hooks);
  install_fx_panel(env.hooks);
  install_modal_layer(env.hooks);
  install_tool_windows(env.hooks);
  install_transport_and_toolbar(env.hooks, &services.window);
  install_jobs(env.hooks, services.repaint);
  install_update_threads(env.hooks);
  install_menus(env.hooks);
  smoke_.install(env.hooks);
  // The language crosses the hook as a byte and is cast back to the toolkit's enum.
  env.hooks.setup_fonts = [](std::uint8_t language) {
    setup_fonts(static_cast<toolkit::Language>(language));
  };
  app_ = create_app(std::move(env));
  // Connected only after `create_app`, as the App exists from here on; both ask the window for
  // repaints through `services.repaint`.
  app_->ui.spectrogram_cache.connect({&services.textures, services.repaint, {}});
  app_->overlay.measures.connect(services.repaint);
  // The smoke steps of the start act on the finished, connected App.
  smoke_.start(*app_);
  return true;
}

bool ShellWindowClient::before_frame() {
  return toolkit::apply_pending_fonts();
}

platform::FrameResult shell_frame(App& app, platform::FrameEvents events,
                                  platform::CursorSetter& cursors) {
  FrameContext frame;
  frame.input = toolkit::FrameInput::from_events(std::move(events));
  frame.text_focus = ImGui::GetIO().WantTextInput;
  // The delay is how long the App can wait for its next frame; it becomes seconds below, so 500 ms
  // gives 0.5.
  const std::chrono::milliseconds delay = app_update(app, frame);
  // The cursor a widget asked for, else the one ImGui's own widgets want
  // (the I-beam over a text field); the arrow when neither asks.
  cursors.set(toolkit::take_frame_cursor());
  platform::FrameResult r;
  r.repaint_after_s = std::chrono::duration<double>(delay).count();
  // A widget still easing (a switch's slide) needs the next frame soon even
  // when nothing else is moving.
  if (toolkit::take_animation_running()) {
    r.repaint_after_s = std::min(r.repaint_after_s, platform::kAnimatingRepaintSeconds);
  }
  // Spectrogram work still pending marks the frame as settling.
  r.settling = app.ui.spectrogram_cache.pending_count() > 0;
  r.fonts_changing = toolkit::fonts_pending();
  r.redraw = toolkit::take_redraw_request();
  // A bake's atlas goes in at the start of the first frame after it is done.
  if (toolkit::fonts_baking()) {
    r.repaint_after_s = std::min(r.repaint_after_s, platform::kAnimatingRepaintSeconds);
  }
  const ImVec4 bg = toolkit::to_imvec4(app.settings.palette.bg);
  r.clear_rgba[0] = bg.x;
  r.clear_rgba[1] = bg.y;
  r.clear_rgba[2] = bg.z;
  // Alpha is fixed at 1, so the clear is opaque whatever the palette holds.
  r.clear_rgba[3] = 1.0f;
  return r;
}

platform::FrameResult ShellWindowClient::frame(platform::FrameEvents events) {
  // Pre-incremented so the first frame is 1, as `SmokeRun::frame` counts. The script acts before
  // the update and inspects the result after it.
  smoke_.frame(*app_, ++frames_);
  platform::FrameResult r = shell_frame(*app_, std::move(events), *cursors_);
  smoke_.after_frame(*app_, r);
  // Language switches happen only on even frames once the fonts are in, so the frames must keep
  // coming rather than wait idle.
  if (smoke_.switching_languages()) {
    r.repaint_after_s = std::min(r.repaint_after_s, platform::kAnimatingRepaintSeconds);
  }
  return r;
}

bool ShellWindowClient::input_blocked() {
  return app_ != nullptr && file_dialog_open(*app_);
}

bool ShellWindowClient::ready_to_end() {
  return app_ == nullptr || app_ready_to_end(*app_);
}

bool ShellWindowClient::stop_would_wait() {
  return app_ != nullptr && app_end_would_wait(*app_);
}

void ShellWindowClient::stop() {
  // Before ImGui's context goes: no font bake outlives it.
  toolkit::stop_font_bake(toolkit_);
  // The App's update threads are asked to stop and joined as it goes.
  app_.reset();
}

}  // namespace vorlane::ui::shell
