#pragma once
// What the window smoke test (scripts/smoke.sh) asks of the program: read
// from the environment in this one place at start, so that everything else
// on the start-up path is what a user's start runs. Without the variables
// the script is empty and none of it acts.
//
//   VORLANE_SCREENSHOT=path, VORLANE_SCREENSHOT_FRAMES=n
//                          a PNG after frame n (10), then the program ends
//   VORLANE_SMOKE_RESIZE="WxH"   a resize after the first frame
//   VORLANE_SMOKE_CLICK="x,y@f"  a primary click in frame f; "x,y@f r" a
//                          secondary one
//   VORLANE_SMOKE_MARKERS="1,3.5"  markers "M1", "M2" at those seconds
//   VORLANE_SMOKE_DEMO=1   the tour's demonstration clips, without the tour
//   VORLANE_SMOKE_SCALE="tracks,clips,markers"  a large project, fitted
//   VORLANE_SMOKE_FX=1|play    "Vocal Chain" on the first track (and play)
//   VORLANE_SMOKE_PLUGINS=1    the plug-in browser over an invented catalogue
//   VORLANE_SMOKE_MASTER=1     the Master Bus tab, every effect on, playing
//   VORLANE_SMOKE_LANGUAGES="ja,zh"  each language in turn
//   VORLANE_SMOKE_SELECTION="2,6"    2 s to 6 s selected on every track
//   VORLANE_SMOKE_MENU_ID="103@2,303@90"  menu ids queued in those frames
//   VORLANE_SMOKE_OPEN_MENU=n  the n-th top-level menu opened
//   VORLANE_SMOKE_JOBS=1   import, save as, open and export through the
//                          real dialogs and pool, each toast on stderr

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/platform/window.hpp"
#include "ui/shell/app/app.hpp"
#include "ui/shell/app/shell_hooks.hpp"
#include "ui/toolkit/language.hpp"

namespace vorlane::ui::shell {

struct SmokeScale {
  unsigned long tracks = 0;
  unsigned long clips = 0;  // per track, evenly over two hours
  unsigned long markers = 0;
};

enum class SmokeFx : std::uint8_t { None, Cards, CardsPlaying };

struct SmokeScript {
  std::optional<platform::ScreenshotRequest> screenshot;
  std::optional<std::pair<int, int>> resize;
  std::optional<platform::ScriptedClick> click;
  std::vector<double> marker_seconds;
  bool demo = false;
  std::optional<SmokeScale> scale;
  SmokeFx fx = SmokeFx::None;
  bool plugins = false;
  bool master = false;
  std::vector<toolkit::Language> languages;
  std::optional<std::pair<double, double>> selection_seconds;
  /// Menu ids, each with the frame that queues it (2 at the earliest).
  std::vector<std::pair<std::int32_t, int>> menu_ids;
  std::optional<std::size_t> open_menu;
  bool jobs = false;
};

/// Looks a variable up; null when unset.
using EnvLookup = std::function<const char*(const char*)>;

/// The script the variables describe; malformed values are ignored.
SmokeScript read_smoke_script(const EnvLookup& env);
/// The same, from the process environment.
SmokeScript read_smoke_script();

void apply_smoke_window_options(const SmokeScript& script, platform::WindowOptions& options);

/// Carries out a script's steps on the App: those of the start once it is
/// built, the rest in the frames they name.
class SmokeRun {
 public:
  explicit SmokeRun(SmokeScript script) : script_(std::move(script)) {}

  /// Before the App is built: the scripted jobs run in each frame's message
  /// poll.
  void install(ShellHooks& hooks) const;
  void start(App& app);
  /// Before the App's update in frame `frame` (1 is the first).
  void frame(App& app, int frame);
  /// Languages still to switch to: the frames must not wait idle.
  bool switching_languages() const noexcept { return !script_.languages.empty(); }

 private:
  SmokeScript script_;
  bool fit_ = false;
};

}  // namespace vorlane::ui::shell
