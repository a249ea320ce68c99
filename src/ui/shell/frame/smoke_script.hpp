#pragma once
// What the window smoke test (scripts/smoke.sh) asks of the program: read
// from the environment in this one place at start, so that everything else
// on the start-up path is what a user's start runs. Without the variables
// the script is empty and none of it acts.
//
//   VORLANE_SCREENSHOT=path, VORLANE_SCREENSHOT_FRAMES=n
//                          a PNG after frame n (10), then the program ends
//   VORLANE_SCREENSHOT_WHEN=state  the PNG not before a frame shows the
//                          state (below)
//   VORLANE_SMOKE_RESIZE="WxH"   a resize after the first frame
//   VORLANE_SMOKE_CLICK="x,y@f"  a primary click in frame f; "x,y@state"
//                          once the window shows the state; "x,y@f r" a
//                          secondary one
//   VORLANE_SMOKE_WAIT_SECONDS=s  how long a step waits for its state (120)
//                          before the program ends, failing, with a message
//                          that names the state and what the window shows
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
//
// The states a step waits for, so that a slow or a quick machine clicks and
// shoots the same picture (a frame count cannot know when another thread,
// process or server has answered):
//   update-checking, update-available, update-downloading, update-saved,
//   update-required, update-error   the update window in that state, once the
//                          automatic check was asked for (it would turn the
//                          window back to checking for a moment)
//   jobs-done              the scripted jobs of VORLANE_SMOKE_JOBS ran to the end
//   playing:s              the engine plays, its playhead at s seconds or later

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/platform/window.hpp"
#include "ui/shell/app/app.hpp"
#include "ui/shell/app/shell_hooks.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/tools/update_window.hpp"

namespace vorlane::ui::shell {

struct SmokeScale {
  unsigned long tracks = 0;
  unsigned long clips = 0;  // per track, evenly over two hours
  unsigned long markers = 0;
};

enum class SmokeFx : std::uint8_t { None, Cards, CardsPlaying };

/// What a scripted step can wait for (the names above, in this order).
enum class SmokeState : std::uint8_t {
  UpdateChecking,
  UpdateAvailable,
  UpdateDownloading,
  UpdateSaved,
  UpdateRequired,
  UpdateError,
  JobsDone,
  Playing,
};

struct SmokeWaitFor {
  SmokeState state = SmokeState::UpdateAvailable;
  double playhead_s = 0.0;  ///< Playing: at this many seconds or later
  friend bool operator==(const SmokeWaitFor&, const SmokeWaitFor&) = default;
};

/// "update-saved", "playing:2", ...; none for a name that is no state.
std::optional<SmokeWaitFor> parse_smoke_state(std::string_view name);

/// The facts of a frame the states are told apart by.
struct SmokeFacts {
  /// The update window's state; none while it is closed.
  std::optional<tools::UpdateWindowState> update_window;
  bool update_required = false;       ///< a required update holds the program
  bool update_saved = false;          ///< its package was saved for the user
  bool update_check_to_come = false;  ///< the automatic check is not asked for yet
  bool jobs_done = false;             ///< the scripted jobs ran to their end
  std::optional<double> playhead_s;   ///< while the engine plays
};

/// Whether a frame with `facts` shows what `wait` waits for.
bool smoke_state_shown(const SmokeWaitFor& wait, const SmokeFacts& facts) noexcept;

/// Frames in a row that must show a state before a step acts on it: an
/// auto-sized window takes the size of new content a frame late, and the
/// bars take their height from the frame before.
inline constexpr int kSmokeSettleFrames = 3;

/// How long a step waits for its state unless VORLANE_SMOKE_WAIT_SECONDS
/// says otherwise: long enough for a sanitized build beside another build,
/// short of the smoke script's own limit for a program run.
inline constexpr double kSmokeWaitSeconds = 120.0;

/// A step's wait for a state: how many frames in a row have shown it.
struct SmokeWait {
  SmokeWaitFor what;
  int frames_shown = 0;
};

enum class SmokeWaitStep : std::uint8_t { Waiting, Ready, GaveUp };

/// After a frame that did or did not show the awaited state, `elapsed_s`
/// after the run started: ready while the last kSmokeSettleFrames frames
/// showed it; given up when not ready by `limit_s`.
SmokeWaitStep smoke_wait_step(SmokeWait& wait, bool shown, double elapsed_s,
                              double limit_s) noexcept;

struct SmokeScript {
  std::optional<platform::ScreenshotRequest> screenshot;
  std::optional<SmokeWaitFor> screenshot_when;
  std::optional<std::pair<int, int>> resize;
  std::optional<platform::ScriptedClick> click;
  /// The state the click waits for (it then waits for the client).
  std::optional<SmokeWaitFor> click_when;
  double wait_limit_s = kSmokeWaitSeconds;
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
  /// A wait for a state that does not exist, which no frame would end: the
  /// program ends at once with this text.
  std::string rejected;
};

/// Looks a variable up; null when unset.
using EnvLookup = std::function<const char*(const char*)>;

/// The script the variables describe; malformed values are ignored.
SmokeScript read_smoke_script(const EnvLookup& env);
/// The same, from the process environment.
SmokeScript read_smoke_script();

void apply_smoke_window_options(const SmokeScript& script, platform::WindowOptions& options);

struct ScriptedJobs;

/// Carries out a script's steps on the App: those of the start once it is
/// built, the rest in the frames they name or once the states they wait for
/// show.
class SmokeRun {
 public:
  explicit SmokeRun(SmokeScript script);

  /// Before the App is built: the scripted jobs run in each frame's message
  /// poll.
  void install(ShellHooks& hooks) const;
  void start(App& app);
  /// Before the App's update in frame `frame` (1 is the first).
  void frame(App& app, int frame);
  /// After the App's update in a frame: whether the click and the screenshot
  /// that wait for a state may go, or the failure once a wait ran out.
  void after_frame(const App& app, platform::FrameResult& r);
  /// Languages still to switch to: the frames must not wait idle.
  bool switching_languages() const noexcept { return !script_.languages.empty(); }

 private:
  SmokeScript script_;
  bool fit_ = false;
  /// The scene plays its project in a loop, from the first frame shown.
  bool play_once_fonts_in_ = false;
  std::shared_ptr<ScriptedJobs> jobs_;  ///< with VORLANE_SMOKE_JOBS
  std::optional<SmokeWait> click_wait_;
  bool click_ready_ = false;  ///< once ready the click goes, whatever follows
  std::optional<SmokeWait> shot_wait_;
  Instant started_{};
};

}  // namespace vorlane::ui::shell
