#include "ui/shell/jobs/job_messages.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "model/tracks.hpp"
#include "ui/shell/jobs/job_services.hpp"
#include "ui/shell/jobs/recording_finish.hpp"
#include "ui/timeline/timeline_panel.hpp"
#include "ui/toolkit/local_format.hpp"
#include "update/update_platform.hpp"

namespace vorlane::ui::shell {

const toolkit::LocalText kImportedText{
    "Đã mở '{}' ({:.2f}s) trong {:.0f}ms", "Imported '{}' ({:.2f}s) in {:.0f}ms",
    "「{}」({:.2f}s) を {:.0f}ms で読み込みました", "已导入「{}」({:.2f}s) · 耗时 {:.0f}ms",
    "'{}' ({:.2f}s) 가져옴 ({:.0f}ms)"};
const toolkit::LocalText kExportDoneText{"{} trong {:.0f}ms", "{} in {:.0f}ms", "{} ({:.0f}ms)",
                                         "{} · 耗时 {:.0f}ms", "{} ({:.0f}ms)"};
const toolkit::LocalText kSavedText{
    "Đã lưu dự án '{}.vorlane' trong {:.0f}ms", "Saved project '{}.vorlane' in {:.0f}ms",
    "プロジェクト「{}.vorlane」を {:.0f}ms で保存しました",
    "已保存项目「{}.vorlane」· 耗时 {:.0f}ms", "프로젝트 '{}.vorlane' 저장 완료 ({:.0f}ms)"};
const toolkit::LocalText kOpenedText{"Đã mở dự án '{}' ({} tracks, {} markers) trong {:.0f}ms",
                                     "Opened '{}' ({} tracks, {} markers) in {:.0f}ms",
                                     "「{}」({} トラック, {} マーカー) を {:.0f}ms で開きました",
                                     "已打开「{}」（{} 轨道，{} 标记）· 耗时 {:.0f}ms",
                                     "'{}' 열기 완료 ({} 트랙, {} 마커 · {:.0f}ms)"};
const toolkit::LocalText kScanDoneText{
    "Tìm thấy {} Audio Units ({} bên thứ 3 + {} Apple Studio) trong {:.0f}ms",
    "Found {} Audio Units ({} 3rd-party + {} Apple Studio) in {:.0f}ms",
    "{} 個の Audio Units を検出（サードパーティ {} + Apple {} · {:.0f}ms）",
    "共发现 {} 个 Audio Units（第三方 {} + Apple {}）· 耗时 {:.0f}ms",
    "{}개 Audio Units 감지됨 (서드파티 {} + Apple {} · {:.0f}ms)"};
const toolkit::LocalText kUpdateAvailableText{
    "Đã có phiên bản Vorlane v{} mới!", "Vorlane v{} update is available!",
    "Vorlane v{} のアップデートが利用可能です。", "发现新版本 Vorlane v{}！",
    "Vorlane v{} 업데이트를 사용할 수 있습니다!"};
const toolkit::LocalText kUpToDateText{
    "Bạn đang dùng bản mới nhất (v{}).", "Vorlane v{} is up to date.", "Vorlane v{} は最新です。",
    "当前已是最新版本 (v{})。", "현재 최신 버전(v{})을 사용 중입니다."};
const toolkit::LocalText kInstalledText{
    "Đã cập nhật lên Vorlane v{}. Đang khởi động lại…", "Updated to Vorlane v{}. Restarting…",
    "Vorlane v{} に更新しました。再起動しています…", "已更新至 Vorlane v{}，正在重启…",
    "Vorlane v{} 업데이트 완료. 다시 시작하는 중…"};
const toolkit::LocalText kArchiveSavedText{
    "Đã tải và xác thực Vorlane v{} ({}).", "Downloaded & verified Vorlane v{} ({}).",
    "Vorlane v{} をダウンロード・検証しました ({})。", "已下载并校验 Vorlane v{} ({})。",
    "Vorlane v{} 다운로드 및 검증 완료 ({})."};

std::vector<toolkit::LocalText> job_message_texts() {
  return {kImportedText,        kExportDoneText, kSavedText,     kOpenedText,      kScanDoneText,
          kUpdateAvailableText, kUpToDateText,   kInstalledText, kArchiveSavedText};
}

namespace {

void info(App& app, const std::string& text) {
  set_status(app, text, kStatusInfo);
}
void error(App& app, std::string_view prefix, const std::string& text) {
  set_status(app, fmt::format("{}{}", prefix, text), kStatusError);
}

// One import result applied: a new track, or an error toast. Within a batch
// an error's toast stands over the later successes, and the view is fitted
// to the whole project after each of its tracks when its first one went
// into an empty project.
void place_import(App& app, ImportDone& m, ImportBatch* batch) {
  if (!m.result || !*m.result) {
    error(app, kImportErrorPrefix, m.result ? std::string("no audio") : m.result.error());
    if (batch != nullptr) {
      batch->error_shown = true;
    }
    return;
  }
  model::AssetHandle asset = std::move(*m.result);
  const std::string name = asset->name();
  const double seconds = static_cast<double>(asset->total_frames()) /
                         static_cast<double>(std::max<std::uint32_t>(asset->sample_rate(), 1));
  model::Timeline& project = app.doc.project;
  const bool into_empty = project.tracks.empty();
  const std::uint64_t track = model::add_track(project, std::move(asset), 0);
  app.ui.view.selected_track = track;
  bool fit = into_empty;
  if (batch != nullptr) {
    batch->fit_view = batch->fit_view || into_empty;
    fit = batch->fit_view;
  }
  if (fit) {
    timeline::zoom_to_fit(app.ui.view, project);
  }
  if (batch == nullptr || !batch->error_shown) {
    info(app,
         toolkit::tr_format(app.settings.language, kImportedText, name, seconds, m.elapsed_ms));
  }
}

void on_import(App& app, ImportDone& m) {
  std::vector<ImportBatch>& batches = app.jobs.import_batches;
  const auto it = std::ranges::find(batches, m.batch, &ImportBatch::id);
  if (m.batch == 0 || it == batches.end() || m.index >= it->arrived.size()) {
    place_import(app, m, nullptr);
    return;
  }
  it->arrived[m.index] = std::move(m);
  // The results that are next in the chosen order go in now; a later file
  // that finished first waits for the ones before it.
  ImportBatch& b = *it;
  while (b.placed < b.arrived.size() && b.arrived[b.placed]) {
    place_import(app, *b.arrived[b.placed], &b);
    b.arrived[b.placed].reset();
    ++b.placed;
  }
  if (b.placed == b.arrived.size()) {
    batches.erase(it);
  }
}

void on_export(App& app, ExportDone& m) {
  if (!m.result) {
    error(app, kExportErrorPrefix, m.result.error());
    return;
  }
  info(app, toolkit::tr_format(app.settings.language, kExportDoneText, *m.result, m.elapsed_ms));
}

void on_save(App& app, SaveDone& m) {
  if (!m.result) {
    error(app, kSaveErrorPrefix, m.result.error());
    return;
  }
  // The file belongs to the project the save was started for; a project
  // opened since then keeps its own path and name. Edits made while the
  // file was written are not in it, so they keep the unsaved mark; a new
  // selection is no edit (nothing of it is saved).
  model::Timeline& project = app.doc.project;
  if (m.project_serial == app.doc.project_serial) {
    project.file_path = *m.result;
    project.name = m.name;
    if (project.edits == m.edits) {
      project.modified = false;
    }
  }
  info(app, toolkit::tr_format(app.settings.language, kSavedText, m.name, m.elapsed_ms));
}

void on_project_loaded(App& app, ProjectLoaded& m) {
  if (!m.result) {
    error(app, kOpenProjectErrorPrefix, m.result.error());
    return;
  }
  if (!*m.result) {
    error(app, kOpenProjectErrorPrefix, "no project");
    return;
  }
  adopt_project(app, std::move(**m.result));
  const model::Timeline& project = app.doc.project;
  if (app.hooks.clear_spectrogram_cache) {
    app.hooks.clear_spectrogram_cache(app);
  }
  timeline::TimelineViewState& view = app.ui.view;
  view = timeline::TimelineViewState{};
  if (!project.tracks.empty()) {
    view.selected_track = project.tracks.front().id;
  }
  timeline::zoom_to_fit(view, project);
  if (output_stream_open(app.audio.engine)) {
    app.audio.engine.stop_transport();
  }
  sync_engine_snapshot(app);
  info(app, toolkit::tr_format(app.settings.language, kOpenedText, project.name,
                               project.tracks.size(), project.markers.size(), m.elapsed_ms));
}

void on_scan(App& app, AuScanDone& m) {
  app.audio.au_scan_in_flight = false;
  if (m.error) {
    // The catalogue stays as it was; the browser's next opening scans again
    // when there is none.
    error(app, kAuScanErrorPrefix, *m.error);
    return;
  }
  const std::size_t total = m.components.size();
  const auto others = static_cast<std::size_t>(
      std::count_if(m.components.begin(), m.components.end(), [](const plugins::AuComponent& c) {
        return c.component_manufacturer != plugins::kAppleManufacturer;
      }));
  app.audio.plugin_list = std::move(m.components);
  info(app, toolkit::tr_format(app.settings.language, kScanDoneText, total, others,
                               total - std::min(others, total), m.elapsed_ms));
}

void on_update_check(App& app, UpdateCheckDone& m) {
  UpdateGroup& u = app.update;
  u.update_check_in_flight = false;
  if (!m.result) {
    u.update_error = m.result.error();
    if (m.user_initiated) {
      set_status(app, m.result.error(), kStatusError);
    }
    return;
  }
  u.update_error.reset();
  if (u.update_check && u.update_check->latest_version != m.result->latest_version) {
    u.update_package_saved = false;  // a package of another version
  }
  u.update_available = m.result->update_available;
  u.update_required = m.result->update_required;
  const std::string version = m.result->latest_version;
  u.update_check = std::move(*m.result);
  if (u.update_required) {
    app.overlay.tour_state = kTourOff;
    open_modal(app, SoftwareUpdateModal{});
  }
  if (u.update_available) {
    info(app, toolkit::tr_format(app.settings.language, kUpdateAvailableText, version));
  } else if (m.user_initiated) {
    info(app, toolkit::tr_format(app.settings.language, kUpToDateText, update::app_version));
  }
}

void on_update_install(App& app, UpdateInstallDone& m) {
  UpdateGroup& u = app.update;
  u.update_install_in_flight = false;
  if (!m.result) {
    u.update_error = m.result.error();
    set_status(app, m.result.error(), kStatusError);
    return;
  }
  const update::UpdateInstallOutcome& o = *m.result;
  if (o.kind == update::UpdateInstallOutcome::Kind::SavedZip) {
    u.update_package_saved = true;
  }
  std::string text = o.kind == update::UpdateInstallOutcome::Kind::Installed
                         ? toolkit::tr_format(app.settings.language, kInstalledText, o.version)
                         : toolkit::tr_format(app.settings.language, kArchiveSavedText, o.version,
                                              o.path.string());
  u.update_install_status = text;
  info(app, text);
}

}  // namespace

void adopt_project(App& app, model::Timeline project) {
  // The open window stays (a new project keeps it), but what it was
  // measuring of the old project is of no use any more; it asks again for
  // the new one.
  app.overlay.measures.cancel_running();
  // The takes of the old project will not be placed: the one still
  // recording and those still being finished are given up (no toast: the
  // replacement's own toast says what happened).
  give_up_recording(app);
  give_up_finishing_takes(app);
  app.doc.project = std::move(project);
  ++app.doc.project_serial;
  // A new or opened project starts at a low revision that the engine may
  // already have published for the old one: its next hand-over must build
  // the new project's snapshot whatever the numbers say.
  if (app.audio.engine.output) {
    app.audio.engine.output->published_revision = 0;
  }
  // The delay compensation shown is the old project's until the mixer
  // renders this one.
  app.audio.engine.forget_latency();
}

bool counts_as_job(const AppMessage& message) noexcept {
  return !std::holds_alternative<UpdateCheckDone>(message) &&
         !std::holds_alternative<UpdateInstallDone>(message);
}

void apply_app_message(App& app, AppMessage message) {
  if (counts_as_job(message) && app.jobs.jobs_in_flight > 0) {
    --app.jobs.jobs_in_flight;
  }
  std::visit(
      [&app](auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, ImportDone>) {
          on_import(app, m);
        } else if constexpr (std::is_same_v<M, ExportDone>) {
          on_export(app, m);
        } else if constexpr (std::is_same_v<M, SaveDone>) {
          on_save(app, m);
        } else if constexpr (std::is_same_v<M, ProjectLoaded>) {
          on_project_loaded(app, m);
        } else if constexpr (std::is_same_v<M, AuScanDone>) {
          on_scan(app, m);
        } else if constexpr (std::is_same_v<M, UpdateCheckDone>) {
          on_update_check(app, m);
        } else if constexpr (std::is_same_v<M, UpdateInstallDone>) {
          on_update_install(app, m);
        } else {
          apply_recording_done(app, m);
        }
      },
      message);
}

void poll_app_messages(App& app) {
  while (auto m = app.jobs.job_rx.try_receive()) {
    apply_app_message(app, std::move(*m));
  }
}

}  // namespace vorlane::ui::shell
