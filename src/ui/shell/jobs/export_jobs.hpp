#pragma once
// The three exports: the mixdown of the project or of the time selection
// into one file, one file per track ("stems"), and one file per marker
// segment. Spawners on the UI thread (precondition, dialog, progress toast,
// project copy); jobs on the worker pool, each answering with one
// `ExportDone` whose summary is in the language of the moment it started.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "media/export_writer.hpp"
#include "model/timeline.hpp"
#include "ui/shell/app/app.hpp"
#include "ui/shell/app/app_message.hpp"
#include "ui/shell/jobs/job_services.hpp"

namespace vorlane::ui::shell {

// ---- spawners (UI thread) -----------------------------------------------------

/// The whole project, or with `selection_only` the time selection.
void spawn_export_mixdown(App& app, const media::ExportFormat& format, bool selection_only);
/// One file per unmuted track with clips, into a chosen folder.
void spawn_export_stems(App& app, const media::ExportFormat& format);
/// One file per marker segment, into a chosen folder.
void spawn_export_segments(App& app, const media::ExportFormat& format, bool include_intro);

// ---- job bodies (any thread; `project` is the job's own copy) --------------------

ExportDone export_mixdown_job(const model::Timeline& project, const std::filesystem::path& path,
                              const media::ExportFormat& format, std::uint64_t start,
                              std::uint64_t end, toolkit::Language language);
ExportDone export_stems_job(const model::Timeline& project, const std::filesystem::path& folder,
                            const media::ExportFormat& format, toolkit::Language language);
ExportDone export_segments_job(const model::Timeline& project, const std::filesystem::path& folder,
                               const media::ExportFormat& format, bool include_intro,
                               toolkit::Language language);

/// What an export job (any of the three) that threw sends in place of its
/// message.
JobFailure export_failure();

// ---- rules ------------------------------------------------------------------------

/// "WAV 24-bit PCM", "FLAC 24-bit Lossless", ... (dialog titles, filter, toasts).
std::string_view export_format_description(const media::ExportFormat& format) noexcept;

// ---- texts ---------------------------------------------------------------------------
extern const toolkit::LocalText kNoAudioText;
extern const toolkit::LocalText kNoSelectionText;
extern const toolkit::LocalText kExportMixdownTitle;    ///< description
extern const toolkit::LocalText kExportSelectionTitle;  ///< description
extern const toolkit::LocalText kExportingText;         ///< description
extern const toolkit::LocalText kExportedFileText;      ///< file name
extern const toolkit::LocalText kNoStemAudioText;
extern const toolkit::LocalText kStemFolderTitle;     ///< description
extern const toolkit::LocalText kExportingStemsText;  ///< description
extern const toolkit::LocalText kExportedStemsText;   ///< count
extern const toolkit::LocalText kNoMarkersText;
extern const toolkit::LocalText kSegmentFolderTitle;     ///< count, description
extern const toolkit::LocalText kExportingSegmentsText;  ///< count, description
extern const toolkit::LocalText kExportedSegmentsText;   ///< count

std::vector<toolkit::LocalText> export_job_texts();

}  // namespace vorlane::ui::shell
