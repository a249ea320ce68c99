#include "ui/shell/frame/shell_window_client.hpp"
#include "ui/fx/effect_presets.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/toolkit/animation.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include "dsp/numeric.hpp"
#include "engine/device_layer_sdl.hpp"
#include "model/navigation.hpp"
#include "model/timeline.hpp"
#include "model/tracks.hpp"
#include "ui/shell/app/settings_files.hpp"
#include "ui/shell/app/theme_fonts.hpp"
#include "ui/shell/commands/menu_bar.hpp"
#include "ui/shell/commands/menu_ids.hpp"
#include "ui/shell/frame/app_update.hpp"
#include "ui/shell/frame/bars_hook.hpp"
#include "ui/shell/frame/fx_panel_hook.hpp"
#include "ui/shell/frame/startup.hpp"
#include "ui/shell/frame/timeline_panel_hook.hpp"
#include "ui/shell/frame/ui_texts.hpp"
#include "ui/shell/jobs/jobs.hpp"
#include "ui/shell/jobs/plugin_scan.hpp"
#include "ui/shell/jobs/update_threads.hpp"
#include "ui/shell/modals/modal_layer.hpp"
#include "ui/shell/modals/tool_window_hook.hpp"
#include "ui/shell/operations/app_keyboard.hpp"
#include "ui/shell/operations/menu_commands.hpp"
#include "ui/timeline/timeline_panel.hpp"
#include "ui/toolkit/fonts.hpp"

namespace vorlane::ui::shell {

namespace {

// Smoke-test hook: VORLANE_SMOKE_MARKERS="1,3.5" puts markers "M1", "M2" at
// those seconds, so the window's screenshot shows marker flags.
void add_smoke_markers(model::Timeline& project) {
  const char* list = std::getenv("VORLANE_SMOKE_MARKERS");
  for (const char* p = list; p != nullptr && *p != '\0';) {
    char* end = nullptr;
    const double seconds = std::strtod(p, &end);
    if (end == p) {
      break;
    }
    model::Marker m;
    // Appended rather than `"M" + to_string(...)`: g++ 12 at -O3 reports a
    // false -Wrestrict overlap on the concatenation.
    m.name = "M";
    m.name += std::to_string(project.markers.size() + 1);
    m.id = model::next_id();
    m.frame = dsp::saturate_round<std::uint64_t>(seconds * project.sample_rate);
    project.markers.push_back(std::move(m));
    p = *end == ',' ? end + 1 : end;
  }
  model::sort_markers_small(project.markers);
}

// Smoke-test hook: VORLANE_SMOKE_DEMO=1 gives a project without clips the
// demonstration clips the quick tour would bring, without the tour.
void load_smoke_demo(App& app) {
  const char* demo = std::getenv("VORLANE_SMOKE_DEMO");
  if (demo == nullptr || std::string_view(demo) != "1") {
    return;
  }
  const bool has_clip = std::ranges::any_of(app.doc.project.tracks,
                                            [](const model::Track& t) { return !t.clips.empty(); });
  if (!has_clip) {
    load_demo_clips(app);
    sync_engine_snapshot(app);
  }
}

// Smoke-test hook: VORLANE_SMOKE_SCALE="16384,4,0" adds 16,384 tracks of 4
// clips each (of the first clip's audio, when there is one), evenly over two
// hours, and no markers; "1,1000000,200000" one track of a million clips and
// 200,000 markers. True when it added anything: the view is then fitted to
// the project on the fourth frame (the layout has settled by then), so the
// screenshot shows all of it.
bool add_smoke_scale(App& app) {
  const char* scale = std::getenv("VORLANE_SMOKE_SCALE");
  unsigned long tracks = 0;
  unsigned long clips = 0;
  unsigned long markers = 0;
  if (scale == nullptr || std::sscanf(scale, "%lu,%lu,%lu", &tracks, &clips, &markers) != 3) {
    return false;
  }
  model::Timeline& project = app.doc.project;
  model::AssetHandle asset;
  for (const model::Track& t : project.tracks) {
    if (!t.clips.empty() && !asset) {
      asset = t.clips.front().asset;
    }
  }
  const std::uint64_t span = std::uint64_t{7200} * project.sample_rate;
  const std::uint64_t step = clips > 0 ? std::max<std::uint64_t>(span / clips, 1) : span;
  for (unsigned long t = 0; t < tracks; ++t) {
    model::Track track =
        model::make_new_track(fmt::format("Track {}", t + 1), project.tracks.size());
    track.clips.reserve(clips);
    for (unsigned long c = 0; c < clips; ++c) {
      model::Clip clip;
      clip.id = model::next_id();
      clip.name = "Clip";
      clip.asset = asset;
      clip.timeline_start = c * step;
      clip.length = std::max<std::uint64_t>(step * 7 / 8, 1);
      clip.fade_in_frames = clip.length / 4;
      clip.fade_out_frames = clip.length / 4;
      track.clips.push_back(std::move(clip));
    }
    project.tracks.push_back(std::move(track));
  }
  for (unsigned long m = 0; m < markers; ++m) {
    model::Marker marker;
    marker.id = model::next_id();
    marker.name = fmt::format("M{}", m + 1);
    marker.frame = m * (span / std::max(markers, 1UL));
    project.markers.push_back(std::move(marker));
  }
  model::sort_markers_small(project.markers);
  project.mark_edited();
  sync_engine_snapshot(app);
  return tracks > 0 || markers > 0;
}

// Plays the whole project in a loop, so screenshots some frames apart show
// the meters and the analyser moving.
void play_in_a_loop(App& app) {
  model::Timeline& p = app.doc.project;
  if (const std::uint64_t end = model::project_end_frame(p.tracks); end > 0) {
    p.loop_range = model::LoopRange{0, end};
    p.loop_enabled = true;
  }
  p.mark_edited();
  sync_engine_snapshot(app);
  app.audio.engine.play();
}

// Smoke-test hook: VORLANE_SMOKE_FX=1 applies "Vocal Chain" to the first
// track, so the screenshot shows the rack's knobs, graph and meter;
// VORLANE_SMOKE_FX=play also plays the project, so the graph shows the
// spectrum under the curve and the meter its gain reduction.
void open_smoke_fx_cards(App& app) {
  const char* fx = std::getenv("VORLANE_SMOKE_FX");
  const std::string_view mode = fx != nullptr ? fx : "";
  if ((mode != "1" && mode != "play") || app.doc.project.tracks.empty()) {
    return;
  }
  fx::apply_vocal_chain(app.doc.project.tracks.front().fx);
  app.doc.project.mark_edited();
  for (const fx::FxSection s :
       {fx::FxSection::Eq, fx::FxSection::Compressor, fx::FxSection::GateDeEsser}) {
    fx::section_flag(app.ui.fx_panel_sections, s) = true;
  }
  sync_engine_snapshot(app);
  if (mode == "play") {
    play_in_a_loop(app);
  }
}

// Smoke-test hook: VORLANE_SMOKE_PLUGINS=1 gives the App an invented plug-in
// catalogue (no plug-in format is hosted here, so a scan finds none) and
// opens the plug-in browser on the master bus over it.
void open_smoke_plugin_browser(App& app) {
  const char* plugins = std::getenv("VORLANE_SMOKE_PLUGINS");
  if (plugins == nullptr || std::string_view(plugins) != "1") {
    return;
  }
  constexpr auto code = [](std::string_view c) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[3]));
  };
  app.audio.plugin_list = std::vector<plugins::AuComponent>{
      {"Clear Voice EQ", "Northfield Audio", code("aufx"), code("NvEQ"), code("NfAu")},
      {"Tape Compressor", "Kestrel Labs", code("aufx"), code("KtCo"), code("KsLb")},
      {"AUDynamicsProcessor", "Apple", code("aufx"), code("dcmp"), code("appl")},
      {"AUMatrixReverb", "Apple", code("aufx"), code("mrev"), code("appl")},
  };
  open_au_browser(app, false, 0);
}

// Smoke-test hook: VORLANE_SMOKE_MASTER=1 shows the Master Bus tab with
// every card open, every master effect and the mono check on, and plays the
// project in a loop, so screenshots some frames apart show the meters moving.
void open_smoke_master_tab(App& app) {
  const char* master = std::getenv("VORLANE_SMOKE_MASTER");
  if (master == nullptr || std::string_view(master) != "1") {
    return;
  }
  app.ui.fx_panel_open = true;
  app.ui.fx_panel_master_tab = true;
  for (const fx::FxSection s :
       {fx::FxSection::Limiter, fx::FxSection::MasterEq, fx::FxSection::MasterComp}) {
    fx::section_flag(app.ui.fx_panel_sections, s) = true;
  }
  dsp::MasterBusConfig& m = app.doc.project.master_fx;
  m.eq.enabled = true;
  m.compressor.enabled = true;
  m.limiter.enabled = true;
  m.mono_monitor = true;
  app.doc.project.mark_edited();
  sync_engine_snapshot(app);
  play_in_a_loop(app);
}

// Smoke-test hook: VORLANE_SMOKE_LANGUAGES="ja,zh,ko" switches the UI to
// each language in turn, as the language menu does, one every other frame.
std::vector<toolkit::Language> smoke_languages() {
  std::vector<toolkit::Language> out;
  const char* list = std::getenv("VORLANE_SMOKE_LANGUAGES");
  std::string_view rest = list != nullptr ? list : "";
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const toolkit::Language lang = parse_language_code(rest.substr(0, comma));
    if (lang != toolkit::Language::Unset) {
      out.push_back(lang);
    }
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  return out;
}

// Smoke-test hook: VORLANE_SMOKE_SELECTION="2,6" selects 2 s to 6 s on every
// track.
void add_smoke_selection(model::Timeline& project) {
  const char* range = std::getenv("VORLANE_SMOKE_SELECTION");
  double from = 0.0;
  double to = 0.0;
  if (range == nullptr || std::sscanf(range, "%lf,%lf", &from, &to) != 2 || !(to > from)) {
    return;
  }
  project.selection =
      model::Selection{model::SelectionKind::AllTracks, 0,
                       dsp::saturate_round<std::uint64_t>(from * project.sample_rate),
                       dsp::saturate_round<std::uint64_t>(to * project.sample_rate)};
}

// Smoke-test hook: VORLANE_SMOKE_MENU_ID="302" queues menu id 302 on the
// second frame, as a click on its item would; "103@2,303@90" queues 103 on
// the second frame and 303 on the ninetieth.
std::vector<std::pair<std::int32_t, int>> smoke_menu_ids() {
  std::vector<std::pair<std::int32_t, int>> ids;
  const char* list = std::getenv("VORLANE_SMOKE_MENU_ID");
  for (const char* p = list; p != nullptr && *p != '\0';) {
    char* end = nullptr;
    const long id = std::strtol(p, &end, 10);
    if (end == p) {
      break;
    }
    long frame = 2;
    if (*end == '@') {
      p = end + 1;
      frame = std::strtol(p, &end, 10);
    }
    ids.emplace_back(static_cast<std::int32_t>(id), static_cast<int>(std::max(2L, frame)));
    p = *end == ',' ? end + 1 : end;
  }
  return ids;
}

}  // namespace

ShellWindowClient::ShellWindowClient(std::vector<std::string> args, Instant start_instant)
    : args_(std::move(args)), start_instant_(start_instant) {}

ShellWindowClient::~ShellWindowClient() = default;

bool ShellWindowClient::start(platform::PlatformServices& services) {
  toolkit::attach_toolkit_context(toolkit_);
  toolkit_.ui_texts = all_ui_texts();
  toolkit_.bake_in_background = true;
  StartupEnv env;
  env.args = args_;
  env.start_instant = start_instant_;
  env.devices = std::make_shared<engine::SdlDeviceLayer>();
  install_keyboard_and_effects(env.hooks);
  install_timeline_panel(env.hooks);
  install_fx_panel(env.hooks);
  install_modal_layer(env.hooks);
  install_tool_windows(env.hooks);
  install_transport_and_toolbar(env.hooks, &services.window);
  install_jobs(env.hooks, services.repaint);
  install_update_threads(env.hooks);
  install_menus(env.hooks);
  env.hooks.setup_fonts = [](std::uint8_t language) {
    setup_fonts(static_cast<toolkit::Language>(language));
  };
  app_ = create_app(std::move(env));
  app_->ui.spectrogram_cache.connect({&services.textures, services.repaint, {}});
  app_->overlay.measures.connect(services.repaint);
  load_smoke_demo(*app_);
  open_smoke_fx_cards(*app_);
  open_smoke_master_tab(*app_);
  add_smoke_markers(app_->doc.project);
  smoke_fit_ = add_smoke_scale(*app_);
  smoke_languages_ = smoke_languages();
  add_smoke_selection(app_->doc.project);
  open_smoke_plugin_browser(*app_);
  smoke_menu_ids_ = smoke_menu_ids();
  if (const char* menu = std::getenv("VORLANE_SMOKE_OPEN_MENU"); menu != nullptr && *menu != '\0') {
    smoke_open_menu_ = static_cast<std::size_t>(std::max(0, std::atoi(menu)));
  }
  return true;
}

bool ShellWindowClient::before_frame() {
  return toolkit::apply_pending_fonts();
}

platform::FrameResult ShellWindowClient::frame(platform::FrameEvents events) {
  FrameContext frame;
  frame.input = toolkit::FrameInput::from_events(std::move(events));
  frame.text_focus = ImGui::GetIO().WantTextInput;
  // The menu is published at the end of the first frame.
  if (++frames_ == 2 && smoke_open_menu_) {
    open_app_menu(*smoke_open_menu_);
  }
  if (frames_ == 4 && smoke_fit_) {
    timeline::zoom_to_fit(app_->ui.view, app_->doc.project);
  }
  // The next switch once the fonts of the last one are in (they bake in
  // the background), so each language's atlas is built in turn.
  if (!smoke_languages_.empty() && frames_ % 2 == 0 && !toolkit::fonts_pending()) {
    set_language(*app_, smoke_languages_.front());
    smoke_languages_.erase(smoke_languages_.begin());
  }
  for (const auto& [id, at] : smoke_menu_ids_) {
    if (at == frames_) {
      queue_menu_id(id);
    }
  }
  const std::chrono::milliseconds delay = app_update(*app_, frame);
  platform::FrameResult r;
  r.repaint_after_s = std::chrono::duration<double>(delay).count();
  if (!smoke_languages_.empty()) {
    r.repaint_after_s = std::min(r.repaint_after_s, platform::kAnimatingRepaintSeconds);
  }
  // A widget still easing (a switch's slide) needs the next frame soon even
  // when nothing else is moving.
  if (toolkit::take_animation_running()) {
    r.repaint_after_s = std::min(r.repaint_after_s, platform::kAnimatingRepaintSeconds);
  }
  r.settling = app_->ui.spectrogram_cache.pending_count() > 0;
  r.fonts_changing = toolkit::fonts_pending();
  // A bake's atlas goes in at the start of the first frame after it is done.
  if (toolkit::fonts_baking()) {
    r.repaint_after_s = std::min(r.repaint_after_s, platform::kAnimatingRepaintSeconds);
  }
  const ImVec4 bg = toolkit::to_imvec4(app_->settings.palette.bg);
  r.clear_rgba[0] = bg.x;
  r.clear_rgba[1] = bg.y;
  r.clear_rgba[2] = bg.z;
  r.clear_rgba[3] = 1.0f;
  return r;
}

bool ShellWindowClient::input_blocked() {
  return app_ != nullptr && file_dialog_open(*app_);
}

bool ShellWindowClient::ready_to_end() {
  return app_ == nullptr || app_ready_to_end(*app_);
}

void ShellWindowClient::stop() {
  // Before ImGui's context goes: no font bake outlives it.
  toolkit::stop_font_bake(toolkit_);
  // The App's update threads are asked to stop and joined as it goes.
  app_.reset();
}

}  // namespace vorlane::ui::shell
