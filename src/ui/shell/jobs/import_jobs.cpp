/*
 * Starts the shell's file jobs from the UI thread and holds the bodies those jobs run elsewhere:
 * audio import, project open and project save. Each spawner hands `start_job` a lambda that builds
 * one message and sends it through the reply, plus a `JobFailure` that builds the same message
 * type around an error string. Only when `start_job` reports a start does the spawner bump
 * `jobs_in_flight` and show a status. Imports of one request share an `ImportBatch`, each job
 * carrying the batch id and its slot index, and saves capture `project_serial` so that a result
 * meant for a project since replaced can be told apart.
 */
#include "ui/shell/jobs/import_jobs.hpp"

#include <fmt/format.h>

#include <chrono>

#include "core/utf8.hpp"
#include "media/media_import.hpp"
#include "project/project_io.hpp"
#include "ui/shell/jobs/job_services.hpp"
#include "ui/toolkit/local_format.hpp"

namespace vorlane::ui::shell {

const toolkit::LocalText kDecodingText{"Đang giải mã '{}' vào mmap...", "Decoding '{}' to mmap...",
                                       "「{}」を mmap へデコード中…", "正在将「{}」解码至 mmap…",
                                       "'{}'을(를) mmap으로 디코딩 중…"};
const toolkit::LocalText kOpeningProjectText{"Đang mở dự án '{}'...", "Opening project '{}'...",
                                             "プロジェクト「{}」を開いています…",
                                             "正在打开项目「{}」…", "프로젝트 '{}' 여는 중…"};
const toolkit::LocalText kSavingText{"Đang lưu '{}'...", "Saving '{}'...", "「{}」を保存中…",
                                     "正在保存「{}」…", "'{}' 저장 중…"};
const toolkit::LocalText kImportDialogTitle{
    "Mở tệp âm thanh (WAV, MP3, FLAC, OGG, M4A, AAC, AIFF)",
    "Import Audio Files (WAV, MP3, FLAC, OGG, M4A, AAC, AIFF)",
    "オーディオファイルを読み込み (WAV, MP3, FLAC, OGG, M4A, AAC, AIFF)",
    "导入音频文件 (WAV, MP3, FLAC, OGG, M4A, AAC, AIFF)",
    "오디오 파일 가져오기 (WAV, MP3, FLAC, OGG, M4A, AAC, AIFF)"};
const toolkit::LocalText kOpenDialogTitle{
    "Mở dự án Vorlane (.vorlane)", "Open Vorlane Project (.vorlane)",
    "Vorlane プロジェクトを開く (.vorlane)", "打开 Vorlane 项目 (.vorlane)",
    "Vorlane 프로젝트 열기 (.vorlane)"};
const toolkit::LocalText kSaveDialogTitle{
    "Lưu dự án Vorlane (.vorlane)", "Save Vorlane Project (.vorlane)",
    "Vorlane プロジェクトを保存 (.vorlane)", "保存 Vorlane 项目 (.vorlane)",
    "Vorlane 프로젝트 저장 (.vorlane)"};

const toolkit::LocalText kSaveTargetGoneText{
    "chưa lưu gì: một dự án khác đã được mở trong khi hộp thoại đang mở",
    "nothing was saved: another project was opened while the dialog was open",
    "保存されていません：ダイアログを開いている間に別のプロジェクトが開かれました",
    "未保存：对话框打开期间已打开另一个项目",
    "저장되지 않았습니다: 대화 상자가 열려 있는 동안 다른 프로젝트가 열렸습니다"};

std::vector<toolkit::LocalText> import_job_texts() {
  return {kDecodingText,    kOpeningProjectText, kSavingText,        kImportDialogTitle,
          kOpenDialogTitle, kSaveDialogTitle,    kSaveTargetGoneText};
}

namespace {

const platform::FileFilter kAudioFilter{
    "Audio", {"wav", "mp3", "flac", "ogg", "m4a", "aac", "aiff", "aif", "caf"}};
const platform::FileFilter kProjectFilter{"Vorlane Project", {"vorlane"}};

constexpr std::string_view kImportFallbackName = "file";
constexpr std::string_view kProjectFallbackName = "project.vorlane";

/// The position of the dot that starts the extension of `name`, or npos.
std::size_t extension_dot(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // A leading dot does not start an extension, so ".vorlane" has none, while "a.b.wav" gives 3,
  // the last dot.
  return dot == 0 ? std::string::npos : dot;
}

/// An import's error: the file's name leads, so that among several files
/// the toast says which one failed.
std::string import_error_text(const std::filesystem::path& path, std::string_view error) {
  return fmt::format("'{}': {}", path.filename().string(), error);
}

/// Starts the import of one file of `batch`; whether it started.
bool start_import_job(App& app, const std::filesystem::path& path, ImportBatch& batch) {
  const std::uint32_t rate = app.doc.project.sample_rate;
  const std::uint64_t id = batch.id;
  // The slot index is read before the slot is added at the `emplace_back` below, so it names that
  // new slot: with two slots already there, this file gets index 2.
  const std::size_t index = batch.arrived.size();
  const bool started = start_job(
      app,
      [path, rate, id, index](const JobReply& reply) {
        // The job captures only values (path, rate, id, index) read here on the UI thread, so its
        // body never touches `app`.
        ImportDone m = import_job(path, rate);
        m.batch = id;
        m.index = index;
        reply.send(std::move(m));
      },
      import_failure(path, id, index));
  if (!started) {
    return false;
  }
  // The slot is added only after a successful start, because `on_import` places results in order
  // only while slots are filled, and a slot that never fills would hold back every later file of
  // the batch.
  batch.arrived.emplace_back();
  ++app.jobs.jobs_in_flight;
  set_status(app,
             toolkit::tr_format(app.settings.language, kDecodingText,
                                path_display_name(path, kImportFallbackName)),
             kStatusInfo);
  return true;
}

}  // namespace

bool has_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  return extension_dot(name) != std::string::npos;
}

bool has_project_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = extension_dot(name);
  if (dot == std::string::npos) {
    return false;
  }
  const std::string_view ext = std::string_view(name).substr(dot + 1);
  constexpr std::string_view kExt = "vorlane";
  return ext.size() == kExt.size() &&
         std::equal(ext.begin(), ext.end(), kExt.begin(), [](char a, char b) {
           // Only `a` is lowered, and only for ASCII letters; `b` comes from the all-lowercase
           // constant. "Mix.VORLANE" matches, and "mix.vorlanes" already fails the size check.
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

std::string path_display_name(const std::filesystem::path& path, std::string_view fallback) {
  std::string name = path.filename().string();
  // An empty last component, as for a path ending in a separator, also takes the fallback.
  if (name.empty() || !core::is_valid_utf8(name)) {
    return std::string(fallback);
  }
  return name;
}

std::filesystem::path save_target_for(std::filesystem::path chosen) {
  if (!has_extension(chosen)) {
    // `+=` appends to the whole path text: "mix" becomes "mix.vorlane", while "mix.txt" and
    // "mix.wav" stay as they are.
    chosen += ".vorlane";
  }
  return chosen;
}

bool replaces_another_file(const std::filesystem::path& target,
                           const std::optional<std::filesystem::path>& open_project) {
  std::error_code ec;
  // `symlink_status` does not follow links, so a dangling symlink at `target` still counts as a
  // file there. A status that cannot be read counts as no file.
  if (!std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
    return false;
  }
  // With no open path, any existing file is another one. If `equivalent` fails, it yields false
  // with `ec` set, so the file counts as another one too.
  return !open_project || !std::filesystem::equivalent(target, *open_project, ec);
}

std::string saved_project_name(const std::filesystem::path& target, std::string_view fallback) {
  const std::string name = target.filename().string();
  if (!core::is_valid_utf8(name)) {
    return std::string(fallback);
  }
  const std::size_t dot = extension_dot(name);
  // "take.01.vorlane" gives "take.01", and ".vorlane" keeps its whole text because a leading dot
  // is no extension.
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// ---- jobs ---------------------------------------------------------------------

ImportDone import_job(const std::filesystem::path& path, std::uint32_t sample_rate) {
  const auto start = std::chrono::steady_clock::now();
  ImportDone m;
  // Every failure text starts with the file name, the same form `import_failure` builds, so the
  // toast says which file of a batch failed.
  const auto failed = [&path](std::string_view error) {
    return std::unexpected(import_error_text(path, error));
  };
  try {
    auto asset = media::import_audio_file(path, sample_rate);
    if (asset) {
      m.result = std::move(*asset);
    } else {
      m.result = failed(asset.error().display());
    }
  } catch (const std::exception& e) {
    m.result = failed(e.what());
  }
  // Elapsed time is filled on failure as well as on success.
  m.elapsed_ms = elapsed_ms_since(start);
  return m;
}

SaveDone project_save_job(const model::Timeline& project, const std::filesystem::path& target) {
  const auto start = std::chrono::steady_clock::now();
  SaveDone m;
  // The name is taken from `target` before writing; the project's own name is used only when the
  // file name is not valid UTF-8.
  m.name = saved_project_name(target, project.name);
  // The edit count at save time lets `on_save` clear the unsaved mark only when no edit came in
  // while the file was written.
  m.edits = project.edits;
  try {
    auto saved = project::save_project(project, target);
    if (saved) {
      m.result = target;
    } else {
      m.result = std::unexpected(saved.error().display());
    }
  } catch (const std::exception& e) {
    m.result = std::unexpected(std::string(e.what()));
  }
  m.elapsed_ms = elapsed_ms_since(start);
  return m;
}

ProjectLoaded project_load_job(const std::filesystem::path& path) {
  ProjectLoaded m;
  // The error is preset so that, if the callback is never called, the message still carries an
  // error; `elapsed_ms` then keeps its default.
  m.result = std::unexpected(std::string("no result"));
  try {
    project::read_project_file(path,
                               [&m](project::ProjectLoadResult r) {
                                 if (r.project) {
                                   m.result = std::move(r.project);
                                 } else {
                                   m.result = std::unexpected(std::move(r.error));
                                 }
                                 m.elapsed_ms = r.elapsed_ms;
                               },
                               {});
  } catch (const std::exception& e) {
    m.result = std::unexpected(std::string(e.what()));
  }
  return m;
}

// ---- failures -----------------------------------------------------------------

JobFailure import_failure(std::filesystem::path path, std::uint64_t batch, std::size_t index) {
  // The path is moved into the closure so that the failure message can be built after the
  // spawner's locals are gone.
  return [path = std::move(path), batch, index](std::string failure) -> AppMessage {
    ImportDone m;
    m.result = std::unexpected(import_error_text(path, failure));
    m.batch = batch;
    m.index = index;
    return m;
  };
}

JobFailure save_failure(std::uint64_t project_serial) {
  return [project_serial](std::string failure) -> AppMessage {
    SaveDone m;
    m.result = std::unexpected(std::move(failure));
    m.project_serial = project_serial;
    return m;
  };
}

JobFailure open_failure() {
  return [](std::string failure) -> AppMessage {
    ProjectLoaded m;
    m.result = std::unexpected(std::move(failure));
    return m;
  };
}

// ---- spawners -----------------------------------------------------------------

void show_import_dialog(App& app) {
  platform::FileDialogRequest r;
  r.kind = platform::FileDialogKind::OpenFiles;
  r.title = toolkit::tr(app.settings.language, kImportDialogTitle);
  r.filters = {kAudioFilter};
  open_file_dialog(
      app, std::move(r), kImportErrorPrefix,
      [](App& a, std::vector<std::filesystem::path> paths) { spawn_import(a, std::move(paths)); });
}

void spawn_import(App& app, std::vector<std::filesystem::path> paths) {
  ImportBatch batch;
  // Each request gets the next id; `on_import` treats batch 0 as having no batch and places such a
  // result at once.
  batch.id = app.jobs.next_import_batch++;
  for (const std::filesystem::path& p : paths) {
    // Project files open instead of importing and take no slot in the batch.
    if (has_project_extension(p)) {
      spawn_project_load(app, p);
    } else {
      start_import_job(app, p, batch);
    }
  }
  // A batch is kept only when at least one import started, so a request of only project files or
  // failed starts leaves nothing to wait for.
  if (!batch.arrived.empty()) {
    app.jobs.import_batches.push_back(std::move(batch));
  }
}

void show_open_project_dialog(App& app) {
  platform::FileDialogRequest r;
  r.kind = platform::FileDialogKind::OpenFile;
  r.title = toolkit::tr(app.settings.language, kOpenDialogTitle);
  r.filters = {kProjectFilter};
  open_file_dialog(app, std::move(r), kOpenProjectErrorPrefix,
                   [](App& a, std::vector<std::filesystem::path> paths) {
                     spawn_project_load(a, std::move(paths.front()));
                   });
}

void spawn_project_load(App& app, std::filesystem::path path) {
  // Without job services no job is started and the status stays as it was.
  if (job_services(app) == nullptr) {
    return;
  }
  // Playback and a running recording go on: both stop only once the opened
  // project is taken in (`on_project_loaded`), for an open that fails leaves
  // the project they play and record for, and someone recording over its
  // tracks goes on hearing them.
  const std::string shown = path_display_name(path, kProjectFallbackName);
  const bool started = start_job(
      app, [path = std::move(path)](const JobReply& reply) { reply.send(project_load_job(path)); },
      open_failure());
  if (!started) {
    return;
  }
  ++app.jobs.jobs_in_flight;
  set_status(app, toolkit::tr_format(app.settings.language, kOpeningProjectText, shown),
             kStatusInfo);
}

namespace {

/// Starts the job that saves the project as it is now to `target`.
void start_project_save(App& app, const std::filesystem::path& target) {
  // The serial is read before the job starts, so `on_save` can tell whether the project it saved
  // is still the open one.
  const std::uint64_t serial = app.doc.project_serial;
  const bool started = start_job(
      app,
      [copy = model::clone_timeline(app.doc.project), target, serial](const JobReply& reply) {
        SaveDone m = project_save_job(copy, target);
        m.project_serial = serial;
        reply.send(std::move(m));
      },
      save_failure(serial));
  if (!started) {
    return;
  }
  ++app.jobs.jobs_in_flight;
  set_status(app,
             toolkit::tr_format(app.settings.language, kSavingText,
                                path_display_name(target, kProjectFallbackName)),
             kStatusInfo);
}

/// The save dialog, starting on the name `suggested`; the project saves to
/// the chosen name once it returns.
void show_save_dialog(App& app, std::string suggested) {
  platform::FileDialogRequest r;
  r.kind = platform::FileDialogKind::SaveFile;
  r.title = toolkit::tr(app.settings.language, kSaveDialogTitle);
  r.filters = {kProjectFilter};
  r.suggested_name = std::move(suggested);
  // Captured when the dialog opens; the check in the callback compares it with the serial when the
  // dialog returns.
  const std::uint64_t serial = app.doc.project_serial;
  open_file_dialog(
      app, std::move(r), kSaveErrorPrefix,
      [serial](App& a, std::vector<std::filesystem::path> paths) {
        if (a.doc.project_serial != serial) {
          // Another project came in meanwhile; the name was for the one
          // before, and the user must not believe it saved.
          set_status(a,
                     fmt::format("{}{}", kSaveErrorPrefix,
                                 toolkit::tr(a.settings.language, kSaveTargetGoneText)),
                     kStatusError);
          return;
        }
        const std::filesystem::path target = save_target_for(paths.front());
        // The dialog asked before replacing the name chosen in it; the name
        // with ".vorlane" added is another file, which it never saw. When
        // that one is there and is not this project, the dialog comes back on
        // it, and asks this time.
        if (target != paths.front() && replaces_another_file(target, a.doc.project.file_path)) {
          // The dialog reopens on the full target name and captures the serial anew, so the user
          // is asked before that file is replaced.
          show_save_dialog(a, target.string());
          return;
        }
        start_project_save(a, target);
      });
}

}  // namespace

void spawn_project_save(App& app, bool save_as) {
  const model::Timeline& project = app.doc.project;
  // A project never saved has no path, so it always goes through the dialog.
  if (save_as || !project.file_path) {
    // The dialog starts on the project name with the extension, for example "Demo" gives
    // "Demo.vorlane".
    show_save_dialog(app, project.name + ".vorlane");
  } else {
    start_project_save(app, *project.file_path);
  }
}

}  // namespace vorlane::ui::shell
