// The window smoke test's hooks. Sections:
//   reading the variables        names, lists, the click
//   the scripted jobs            import, save, open, export through the real dialogs
//   the steps of the start       demo, markers, scale, effects, plug-ins, master bus
//   the states a step waits for  the facts of a frame, and what a failed wait says
//   public functions, SmokeRun   the reading, the states, the run frame by frame
#include "ui/shell/frame/smoke_script.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "dsp/numeric.hpp"
#include "model/navigation.hpp"
#include "model/timeline.hpp"
#include "model/tracks.hpp"
#include "ui/fx/effect_presets.hpp"
#include "ui/shell/app/settings_files.hpp"
#include "ui/shell/commands/menu_bar.hpp"
#include "ui/shell/commands/menu_ids.hpp"
#include "ui/shell/jobs/jobs.hpp"
#include "ui/shell/modals/tool_window_hook.hpp"
#include "ui/shell/operations/app_keyboard.hpp"
#include "ui/shell/operations/menu_commands.hpp"
#include "ui/timeline/timeline_panel.hpp"
#include "ui/toolkit/fonts.hpp"

namespace vorlane::ui::shell {

/// The window smoke test's scripted run: the frames import a file, save the
/// project under a new name, open it again and export its mixdown, each step
/// through the real dialogs (a stand-in zenity answers) and the real pool
/// once the step before has reported. Every toast is printed to standard
/// error; frames follow one another without the idle wait so the run ends
/// quickly.
struct ScriptedJobs {
  int step = 0;
  std::string last_status;
};

namespace {

/// The scripted jobs' step once they ran to the end (or failed).
constexpr int kJobsDone = 5;

/// The states' names, in the order of SmokeState; "playing" takes ":s".
constexpr std::array<std::string_view, 8> kSmokeStateNames{
    "update-checking", "update-available", "update-downloading", "update-saved",
    "update-required", "update-error",     "jobs-done",          "playing",
};
static_assert(kSmokeStateNames.size() == static_cast<std::size_t>(SmokeState::Playing) + 1);

// ---- reading the variables --------------------------------------------------------

std::string_view value_of(const EnvLookup& env, const char* name) {
  const char* v = env(name);
  return v != nullptr ? std::string_view(v) : std::string_view{};
}

/// Comma-separated numbers; stops at the first that does not parse.
std::vector<double> seconds_list(const char* list) {
  std::vector<double> out;
  for (const char* p = list; p != nullptr && *p != '\0';) {
    char* end = nullptr;
    const double seconds = std::strtod(p, &end);
    if (end == p) {
      break;
    }
    out.push_back(seconds);
    p = *end == ',' ? end + 1 : end;
  }
  return out;
}

std::vector<toolkit::Language> language_list(std::string_view rest) {
  std::vector<toolkit::Language> out;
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

/// "302" queues id 302 on the second frame; "103@2,303@90" 103 on the
/// second and 303 on the ninetieth.
std::vector<std::pair<std::int32_t, int>> menu_id_list(const char* list) {
  std::vector<std::pair<std::int32_t, int>> ids;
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

/// "x,y@f", "x,y@state", each with " r" for the secondary button; the state
/// (or none) goes to `when`.
std::optional<platform::ScriptedClick> click_of(std::string_view text,
                                                std::optional<SmokeWaitFor>& when,
                                                std::string& rejected) {
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  platform::ScriptedClick c;
  const std::string spot(text.substr(0, at));
  if (std::sscanf(spot.c_str(), "%f,%f", &c.x, &c.y) != 2) {
    return std::nullopt;
  }
  std::string_view step = text.substr(at + 1);
  if (step.ends_with(" r")) {
    c.button = 1;
    step.remove_suffix(2);
  }
  if (!step.empty() && step.front() >= '0' && step.front() <= '9') {
    c.frame = std::atoi(std::string(step).c_str());
    return c.frame >= 2 ? std::optional(c) : std::nullopt;
  }
  when = parse_smoke_state(step);
  if (!when) {
    rejected = fmt::format("VORLANE_SMOKE_CLICK waits for \"{}\", which is no state", step);
    return std::nullopt;
  }
  c.waits_for_client = true;
  return c;
}

// ---- the scripted jobs --------------------------------------------------------------

void scripted_jobs_frame(App& app, ScriptedJobs& run) {
  if (app.jobs.status_text != run.last_status) {
    run.last_status = app.jobs.status_text;
    std::fprintf(stderr, "jobs: %s\n", run.last_status.c_str());
  }
  if (JobServices* s = job_services(app); s != nullptr && s->repaint) {
    s->repaint->request_repaint();
  }
  if (run.step >= kJobsDone || app.jobs.jobs_in_flight != 0 || file_dialog_open(app)) {
    return;
  }
  if (run.step > 0 && app.jobs.status_kind != kStatusInfo) {
    std::fprintf(stderr, "jobs: failed at step %d\n", run.step);
    run.step = kJobsDone;
    return;
  }
  switch (run.step++) {
    case 0:
      show_import_dialog(app);
      break;
    case 1:
      spawn_project_save(app, true);
      break;
    case 2:
      show_open_project_dialog(app);
      break;
    case 3:
      spawn_export_mixdown(app, media::ExportFlac{}, false);
      break;
    default:
      std::fprintf(stderr, "jobs: done\n");
      break;
  }
}

// ---- the steps of the start --------------------------------------------------------

void add_markers(model::Timeline& project, const std::vector<double>& seconds_list) {
  for (const double seconds : seconds_list) {
    model::Marker m;
    // Appended rather than `"M" + to_string(...)`: g++ 12 at -O3 reports a
    // false -Wrestrict overlap on the concatenation.
    m.name = "M";
    m.name += std::to_string(project.markers.size() + 1);
    m.id = model::next_id();
    m.frame = dsp::saturate_round<std::uint64_t>(seconds * project.sample_rate);
    project.markers.push_back(std::move(m));
  }
  model::sort_markers_small(project.markers);
}

// A project without clips gets the demonstration clips the quick tour would
// bring, without the tour.
void load_demo(App& app) {
  const bool has_clip = std::ranges::any_of(app.doc.project.tracks,
                                            [](const model::Track& t) { return !t.clips.empty(); });
  if (!has_clip) {
    load_demo_clips(app);
    sync_engine_snapshot(app);
  }
}

// Tracks of clips (of the first clip's audio, when there is one), evenly
// over two hours, and markers: "16384,4,0" or "1,1000000,200000". True when
// it added anything: the view is then fitted to the project on the fourth
// frame (the layout has settled by then), so the screenshot shows all of it.
bool add_scale(App& app, const SmokeScale& scale) {
  model::Timeline& project = app.doc.project;
  model::AssetHandle asset;
  for (const model::Track& t : project.tracks) {
    if (!t.clips.empty() && !asset) {
      asset = t.clips.front().asset;
    }
  }
  const std::uint64_t span = std::uint64_t{7200} * project.sample_rate;
  const std::uint64_t step =
      scale.clips > 0 ? std::max<std::uint64_t>(span / scale.clips, 1) : span;
  for (unsigned long t = 0; t < scale.tracks; ++t) {
    model::Track track =
        model::make_new_track(fmt::format("Track {}", t + 1), project.tracks.size());
    track.clips.reserve(scale.clips);
    for (unsigned long c = 0; c < scale.clips; ++c) {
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
  for (unsigned long m = 0; m < scale.markers; ++m) {
    model::Marker marker;
    marker.id = model::next_id();
    marker.name = fmt::format("M{}", m + 1);
    marker.frame = m * (span / std::max(scale.markers, 1UL));
    project.markers.push_back(std::move(marker));
  }
  model::sort_markers_small(project.markers);
  project.mark_edited();
  sync_engine_snapshot(app);
  return scale.tracks > 0 || scale.markers > 0;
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

// "Vocal Chain" on the first track, so the screenshot shows the rack's
// knobs, graph and meter; playing, the graph also shows the spectrum under
// the curve and the meter its gain reduction. False without a track.
bool open_fx_cards(App& app) {
  if (app.doc.project.tracks.empty()) {
    return false;
  }
  fx::apply_vocal_chain(app.doc.project.tracks.front().fx);
  app.doc.project.mark_edited();
  for (const fx::FxSection s :
       {fx::FxSection::Eq, fx::FxSection::Compressor, fx::FxSection::GateDeEsser}) {
    fx::section_flag(app.ui.fx_panel_sections, s) = true;
  }
  sync_engine_snapshot(app);
  return true;
}

// An invented plug-in catalogue (no plug-in format is hosted here, so a scan
// finds none) and the plug-in browser on the master bus over it.
void open_plugin_browser(App& app) {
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

// The Master Bus tab with every card open, every master effect and the mono
// check on; played in a loop, screenshots some frames apart show the meters
// moving.
void open_master_tab(App& app) {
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
}

// ---- the states a step waits for ------------------------------------------------

std::string_view state_name(SmokeState state) {
  return kSmokeStateNames[static_cast<std::size_t>(state)];
}

std::string wait_text(const SmokeWaitFor& wait) {
  return wait.state == SmokeState::Playing
             ? fmt::format("{}:{}", state_name(wait.state), wait.playhead_s)
             : std::string(state_name(wait.state));
}

/// What the window shows this frame, as the states tell it apart.
SmokeFacts smoke_facts(const App& app, const ScriptedJobs* jobs) {
  SmokeFacts f;
  f.update_required = update_holds_program(app);
  if (std::holds_alternative<SoftwareUpdateModal>(app.overlay.modal)) {
    f.update_window = tools::update_window_state(update_view(app, f.update_required));
  }
  f.update_saved = app.update.update_package_saved;
  f.update_check_to_come = !app.update.update_check_started;
  f.jobs_done = jobs != nullptr && jobs->step >= kJobsDone;
  const toolkit::EngineView ev = engine_view_of(app.audio.engine);
  if (ev.playing) {
    f.playhead_s = static_cast<double>(ev.playhead) /
                   static_cast<double>(std::max(app.doc.project.sample_rate, 1u));
  }
  return f;
}

/// The facts, for a wait that ran out.
std::string facts_text(const SmokeFacts& f) {
  constexpr std::array<std::string_view, 5> kWindowStates{"downloading", "checking", "error",
                                                          "available", "up to date"};
  static_assert(kWindowStates.size() ==
                static_cast<std::size_t>(tools::UpdateWindowState::UpToDate) + 1);
  const std::string window =
      f.update_window ? std::string(kWindowStates[static_cast<std::size_t>(*f.update_window)])
                      : std::string("closed");
  const std::string playing =
      f.playhead_s ? fmt::format("playing at {:.3f} s", *f.playhead_s) : "not playing";
  return fmt::format(
      "update window {}, required {}, package saved {}, automatic check to come {}; "
      "jobs done {}; {}",
      window, f.update_required, f.update_saved, f.update_check_to_come, f.jobs_done, playing);
}

}  // namespace

std::optional<SmokeWaitFor> parse_smoke_state(std::string_view name) {
  constexpr std::string_view kPlaying = "playing:";
  if (name.starts_with(kPlaying)) {
    const std::string seconds(name.substr(kPlaying.size()));
    char* end = nullptr;
    const double s = std::strtod(seconds.c_str(), &end);
    if (seconds.empty() || *end != '\0' || !(s >= 0.0)) {
      return std::nullopt;
    }
    return SmokeWaitFor{SmokeState::Playing, s};
  }
  for (std::size_t i = 0; i < kSmokeStateNames.size(); ++i) {
    const auto state = static_cast<SmokeState>(i);
    if (state != SmokeState::Playing && name == kSmokeStateNames[i]) {
      return SmokeWaitFor{state, 0.0};
    }
  }
  return std::nullopt;
}

bool smoke_state_shown(const SmokeWaitFor& wait, const SmokeFacts& f) noexcept {
  using W = tools::UpdateWindowState;
  // Until the automatic check is asked for, it may yet turn the window back
  // to checking for a moment, under a click or a screenshot.
  const auto window_is = [&f](W state) {
    return f.update_window == state && !f.update_check_to_come;
  };
  switch (wait.state) {
    case SmokeState::UpdateChecking:
      return window_is(W::Checking);
    case SmokeState::UpdateAvailable:
      return window_is(W::Available) && !f.update_required && !f.update_saved;
    case SmokeState::UpdateDownloading:
      return window_is(W::Downloading);
    case SmokeState::UpdateSaved:
      return window_is(W::Available) && f.update_saved;
    case SmokeState::UpdateRequired:
      return window_is(W::Available) && f.update_required;
    case SmokeState::UpdateError:
      return window_is(W::Error);
    case SmokeState::JobsDone:
      return f.jobs_done;
    case SmokeState::Playing:
      return f.playhead_s && *f.playhead_s >= wait.playhead_s;
  }
  return false;
}

SmokeWaitStep smoke_wait_step(SmokeWait& wait, bool shown, double elapsed_s,
                              double limit_s) noexcept {
  wait.frames_shown = shown ? wait.frames_shown + 1 : 0;
  if (wait.frames_shown >= kSmokeSettleFrames) {
    return SmokeWaitStep::Ready;
  }
  return elapsed_s >= limit_s ? SmokeWaitStep::GaveUp : SmokeWaitStep::Waiting;
}

SmokeScript read_smoke_script(const EnvLookup& env) {
  SmokeScript s;
  if (const char* shot = env("VORLANE_SCREENSHOT"); shot != nullptr && *shot != '\0') {
    platform::ScreenshotRequest r;
    r.path = shot;
    if (const char* n = env("VORLANE_SCREENSHOT_FRAMES")) {
      r.after_frames = std::max(1, std::atoi(n));
    }
    s.screenshot = r;
  }
  if (const char* size = env("VORLANE_SMOKE_RESIZE")) {
    int w = 0;
    int h = 0;
    if (std::sscanf(size, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
      s.resize = std::make_pair(w, h);
    }
  }
  if (const char* when = env("VORLANE_SCREENSHOT_WHEN"); when != nullptr && *when != '\0') {
    s.screenshot_when = parse_smoke_state(when);
    if (!s.screenshot_when) {
      s.rejected = fmt::format("VORLANE_SCREENSHOT_WHEN names \"{}\", which is no state", when);
    }
  }
  if (const char* click = env("VORLANE_SMOKE_CLICK")) {
    s.click = click_of(click, s.click_when, s.rejected);
  }
  if (const char* limit = env("VORLANE_SMOKE_WAIT_SECONDS")) {
    if (const double seconds = std::atof(limit); seconds > 0.0) {
      s.wait_limit_s = seconds;
    }
  }
  s.marker_seconds = seconds_list(env("VORLANE_SMOKE_MARKERS"));
  s.demo = value_of(env, "VORLANE_SMOKE_DEMO") == "1";
  if (const char* scale = env("VORLANE_SMOKE_SCALE")) {
    SmokeScale sc;
    if (std::sscanf(scale, "%lu,%lu,%lu", &sc.tracks, &sc.clips, &sc.markers) == 3) {
      s.scale = sc;
    }
  }
  const std::string_view fx = value_of(env, "VORLANE_SMOKE_FX");
  s.fx = fx == "1" ? SmokeFx::Cards : fx == "play" ? SmokeFx::CardsPlaying : SmokeFx::None;
  s.plugins = value_of(env, "VORLANE_SMOKE_PLUGINS") == "1";
  s.master = value_of(env, "VORLANE_SMOKE_MASTER") == "1";
  s.languages = language_list(value_of(env, "VORLANE_SMOKE_LANGUAGES"));
  if (const char* range = env("VORLANE_SMOKE_SELECTION")) {
    double from = 0.0;
    double to = 0.0;
    if (std::sscanf(range, "%lf,%lf", &from, &to) == 2 && to > from) {
      s.selection_seconds = std::make_pair(from, to);
    }
  }
  s.menu_ids = menu_id_list(env("VORLANE_SMOKE_MENU_ID"));
  if (const char* menu = env("VORLANE_SMOKE_OPEN_MENU"); menu != nullptr && *menu != '\0') {
    s.open_menu = static_cast<std::size_t>(std::max(0, std::atoi(menu)));
  }
  s.jobs = !value_of(env, "VORLANE_SMOKE_JOBS").empty();
  return s;
}

SmokeScript read_smoke_script() {
  return read_smoke_script([](const char* name) { return std::getenv(name); });
}

void apply_smoke_window_options(const SmokeScript& script, platform::WindowOptions& options) {
  options.screenshot = script.screenshot;
  options.resize_after_first_frame = script.resize;
  options.scripted_click = script.click;
}

SmokeRun::SmokeRun(SmokeScript script) : script_(std::move(script)) {
  if (script_.jobs) {
    jobs_ = std::make_shared<ScriptedJobs>();
  }
  if (script_.click && script_.click_when) {
    click_wait_ = SmokeWait{*script_.click_when};
  }
  if (script_.screenshot && script_.screenshot_when) {
    shot_wait_ = SmokeWait{*script_.screenshot_when};
  }
}

void SmokeRun::install(ShellHooks& hooks) const {
  if (!jobs_) {
    return;
  }
  hooks.poll_app_messages = [poll = hooks.poll_app_messages, run = jobs_](App& app) {
    if (poll) {
      poll(app);
    }
    scripted_jobs_frame(app, *run);
  };
}

void SmokeRun::start(App& app) {
  started_ = app.clock();
  if (script_.demo) {
    load_demo(app);
  }
  if (script_.fx != SmokeFx::None) {
    play_once_fonts_in_ = open_fx_cards(app) && script_.fx == SmokeFx::CardsPlaying;
  }
  if (script_.master) {
    open_master_tab(app);
    play_once_fonts_in_ = true;
  }
  add_markers(app.doc.project, script_.marker_seconds);
  fit_ = script_.scale && add_scale(app, *script_.scale);
  if (const auto& range = script_.selection_seconds) {
    model::Timeline& project = app.doc.project;
    project.selection =
        model::Selection{model::SelectionKind::AllTracks, 0,
                         dsp::saturate_round<std::uint64_t>(range->first * project.sample_rate),
                         dsp::saturate_round<std::uint64_t>(range->second * project.sample_rate)};
  }
  if (script_.plugins) {
    open_plugin_browser(app);
  }
}

void SmokeRun::frame(App& app, int frame) {
  // No frame reaches the screen before the fonts are in: played from the
  // start, a bake slower than a screenshot's wait (a busy machine) had the
  // playhead past both of a scene's waits by the first frame shown, and
  // both shots showed that frame.
  if (play_once_fonts_in_ && !toolkit::fonts_pending()) {
    play_in_a_loop(app);
    play_once_fonts_in_ = false;
  }
  // The menu is published at the end of the first frame.
  if (frame == 2 && script_.open_menu) {
    open_app_menu(*script_.open_menu);
  }
  if (frame == 4 && fit_) {
    timeline::zoom_to_fit(app.ui.view, app.doc.project);
  }
  // The next switch once the fonts of the last one are in (they bake in
  // the background), so each language's atlas is built in turn.
  if (!script_.languages.empty() && frame % 2 == 0 && !toolkit::fonts_pending()) {
    set_language(app, script_.languages.front());
    script_.languages.erase(script_.languages.begin());
  }
  for (const auto& [id, at] : script_.menu_ids) {
    if (at == frame) {
      queue_menu_id(id);
    }
  }
}

void SmokeRun::after_frame(const App& app, platform::FrameResult& r) {
  if (!click_wait_ && !shot_wait_) {
    return;
  }
  const SmokeFacts facts = smoke_facts(app, jobs_.get());
  const double elapsed = std::chrono::duration<double>(app.clock() - started_).count();
  const auto step = [&](SmokeWait& wait, std::string_view what) {
    const SmokeWaitStep s =
        smoke_wait_step(wait, smoke_state_shown(wait.what, facts), elapsed, script_.wait_limit_s);
    if (s == SmokeWaitStep::GaveUp && r.script_failure.empty()) {
      r.script_failure =
          fmt::format("smoke: the {} waited {} s for {}, which did not show; the window shows: {}",
                      what, script_.wait_limit_s, wait_text(wait.what), facts_text(facts));
    }
    return s == SmokeWaitStep::Ready;
  };
  if (click_wait_ && !click_ready_) {
    click_ready_ = step(*click_wait_, "click");
  }
  r.click_ready = click_ready_;
  if (shot_wait_) {
    r.screenshot_ready = step(*shot_wait_, "screenshot");
  }
}

}  // namespace vorlane::ui::shell
