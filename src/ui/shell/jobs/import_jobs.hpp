#pragma once
// The three file jobs of the shell: importing audio files as new tracks,
// opening a project in place of the current one, and saving the project.
// Each spawner runs on the UI thread (dialog, progress toast, job counter,
// copies of what the job needs); each job runs on the worker pool and sends
// one message, which `poll_app_messages` applies on a later frame.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/timeline.hpp"
#include "ui/shell/app/app.hpp"
#include "ui/shell/app/app_message.hpp"
#include "ui/shell/jobs/job_services.hpp"

namespace vorlane::ui::shell {

// ---- spawners (UI thread) -----------------------------------------------------

/// The import dialog; the chosen files go to `spawn_import`.
void show_import_dialog(App& app);
/// For each path in order: a project file opens (`spawn_project_load`), any
/// other file starts one import job.
void spawn_import(App& app, std::vector<std::filesystem::path> paths);
/// The open-project dialog; the chosen file goes to `spawn_project_load`.
void show_open_project_dialog(App& app);
/// Starts the open job. Playback and a running recording go on meanwhile:
/// once the opened project is adopted the take is dropped and the transport
/// stops; an open that fails leaves both as they were.
void spawn_project_load(App& app, std::filesystem::path path);
/// Saves to the project's path; asks for one first when there is none or
/// `save_as` is set (a cancel changes nothing).
void spawn_project_save(App& app, bool save_as);

// ---- job bodies (any thread) ----------------------------------------------------

/// Decodes `path` at `sample_rate` into a new asset.
ImportDone import_job(const std::filesystem::path& path, std::uint32_t sample_rate);
/// Writes `project` to `target`; the message names the project to adopt.
SaveDone project_save_job(const model::Timeline& project, const std::filesystem::path& target);
/// Reads the project file at `path`.
ProjectLoaded project_load_job(const std::filesystem::path& path);

// ---- what a job that threw sends in place of its message -------------------------

/// The import of `path`, the file `index` of the import request `batch`: its
/// error names the file, as the import's own errors do, and it takes the
/// file's place in the request.
JobFailure import_failure(std::filesystem::path path, std::uint64_t batch, std::size_t index);
/// The save of the project whose serial was `project_serial`.
JobFailure save_failure(std::uint64_t project_serial);
/// The open of a project.
JobFailure open_failure();

// ---- rules ------------------------------------------------------------------------

/// Whether the last component has an extension (after its last dot, a dot
/// in first place not counting) equal to "vorlane" in any ASCII case.
bool has_project_extension(const std::filesystem::path& path);
/// Whether the last component has any extension in that sense.
bool has_extension(const std::filesystem::path& path);
/// The last component when it is valid UTF-8, else `fallback`.
std::string path_display_name(const std::filesystem::path& path, std::string_view fallback);
/// The save target for a chosen path: ".vorlane" appended when it has no
/// extension.
std::filesystem::path save_target_for(std::filesystem::path chosen);
/// Whether saving to `target` would replace a file that is not the open
/// project's own (`open_project`, none for a project never saved).
bool replaces_another_file(const std::filesystem::path& target,
                           const std::optional<std::filesystem::path>& open_project);
/// The project name a save adopts: the last component's text before its last
/// dot (the whole component without one); `fallback` when not valid UTF-8.
std::string saved_project_name(const std::filesystem::path& target, std::string_view fallback);

// ---- texts ---------------------------------------------------------------------------
extern const toolkit::LocalText kDecodingText;        ///< display name
extern const toolkit::LocalText kOpeningProjectText;  ///< display name
extern const toolkit::LocalText kSavingText;          ///< display name
extern const toolkit::LocalText kImportDialogTitle;
extern const toolkit::LocalText kOpenDialogTitle;
extern const toolkit::LocalText kSaveDialogTitle;
/// After the save error prefix: a Save As whose project was replaced while
/// its dialog was open.
extern const toolkit::LocalText kSaveTargetGoneText;

std::vector<toolkit::LocalText> import_job_texts();

}  // namespace vorlane::ui::shell
