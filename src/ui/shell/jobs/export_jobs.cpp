/*
 * Exports the project as one mixdown, as per-track stems or as marker segments. Each spawner first
 * checks the live project and shows an error toast when there is nothing to export. It then opens
 * a save or folder dialog, and on the answer clones the project into a job for start_job. That job
 * runs the matching *_job function and replies with an ExportDone. Jobs report success as a
 * translated message and failure as the error's text, with the elapsed time either way, and thrown
 * exceptions also become failures.
 */
#include "ui/shell/jobs/export_jobs.hpp"

#include <fmt/format.h>

#include <chrono>

#include "core/error.hpp"
#include "core/file_io.hpp"
#include "core/utf8.hpp"
#include "dsp/channel_strip.hpp"
#include "media/export_names.hpp"
#include "media/mix_renderer.hpp"
#include "model/navigation.hpp"
#include "model/segments.hpp"
#include "ui/shell/jobs/job_services.hpp"
#include "ui/toolkit/local_format.hpp"

namespace vorlane::ui::shell {

// Each LocalText holds the same message in five languages in one fixed order. Its "{}" slots are
// filled by toolkit::tr_format in the order of its arguments.
const toolkit::LocalText kNoAudioText{"Chưa có dữ liệu âm thanh để xuất.",
                                      "No audio content to export.",
                                      "書き出すオーディオがありません。", "没有可导出的音频内容。",
                                      "내보낼 오디오 데이터가 없습니다."};
const toolkit::LocalText kNoSelectionText{
    "Hãy bôi đen một vùng trên timeline trước khi xuất vùng chọn.",
    "Select a range on the timeline before exporting selection.",
    "選択範囲を書き出す前にタイムライン上で範囲を選択してください。",
    "导出选区前请先在时间轴上框选音频区域。",
    "선택 영역을 내보내기 전에 타임라인에서 범위를 먼저 선택하세요."};
const toolkit::LocalText kExportMixdownTitle{"Xuất Mixdown ({})", "Export Mixdown ({})",
                                             "ミックスダウンを書き出し ({})", "导出混音 ({})",
                                             "믹스다운 내보내기 ({})"};
const toolkit::LocalText kExportSelectionTitle{"Xuất vùng đang chọn ({})", "Export Selection ({})",
                                               "選択範囲を書き出し ({})", "导出当前选区 ({})",
                                               "선택 영역 내보내기 ({})"};
const toolkit::LocalText kExportingText{"Đang xuất {}...", "Exporting {}...", "{} を書き出し中…",
                                        "正在导出 {}…", "{} 내보내는 중…"};
const toolkit::LocalText kExportedFileText{"Đã xuất '{}'", "Exported '{}'",
                                           "「{}」を書き出しました", "已导出「{}」",
                                           "'{}' 내보내기 완료"};
const toolkit::LocalText kNoStemAudioText{
    "Chưa có dữ liệu âm thanh để xuất Stems.", "No audio content to export stems.",
    "ステム書き出し対象のオーディオがありません。", "没有可导出分轨的音频内容。",
    "스템으로 내보낼 오디오가 없습니다."};
const toolkit::LocalText kStemFolderTitle{
    "Chọn thư mục lưu từng Track ({})", "Choose folder for Track Stems ({})",
    "トラック別ステム保存先を選択 ({})", "选择分轨输出文件夹 ({})",
    "트랙별 스템 저장 폴더 선택 ({})"};
const toolkit::LocalText kExportingStemsText{
    "Đang xuất từng Track riêng ({})...", "Exporting individual Track Stems ({})...",
    "トラック別ステムを書き出し中 ({})…", "正在导出独立分轨 ({})…",
    "개별 트랙 스템 내보내는 중 ({})…"};
const toolkit::LocalText kExportedStemsText{
    "Đã xuất {} track stems vào thư mục đã chọn", "Exported {} track stems",
    "{} トラックステムを書き出しました", "已导出 {} 条独立分轨", "{}개 트랙 스템 내보내기 완료"};
const toolkit::LocalText kNoMarkersText{
    "Chưa có Marker hợp lệ trong phạm vi audio để xuất nhiều đoạn.",
    "No valid markers inside audio bounds for batch export.",
    "オーディオ範囲内に有効なマーカーがありません。", "音频范围内没有可用于分段导出的有效标记。",
    "오디오 범위 내에 유효한 마커가 없습니다."};
// Two slots: the segment count first, then the format description, matching the tr_format call in
// spawn_export_segments.
const toolkit::LocalText kSegmentFolderTitle{
    "Chọn thư mục xuất {} đoạn ({})", "Choose folder to export {} segments ({})",
    "{} セグメントの書き出し先を選択 ({})", "选择导出 {} 个分段的文件夹 ({})",
    "{}개 구간 내보내기 폴더 선택 ({})"};
const toolkit::LocalText kExportingSegmentsText{
    "Đang xuất {} đoạn theo Markers ({})...", "Exporting {} marker segments ({})...",
    "{} セグメントを書き出し中 ({})…", "正在按标记导出 {} 个分段 ({})…",
    "마커별 {}개 구간 내보내는 중 ({})…"};
const toolkit::LocalText kExportedSegmentsText{
    "Đã xuất {} đoạn theo Markers", "Exported {} marker segments",
    "マーカー別に {} ファイルを書き出しました", "已按标记导出 {} 个分段",
    "마커별 {}개 구간 내보내기 완료"};

std::vector<toolkit::LocalText> export_job_texts() {
  return {kNoAudioText,           kNoSelectionText,     kExportMixdownTitle, kExportSelectionTitle,
          kExportingText,         kExportedFileText,    kNoStemAudioText,    kStemFolderTitle,
          kExportingStemsText,    kExportedStemsText,   kNoMarkersText,      kSegmentFolderTitle,
          kExportingSegmentsText, kExportedSegmentsText};
}

namespace {

/// The core layer's own text for a segment export without segments.
constexpr const char* kNoSegmentsCoreText =
    "Cần ít nhất 1 Marker trong phạm vi audio để xuất nhiều đoạn";

// Translates into the App's current language and shows it as an error status. It is used for
// checks that fail before any dialog opens.
void error_toast(App& app, const toolkit::LocalText& text) {
  set_status(app, toolkit::tr(app.settings.language, text), kStatusError);
}

// Returns an empty string on success and the error's display text on failure, so callers test
// `!e.empty()` instead of unwrapping an expected.
std::string create_folder(const std::filesystem::path& folder) {
  if (auto made = core::create_folders(folder); !made) {
    return made.error().display();
  }
  return {};
}

/// Starts an export job through the App; raises the counter and shows the
/// progress toast only when it started.
template <typename Job>
void start_export(App& app, Job job, const std::string& progress_toast) {
  if (!start_job(app, std::move(job), export_failure())) {
    return;
  }
  ++app.jobs.jobs_in_flight;
  set_status(app, progress_toast, kStatusInfo);
}

/// The export's dialog; once it returns, `start` gets the chosen path with
/// the project it was asked for (another project that came in meanwhile
/// drops the answer: the choice was for the one before).
void open_export_dialog(App& app, platform::FileDialogRequest r,
                        std::function<void(App&, const std::filesystem::path&)> start) {
  const std::uint64_t serial = app.doc.project_serial;
  open_file_dialog(
      app, std::move(r), kExportErrorPrefix,
      [serial, start = std::move(start)](App& a, std::vector<std::filesystem::path> paths) {
        if (a.doc.project_serial == serial) {
          start(a, paths.front());
        }
      });
}

}  // namespace

// ---- rules --------------------------------------------------------------------

std::string_view export_format_description(const media::ExportFormat& format) noexcept {
  // A WAV format maps its sample type to a label. A sample type outside the three listed cases
  // falls back to the 24-bit label.
  if (const auto* wav = std::get_if<media::ExportWav>(&format)) {
    switch (wav->sample_type) {
      case media::WavSampleType::Int16Dithered:
        return "WAV 16-bit PCM";
      case media::WavSampleType::Int24:
        return "WAV 24-bit PCM";
      case media::WavSampleType::Float32:
        return "WAV 32-bit Float";
    }
    return "WAV 24-bit PCM";
  }
  if (std::holds_alternative<media::ExportFlac>(format)) {
    return "FLAC 24-bit Lossless";
  }
  return "M4A / AAC 256kbps (Apple CoreAudio)";
}

// ---- jobs ---------------------------------------------------------------------

JobFailure export_failure() {
  // Wraps a failure string into an ExportDone whose result is unexpected and whose elapsed time
  // stays at its default. A job that fails to run therefore reports through the same message as
  // one that fails while writing.
  return [](std::string failure) -> AppMessage {
    ExportDone m;
    m.result = std::unexpected(std::move(failure));
    return m;
  };
}

ExportDone export_mixdown_job(const model::Timeline& project, const std::filesystem::path& path,
                              const media::ExportFormat& format, std::uint64_t start,
                              std::uint64_t end, toolkit::Language language) {
  const auto t0 = std::chrono::steady_clock::now();
  ExportDone m;
  // The name shown in the success message. An empty or non-UTF-8 file name is replaced by "file",
  // so the message stays valid text.
  std::string shown = path.filename().string();
  if (shown.empty() || !core::is_valid_utf8(shown)) {
    shown = "file";
  }
  try {
    // Renders the given project from frame start to frame end. A returned error and a thrown
    // exception both end as an unexpected result that carries their text.
    auto written = media::render_mixdown(project, path, format, start, end);
    if (written) {
      m.result = toolkit::tr_format(language, kExportedFileText, shown);
    } else {
      m.result = std::unexpected(written.error().display());
    }
  } catch (const std::exception& e) {
    m.result = std::unexpected(std::string(e.what()));
  }
  m.elapsed_ms = elapsed_ms_since(t0);
  return m;
}

namespace {

std::expected<std::size_t, std::string> write_stems(const model::Timeline& project,
                                                    const std::filesystem::path& folder,
                                                    const media::ExportFormat& format) {
  // An empty project, or one whose tracks end at frame 0, fails before any folder is created.
  const std::uint64_t end = model::project_end_frame(project.tracks);
  if (end == 0) {
    return std::unexpected(core::CoreError::no_frames().display());
  }
  if (std::string e = create_folder(folder); !e.empty()) {
    return std::unexpected(std::move(e));
  }
  // The DSP strips take the rate as float, while the file is written at the project's integer
  // rate.
  const auto rate = static_cast<float>(project.sample_rate);
  const std::string_view ext = media::export_format_extension(format);
  std::size_t written = 0;
  std::size_t number = 0;
  for (const model::Track& t : project.tracks) {
    ++number;  // every track takes a number, written or not
    // Skipped tracks write no file but keep their number. With tracks A (muted), B and C, only
    // files numbered 2 and 3 are written.
    if (t.muted || t.clips.empty()) {
      continue;
    }
    const std::filesystem::path file =
        folder / media::numbered_file_name(number, media::sanitize_file_stem(t.name, "Track"), ext);
    // Each track gets a fresh strip with the project's noise profile and the track's own FX, and
    // its own gain and pan factors.
    dsp::ChannelStrip strip = dsp::channel_strip_new(rate);
    dsp::strip_set_noise_profile(strip, project.noise_profile.get());
    dsp::strip_set_params(strip, rate, t.fx);
    const auto [lf, rf] = media::track_pan_factors(t.gain_db, t.pan);
    media::StemBlockSource source = media::stem_block_source(t, strip, lf, rf, 0);
    // Every stem is written from frame 0 to the full project end, so all stems have the same
    // length. The first failing file stops the loop, and nothing here removes files already
    // written.
    auto ok = media::write_export_file(file, format, project.sample_rate, end, source);
    if (!ok) {
      return std::unexpected(ok.error().display());
    }
    ++written;
  }
  // Reached when every track is muted or has no clips, even though the project has frames.
  if (written == 0) {
    return std::unexpected(core::CoreError::no_frames().display());
  }
  return written;
}

std::expected<std::size_t, std::string> write_segments(const model::Timeline& project,
                                                       const std::filesystem::path& folder,
                                                       const media::ExportFormat& format,
                                                       bool include_intro) {
  const auto segments = model::split_segments_by_markers(project, include_intro);
  if (segments.empty()) {
    return std::unexpected(core::CoreError::invalid_edit(kNoSegmentsCoreText).display());
  }
  if (std::string e = create_folder(folder); !e.empty()) {
    return std::unexpected(std::move(e));
  }
  const std::string_view ext = media::export_format_extension(format);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const model::ExportSegment& s = segments[i];
    // Files are numbered from 1 in segment order.
    const std::filesystem::path file =
        folder /
        media::numbered_file_name(i + 1, media::sanitize_file_stem(s.name, "Segment"), ext);
    // Each segment is a separate mixdown of the whole project over its own start..end range. The
    // first failure stops the remaining segments.
    auto ok = media::render_mixdown(project, file, format, s.start, s.end);
    if (!ok) {
      return std::unexpected(ok.error().display());
    }
  }
  return segments.size();
}

}  // namespace

ExportDone export_stems_job(const model::Timeline& project, const std::filesystem::path& folder,
                            const media::ExportFormat& format, toolkit::Language language) {
  const auto t0 = std::chrono::steady_clock::now();
  ExportDone m;
  // Exceptions thrown while writing are caught here, so the job still replies with an ExportDone
  // and its elapsed time.
  try {
    auto n = write_stems(project, folder, format);
    if (n) {
      m.result = toolkit::tr_format(language, kExportedStemsText, *n);
    } else {
      m.result = std::unexpected(std::move(n.error()));
    }
  } catch (const std::exception& e) {
    m.result = std::unexpected(std::string(e.what()));
  }
  m.elapsed_ms = elapsed_ms_since(t0);
  return m;
}

ExportDone export_segments_job(const model::Timeline& project, const std::filesystem::path& folder,
                               const media::ExportFormat& format, bool include_intro,
                               toolkit::Language language) {
  const auto t0 = std::chrono::steady_clock::now();
  ExportDone m;
  try {
    auto n = write_segments(project, folder, format, include_intro);
    if (n) {
      m.result = toolkit::tr_format(language, kExportedSegmentsText, *n);
    } else {
      m.result = std::unexpected(std::move(n.error()));
    }
  } catch (const std::exception& e) {
    m.result = std::unexpected(std::string(e.what()));
  }
  m.elapsed_ms = elapsed_ms_since(t0);
  return m;
}

// ---- spawners -----------------------------------------------------------------

void spawn_export_mixdown(App& app, const media::ExportFormat& format, bool selection_only) {
  const model::Timeline& project = app.doc.project;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  // A selection export needs a selection that selection_counts accepts. Its start and end become
  // the render range as they stand.
  if (selection_only) {
    if (!model::selection_counts(project.selection)) {
      error_toast(app, kNoSelectionText);
      return;
    }
    start = project.selection.start;
    end = project.selection.end;
  } else {
    // A full mixdown renders from frame 0 to the project's end. An end of 0 means there is no
    // audio and stops before the dialog.
    end = model::project_end_frame(project.tracks);
    if (end == 0) {
      error_toast(app, kNoAudioText);
      return;
    }
  }
  // Language and description are fixed now and copied into the callback, so the job's texts use
  // the language set when the dialog opened.
  const toolkit::Language language = app.settings.language;
  const std::string_view description = export_format_description(format);
  const std::string_view ext = media::export_format_extension(format);
  platform::FileDialogRequest r;
  r.kind = platform::FileDialogKind::SaveFile;
  r.title = toolkit::tr_format(
      language, selection_only ? kExportSelectionTitle : kExportMixdownTitle, description);
  r.filters = {platform::FileFilter{std::string(description), {std::string(ext)}}};
  // The suggested name and the filter both use the format's extension, as "vorlane_mix." followed
  // by it.
  r.suggested_name =
      fmt::format("{}.{}", selection_only ? "vorlane_selection" : "vorlane_mix", ext);
  // [=] copies start, end, format, language and description. The description is a string_view into
  // a literal returned by export_format_description, so it outlives the dialog.
  open_export_dialog(app, std::move(r), [=](App& a, const std::filesystem::path& path) {
    start_export(
        a,
        [copy = model::clone_timeline(a.doc.project), path, format, start, end,
         language](const JobReply& reply) {
          reply.send(export_mixdown_job(copy, path, format, start, end, language));
        },
        toolkit::tr_format(language, kExportingText, description));
  });
}

void spawn_export_stems(App& app, const media::ExportFormat& format) {
  const model::Timeline& project = app.doc.project;
  // Stems only need a project end above frame 0 here. A project whose tracks are all muted passes
  // this check and fails later inside write_stems.
  if (model::project_end_frame(project.tracks) == 0) {
    error_toast(app, kNoStemAudioText);
    return;
  }
  const toolkit::Language language = app.settings.language;
  const std::string_view description = export_format_description(format);
  platform::FileDialogRequest r;
  r.kind = platform::FileDialogKind::Folder;
  r.title = toolkit::tr_format(language, kStemFolderTitle, description);
  open_export_dialog(app, std::move(r), [=](App& a, const std::filesystem::path& folder) {
    start_export(
        a,
        [copy = model::clone_timeline(a.doc.project), folder, format,
         language](const JobReply& reply) {
          reply.send(export_stems_job(copy, folder, format, language));
        },
        toolkit::tr_format(language, kExportingStemsText, description));
  });
}

void spawn_export_segments(App& app, const media::ExportFormat& format, bool include_intro) {
  const model::Timeline& project = app.doc.project;
  // The segments are split here only to count them for the empty check and the titles. The job
  // splits again from its own clone, so the shown count can differ if markers change while the
  // dialog is open.
  const std::size_t count = model::split_segments_by_markers(project, include_intro).size();
  if (count == 0) {
    error_toast(app, kNoMarkersText);
    return;
  }
  const toolkit::Language language = app.settings.language;
  const std::string_view description = export_format_description(format);
  platform::FileDialogRequest r;
  r.kind = platform::FileDialogKind::Folder;
  r.title = toolkit::tr_format(language, kSegmentFolderTitle, count, description);
  open_export_dialog(app, std::move(r), [=](App& a, const std::filesystem::path& folder) {
    start_export(
        a,
        [copy = model::clone_timeline(a.doc.project), folder, format, include_intro,
         language](const JobReply& reply) {
          reply.send(export_segments_job(copy, folder, format, include_intro, language));
        },
        toolkit::tr_format(language, kExportingSegmentsText, count, description));
  });
}

}  // namespace vorlane::ui::shell
