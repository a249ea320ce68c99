#pragma once
// The application object: everything the window shows about the open
// project, grouped by concern, plus the shell's dispatch points into the
// parts of the program that draw panels, windows and menus.
//
// Design notes:
// - UI thread only. Jobs reach the App through the job channel, the engine's
//   threads through the engine's shared block; nothing else is shared.
// - Field names are those the rest of the shell uses; the groups are only a
//   way to hand a panel the concerns it reads.
// - Members go in reverse declaration order: the audio group (the engine
//   stops and joins the mixer) goes first, the project after it, the hooks
//   last.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio_devices.hpp"
#include "engine/audio_engine.hpp"
#include "model/clip_edit.hpp"
#include "model/timeline.hpp"
#include "plugins/plugin_catalogue.hpp"
#include "ui/fx/fx_sections.hpp"
#include "ui/platform/file_dialog.hpp"
#include "ui/shell/app/app_message.hpp"
#include "ui/shell/app/modal_state.hpp"
#include "ui/shell/app/shell_hooks.hpp"
#include "ui/shell/commands/menu_inputs.hpp"
#include "ui/timeline/spectrogram_tiles.hpp"
#include "ui/timeline/timeline_view_state.hpp"
#include "ui/toolkit/engine_view.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"
#include "ui/tools/project_measures.hpp"
#include "update/update_check.hpp"
#include "update/updater.hpp"

namespace vorlane::ui::shell {

using Instant = std::chrono::steady_clock::time_point;
/// The monotonic clock the chores read; tests inject their own.
using Clock = std::function<Instant()>;

/// A screen rectangle in points.
struct ScreenRect {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  bool operator==(const ScreenRect&) const = default;
};

/// Status-line toast kinds.
inline constexpr std::uint8_t kStatusInfo = 0;
inline constexpr std::uint8_t kStatusError = 1;

/// Tour off / running without a highlight yet / running with one.
inline constexpr std::uint8_t kTourOff = 2;
inline constexpr std::uint8_t kTourRunning = 0;
inline constexpr std::uint8_t kTourHighlighted = 1;

/// Sizes the panel layout carries from one frame to the next.
struct PanelLayoutMemory {
  float top_height = 0.0f;     ///< top chrome, as laid out last frame (0: not yet)
  float bottom_height = 0.0f;  ///< bottom bar, as laid out last frame (0: not yet)
  float side_width = 310.0f;   ///< effects side panel, as the user left it
  /// While the splitter is dragged: the width and pointer x where it began.
  std::optional<std::pair<float, float>> side_drag;
};

/// Project and editing.
struct DocumentGroup {
  model::Timeline project;
  model::Clipboard clipboard;
  /// Rises whenever another project replaces `project` (an open, a new
  /// project), so a late job result can tell it is for an older one.
  std::uint64_t project_serial = 0;
};

/// View state of the panels.
struct ViewGroup {
  timeline::TimelineViewState view;
  timeline::SpectrogramSettings spectrogram_settings;
  /// Tiles of the clips in spectrogram view; its jobs are waited for when the
  /// App goes.
  timeline::SpectrogramCache spectrogram_cache;
  bool fx_panel_open = true;
  bool fx_panel_master_tab = false;
  fx::FxPanelSections fx_panel_sections = fx::kFxPanelSectionsAtStart;
  /// The inputs the published menu was built from; none before the first build.
  std::optional<MenuInputs> menu_cache;
  /// The record each frame gathers into before comparing (its storage is
  /// reused from frame to frame).
  MenuInputs menu_scratch;
  PanelLayoutMemory layout;
};

/// Engine and devices.
/// The shell's copy of a running recording's live peak bins (first channel),
/// grown each frame by the bins finished since the last: the timeline draws
/// the growing waveform from it without touching the recorder.
struct LiveBinsCopy {
  /// The recording copied: its shared block, track and start.
  const void* source = nullptr;
  std::uint64_t track_id = 0;
  std::uint64_t start_frame = 0;
  bool live = false;  ///< the recorder keeps a peak record with a channel
  std::uint64_t frames_per_bin = 0;
  std::vector<model::PeakBin> bins;
};

struct AudioGroup {
  engine::AudioEngine engine;
  /// The takes handed to a job that finishes them, until it lets them go: a
  /// project replaced or a quit gives them up (`give_up_finishing_takes`).
  std::vector<std::weak_ptr<engine::RecordingShared>> finishing_takes;
  /// The running recording's bins as the last frame's view showed them.
  LiveBinsCopy recording_bins;
  std::vector<engine::AudioDeviceInfo> output_devices;
  std::vector<engine::AudioDeviceInfo> input_devices;
  /// The last plug-in scan; none: never scanned.
  std::optional<std::vector<plugins::AuComponent>> plugin_list;
  bool au_scan_in_flight = false;
};

/// The files of one import request (a dialog's choice, one drop): their
/// jobs finish in any order, their tracks come in the order the files were
/// chosen.
struct ImportBatch {
  std::uint64_t id = 0;
  /// Results by the files' places, as they arrive.
  std::vector<std::optional<ImportDone>> arrived;
  std::size_t placed = 0;    ///< results already applied, in order
  bool error_shown = false;  ///< a failure's toast stands; later successes keep it
  bool fit_view = false;     ///< its first track went into an empty project
};

struct App;

/// A file dialog open off the UI thread, and what its answer goes to.
struct OpenFileDialog {
  std::unique_ptr<platform::DialogRun> run;
  /// The chosen paths, applied on the UI thread once the dialog returns.
  std::function<void(App&, std::vector<std::filesystem::path>)> apply;
  /// The action's error prefix for a refused answer or a failed tool.
  std::string error_prefix;
};

/// Jobs, their messages and the status line.
struct JobsGroup {
  JobSender job_tx;
  JobReceiver job_rx;
  std::uint64_t jobs_in_flight = 0;
  std::string status_text;
  std::uint8_t status_kind = kStatusInfo;
  /// Import requests with results still to come; ids count from 1.
  std::vector<ImportBatch> import_batches;
  std::uint64_t next_import_batch = 1;
  /// The file dialog that is open (the window takes no input meanwhile).
  std::optional<OpenFileDialog> file_dialog;
};

/// The open modal and the quick tour.
struct OverlayGroup {
  ModalState modal;
  /// Per tour step, the area it points at, as last drawn by its panel.
  std::array<std::optional<ScreenRect>, 6> tour_targets{};
  std::uint64_t tour_step = 0;
  std::uint8_t tour_state = kTourOff;
  /// The highlight drawn last frame (valid while `tour_state` is 1).
  ScreenRect tour_highlight{};
  /// The lower edge of the menu bar as last drawn, in screen points (0: none).
  float menu_bar_bottom = 0.0f;
  /// What the level tool windows measure off the UI thread; its tasks are
  /// cancelled and waited for when the App goes.
  tools::ProjectMeasures measures;
};

/// The user's choices.
struct SettingsGroup {
  toolkit::ThemePalette palette = toolkit::theme_palette(false);
  bool dark_theme = false;
  toolkit::Language language = toolkit::Language::Vi;  ///< always 0..4
  std::uint8_t keymap_preset = 0;
};

/// Update check and install.
struct UpdateGroup {
  std::optional<update::UpdateCheckResult> update_check;
  bool update_available = false;
  bool update_required = false;
  std::optional<std::string> update_error;
  std::optional<std::string> update_install_status;
  bool update_check_started = false;
  bool update_check_in_flight = false;
  bool update_install_in_flight = false;
  /// The verified package of `update_check`'s version was saved for the user
  /// to install by hand (this platform cannot swap it in); a required update
  /// no longer holds the program then.
  bool update_package_saved = false;
  /// The check and download threads: asked to stop and joined when the App
  /// goes (the window closes), so a slow download never outlives the program.
  update::UpdateThreads threads;
};

/// Timers of the periodic chores and the start-up measurements.
struct ChoreGroup {
  Instant memory_timer{};
  Instant device_watch_timer{};
  Instant chore_timer{};
  double memory_mb = 0.0;   ///< process working set in MiB
  double startup_ms = 0.0;  ///< program start to the end of the measurements
};

struct App {
  explicit App(std::pair<JobSender, JobReceiver> channel = make_job_channel());
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  /// Gives up the takes still being finished before the jobs are waited for.
  ~App();

  /// The dispatch points into panels, windows, menus and jobs.
  ShellHooks hooks;
  Clock clock = [] { return std::chrono::steady_clock::now(); };

  SettingsGroup settings;
  DocumentGroup doc;
  ViewGroup ui;
  OverlayGroup overlay;
  UpdateGroup update;
  ChoreGroup chores;
  JobsGroup jobs;
  /// Last: its engine stops and joins the mixer before anything else goes.
  AudioGroup audio;
};

// ---- small operations shared across the shell ----------------------------

/// Replaces the status line's toast (kind 0 information, 1 error).
void set_status(App& app, std::string_view text, std::uint8_t kind);

/// Lets the project's `selection_range` (the model's `selection_loop_range`)
/// follow the time selection; a change raises the revision (no undo step,
/// modified untouched).
void sync_selection_range(App& app);

/// The open project as it stands, for the measurements of the tool windows.
tools::MeasureKey measure_key(const App& app) noexcept;

/// Closes the open modal, if any. Every way a window goes comes here (its x,
/// Escape, its action, another window taking its place): what it started
/// measuring is cancelled, as nobody waits for it any more.
void close_modal(App& app);
/// Opens `window` in place of the open modal, which closes first (above).
/// A window that stays open writes its edited copy back directly.
void open_modal(App& app, ModalState window);

/// Gives up every take a job is still finishing: nothing will place it (its
/// project is replaced, or the program ends), so its writer stops after the
/// write it is in rather than draining the ring through the disk.
void give_up_finishing_takes(App& app);

/// Hands the project to the engine (a new snapshot only for a new revision).
void sync_engine_snapshot(App& app);

/// Whether a required update holds the program: the last check says so and
/// its package has not been saved yet.
bool update_holds_program(const App& app) noexcept;

/// Whether the user may save and quit while a required update holds the
/// program: it holds it and no download runs (none was started, or the last
/// one failed).
bool update_allows_saving(const App& app) noexcept;

// Whether an output stream is open, and its rate: the engine's answer.
using engine::output_stream_open;
using engine::output_stream_rate;

/// The playhead shown and used by commands: the record head while recording,
/// else the engine's playhead while a stream is open, else 0.
std::uint64_t playhead_position(const engine::AudioEngine& engine) noexcept;

/// What the panels read of the engine this frame, without the recording's
/// live bins.
toolkit::EngineView engine_view_of(const engine::AudioEngine& engine) noexcept;
/// The same with the running recording's live bins, brought up to date in
/// `bins` first (`copy_live_bins`); the view points into `bins`.
toolkit::EngineView engine_view_of(const engine::AudioEngine& engine, LiveBinsCopy& bins);

/// Brings `copy` up to the bins of `recording`'s first channel (none: no
/// recording runs), appending the ones finished since the last call under
/// the recorder's read lock; a new recording starts the copy afresh.
void copy_live_bins(const engine::ActiveRecording* recording, LiveBinsCopy& copy);

/// Lists the output and input devices again into the App and, while the
/// audio devices window is open, into that window's copies too (so the
/// periodic device watch keeps an open window current).
void refresh_audio_devices(App& app);

/// Looks every plug-in slot of the project up in the registry (read lock
/// only); creates and changes nothing.
void touch_plugin_instances(const engine::AudioEngine& engine, const model::Timeline& project);

}  // namespace vorlane::ui::shell
