#include "ui/shell/operations/apply_command.hpp"
#include "ui/shell/operations/key_actions.hpp"

// Index: texts; helpers (rate, toasts, scope, zoom, seeks); the editing
// algorithms (mark in/out, clip at playhead, nudge, delete, track switches);
// the menu's device, export and tool-window helpers; shared operations
// (playhead, play/pause, recording, marker, automation lane); apply_command;
// pure helpers (find_clip_at, formatting).

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "dsp/numeric.hpp"
#include "engine/output_stream.hpp"
#include "engine/output_switch.hpp"
#include "engine/recorder.hpp"
#include "media/generators.hpp"
#include "media/noise_profile_learner.hpp"
#include "model/navigation.hpp"
#include "model/tracks.hpp"
#include "ui/shell/app/settings_files.hpp"
#include "ui/shell/app/ui_language.hpp"
#include "ui/shell/commands/menu_model.hpp"
#include "ui/shell/commands/menu_texts.hpp"
#include "ui/shell/jobs/job_messages.hpp"
#include "ui/shell/jobs/jobs.hpp"
#include "ui/shell/jobs/recording_finish.hpp"
#include "ui/shell/modals/modal_actions.hpp"
#include "ui/shell/modals/modal_layer.hpp"
#include "ui/shell/modals/quick_tour.hpp"
#include "ui/shell/operations/app_keyboard.hpp"
#include "ui/shell/operations/key_actions.hpp"
#include "ui/shell/operations/menu_commands.hpp"
#include "ui/timeline/timeline_panel.hpp"
#include "ui/timeline/view_navigation.hpp"
#include "ui/toolkit/time_format.hpp"

namespace vorlane::ui::shell {
namespace {

using toolkit::LocalText;

// ---- texts -----------------------------------------------------------------

constexpr LocalText kSplitText{"Đã tách clip tại đầu phát.", "Split clip at playhead.",
                               "再生ヘッドでクリップを分割しました。", "已在播放头处分割片段。",
                               "재생 헤드에서 클립을 분할했습니다."};
constexpr LocalText kRippleTrimStartText{
    "Đã cắt đầu clip tới đầu phát (ripple).", "Ripple trimmed clip start to playhead.",
    "クリップの先頭を再生ヘッドまでリップルトリムしました。", "已波纹修剪片段开头至播放头。",
    "클립 시작을 재생 헤드까지 리플 트림했습니다."};
constexpr LocalText kTrimStartText{
    "Đã cắt đầu clip tới đầu phát.", "Trimmed clip start to playhead.",
    "クリップの先頭を再生ヘッドまでトリムしました。", "已修剪片段开头至播放头。",
    "클립 시작을 재생 헤드까지 트림했습니다."};
constexpr LocalText kRippleTrimEndText{
    "Đã cắt cuối clip tại đầu phát (ripple).", "Ripple trimmed clip end at playhead.",
    "再生ヘッドでクリップの末尾をリップルトリムしました。", "已在播放头处波纹修剪片段结尾。",
    "재생 헤드에서 클립 끝을 리플 트림했습니다."};
constexpr LocalText kTrimEndText{"Đã cắt cuối clip tại đầu phát.", "Trimmed clip end at playhead.",
                                 "再生ヘッドでクリップの末尾をトリムしました。",
                                 "已在播放头处修剪片段结尾。",
                                 "재생 헤드에서 클립 끝을 트림했습니다."};
constexpr LocalText kMarkInText{
    "Đã đặt Mark In ({}) — nhấn O để đặt Mark Out.", "Set Mark In ({}) — press O for Mark Out.",
    "マークイン ({}) を設定しました — O でマークアウト。", "已设置入点 ({}) — 按 O 设置出点。",
    "마크 인 ({}) 설정됨 — O를 눌러 마크 아웃."};
constexpr LocalText kMarkOutText{"Đã chọn {} → {} ({:.2f}s).", "Selected {} → {} ({:.2f}s).",
                                 "{} → {} を選択しました ({:.2f}秒)。",
                                 "已选择 {} → {}（{:.2f} 秒）。", "{} → {} 선택됨 ({:.2f}초)."};
constexpr LocalText kSelectedClipText{"Đã chọn clip '{}'.", "Selected clip '{}'.",
                                      "クリップ '{}' を選択しました。", "已选择片段 '{}'。",
                                      "클립 '{}' 선택됨."};
constexpr LocalText kFadeInText{"Fade In · {:.2f}s", "Fade In · {:.2f}s", "フェードイン · {:.2f}秒",
                                "淡入 · {:.2f} 秒", "페이드 인 · {:.2f}초"};
constexpr LocalText kFadeOutText{"Fade Out · {:.2f}s", "Fade Out · {:.2f}s",
                                 "フェードアウト · {:.2f}秒", "淡出 · {:.2f} 秒",
                                 "페이드 아웃 · {:.2f}초"};
constexpr LocalText kSilenceNeedsRangeText{"Hãy chọn một vùng âm thanh trước khi áp dụng Silence.",
                                           "Select an audio range before applying Silence.",
                                           "無音化を適用する前にオーディオ範囲を選択してください。",
                                           "应用静音前请先选择音频范围。",
                                           "무음을 적용하기 전에 오디오 범위를 선택하세요."};
constexpr LocalText kNudgedText{"Đã dịch clip {:+}ms.", "Nudged clip {:+}ms.",
                                "クリップを {:+}ms 移動しました。", "已微移片段 {:+}ms。",
                                "클립을 {:+}ms 이동했습니다."};
constexpr LocalText kLoopSelectionText{"Đã bật lặp cho vùng chọn.", "Loop enabled for selection.",
                                       "選択範囲のループを有効にしました。", "已为选区启用循环。",
                                       "선택 영역 루프가 켜졌습니다."};
constexpr LocalText kFollowOnText{
    "Đã bật tự cuộn theo đầu phát.", "Auto-scroll with playhead enabled.",
    "再生ヘッドの自動スクロールを有効にしました。", "已启用跟随播放头自动滚动。",
    "재생 헤드 자동 스크롤이 켜졌습니다."};
constexpr LocalText kFollowOffText{
    "Đã tắt tự cuộn theo đầu phát.", "Auto-scroll with playhead disabled.",
    "再生ヘッドの自動スクロールを無効にしました。", "已停用跟随播放头自动滚动。",
    "재생 헤드 자동 스크롤이 꺼졌습니다."};
constexpr LocalText kSnapOnText{"Đã bật Smart Snap từ tính.", "Magnetic Smart Snap enabled.",
                                "マグネティック スマートスナップを有効にしました。",
                                "已启用磁性智能吸附。", "마그네틱 스마트 스냅이 켜졌습니다."};
constexpr LocalText kSnapOffText{"Đã tắt Smart Snap từ tính.", "Magnetic Smart Snap disabled.",
                                 "マグネティック スマートスナップを無効にしました。",
                                 "已停用磁性智能吸附。", "마그네틱 스마트 스냅이 꺼졌습니다."};
constexpr LocalText kMonoOnText{
    "Đã bật kiểm tra MONO (theo dõi pha).", "MONO Check enabled (phase monitoring).",
    "MONO チェックを有効にしました（位相モニタリング）。", "已启用 MONO 检查（相位监听）。",
    "MONO 체크 켜짐 (위상 모니터링)."};
constexpr LocalText kMonoOffText{"Đã tắt kiểm tra MONO (Stereo).", "MONO Check disabled (Stereo).",
                                 "MONO チェックを無効にしました（ステレオ）。",
                                 "已停用 MONO 检查（立体声）。", "MONO 체크 꺼짐 (스테레오)."};
constexpr LocalText kArmedText{"Đã bật ghi âm", "Record Armed", "録音待機オン", "已启用录音预备",
                               "녹음 준비됨"};
constexpr LocalText kDisarmedText{"Đã tắt ghi âm", "Record Disarmed", "録音待機オフ",
                                  "已取消录音预备", "녹음 준비 해제"};
constexpr LocalText kCreatedTrackText{"Đã tạo track Audio {}.", "Created track Audio {}.",
                                      "トラック Audio {} を作成しました。", "已创建轨道 Audio {}。",
                                      "트랙 Audio {}을(를) 만들었습니다."};
constexpr LocalText kUndoText{"Hoàn tác", "Undo", "元に戻す", "撤销", "실행 취소"};
constexpr LocalText kRedoText{"Làm lại", "Redo", "やり直し", "重做", "다시 실행"};
constexpr LocalText kCopiedText{"Đã sao chép vùng chọn.", "Copied selection.",
                                "選択範囲をコピーしました。", "已复制选区。",
                                "선택 영역을 복사했습니다."};
constexpr LocalText kCutText{"Đã cắt vùng chọn.", "Cut selection.", "選択範囲をカットしました。",
                             "已剪切选区。", "선택 영역을 잘라냈습니다."};
constexpr LocalText kPastedText{"Đã dán tại đầu phát.", "Pasted at playhead.",
                                "再生ヘッドに貼り付けました。", "已粘贴到播放头处。",
                                "재생 헤드에 붙여넣었습니다."};
constexpr LocalText kDuplicatedText{"Đã nhân bản clip.", "Duplicated clip.",
                                    "クリップを複製しました。", "已复制片段。",
                                    "클립을 복제했습니다."};
constexpr LocalText kRippleDeletedText{"Đã xóa vùng chọn (ripple).", "Ripple deleted selection.",
                                       "選択範囲をリップル削除しました。", "已波纹删除选区。",
                                       "선택 영역을 리플 삭제했습니다."};
constexpr LocalText kDeletedSelectionText{"Đã xóa vùng chọn.", "Deleted selection.",
                                          "選択範囲を削除しました。", "已删除选区。",
                                          "선택 영역을 삭제했습니다."};
constexpr LocalText kDeletedClipText{"Đã xóa clip.", "Deleted clip.", "クリップを削除しました。",
                                     "已删除片段。", "클립을 삭제했습니다."};
// The Japanese, Chinese and Korean texts name the time before the marker.
constexpr LocalText kMarkerAddedText{
    "Đã thêm marker '{0}' tại {1} (nhấp đúp vào cờ để đổi tên).",
    "Added marker '{0}' at {1} (double-click flag to rename).",
    "{1} にマーカー '{0}' を追加しました（フラグをダブルクリックで名前変更）。",
    "已在 {1} 添加标记 '{0}'（双击旗标可重命名）。",
    "{1}에 마커 '{0}' 추가됨 (깃발을 더블 클릭하여 이름 변경)."};
constexpr LocalText kAutomationText{
    "Tự động hóa âm lượng {0} cho '{1}' (nhấp để thêm điểm, kéo để chỉnh dB).",
    "Volume Automation {0} for '{1}' (click to add node, drag to adjust dB).",
    "'{1}' のボリュームオートメーション: {0}（クリックでノード追加、ドラッグで dB 調整）。",
    "'{1}' 的音量自动化{0}（点击添加节点，拖动调整 dB）。",
    "'{1}' 볼륨 오토메이션 {0} (클릭하여 노드 추가, 드래그하여 dB 조정)."};
constexpr LocalText kAutomationShownWord{"Bật", "enabled", "ON", "开启", "켜짐"};
constexpr LocalText kAutomationHiddenWord{"Tắt", "hidden", "OFF", "隐藏", "숨김"};

// ---- helpers ---------------------------------------------------------------

std::uint64_t rate_of(const model::Timeline& p) noexcept {
  return p.sample_rate == 0 ? 1 : p.sample_rate;
}

template <typename... Args>
void toast_tr(App& app, const LocalText& text, Args&&... args) {
  set_status(app,
             fmt::format(fmt::runtime(toolkit::tr(app.settings.language, text)),
                         std::forward<Args>(args)...),
             kStatusInfo);
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// position + delta frames, never below 0.
std::uint64_t offset_frame(std::uint64_t position, std::int64_t delta) noexcept {
  if (delta >= 0) {
    return saturating_add(position, static_cast<std::uint64_t>(delta));
  }
  const std::uint64_t back = static_cast<std::uint64_t>(-(delta + 1)) + 1;
  return position > back ? position - back : 0;
}

// rate x amount rounded to the nearest frame, halves away from zero.
std::int64_t frames_of(double rate, double amount) noexcept {
  return dsp::saturate_round<std::int64_t>(rate * amount);
}

// The target of one-track operations: the selected track, or all tracks.
struct Scope {
  bool one_track = false;
  std::uint64_t track_id = 0;
};
Scope scope_of(const timeline::TimelineViewState& v) noexcept {
  return v.selected_track ? Scope{true, *v.selected_track} : Scope{};
}

model::Selection selection_on_scope(const timeline::TimelineViewState& v, std::uint64_t start,
                                    std::uint64_t end) {
  if (v.selected_track) {
    return {model::SelectionKind::OneTrack, *v.selected_track, start, end};
  }
  return {model::SelectionKind::AllTracks, 0, start, end};
}

// The selected track when it exists, else the first track; none without tracks.
const model::Track* target_track(const model::Timeline& p,
                                 const timeline::TimelineViewState& v) noexcept {
  if (v.selected_track) {
    if (const model::Track* t = p.find_track(*v.selected_track)) {
      return t;
    }
  }
  return p.tracks.empty() ? nullptr : &p.tracks.front();
}

void zoom_about_centre(timeline::TimelineViewState& v, double factor) {
  timeline::zoom_about(v, factor, static_cast<double>(v.lane_width) / 2.0);
}

void zoom_to_selection_or_fit(App& app) {
  const model::Timeline& p = app.doc.project;
  if (model::selection_counts(p.selection)) {
    timeline::zoom_to_selection(app.ui.view, p.selection.start, p.selection.end, p.sample_rate);
  } else {
    timeline::zoom_to_fit(app.ui.view, p);
  }
}

const model::Clip* selected_clip(const model::Timeline& p,
                                 const timeline::TimelineViewState& v) noexcept {
  if (!v.selected_clip) {
    return nullptr;
  }
  const model::Track* t = p.find_track(v.selected_clip->track_id);
  if (t == nullptr) {
    return nullptr;
  }
  for (const model::Clip& c : t->clips) {
    if (c.id == v.selected_clip->clip_id) {
      return &c;
    }
  }
  return nullptr;
}

// Seeks only while a stream is open: without one there is nothing to move.
void seek_if_open(App& app, std::uint64_t frame) {
  if (output_stream_open(app.audio.engine)) {
    app.audio.engine.seek(frame);
  }
}

// ---- editing algorithms ----------------------------------------------------

void set_mark_in(App& app) {
  model::Timeline& p = app.doc.project;
  const std::uint64_t x = playhead_position(app.audio.engine);
  if (p.selection.kind != model::SelectionKind::None && x < p.selection.end) {
    p.selection.start = x;
  } else {
    p.selection = selection_on_scope(app.ui.view, x, x);
  }
  toast_tr(app, kMarkInText, format_minutes_seconds(x, p.sample_rate));
}

void set_mark_out(App& app) {
  model::Timeline& p = app.doc.project;
  const std::uint64_t x = playhead_position(app.audio.engine);
  if (p.selection.kind != model::SelectionKind::None && p.selection.start < x) {
    p.selection.end = x;
  } else {
    p.selection = selection_on_scope(app.ui.view, 0, x);
  }
  const std::uint64_t start = p.selection.start;
  toast_tr(app, kMarkOutText, format_minutes_seconds(start, p.sample_rate),
           format_minutes_seconds(x, p.sample_rate),
           static_cast<double>(x - start) / static_cast<double>(rate_of(p)));
}

void select_clip_at_playhead(App& app) {
  model::Timeline& p = app.doc.project;
  const std::uint64_t x = playhead_position(app.audio.engine);
  std::optional<ClipHit> hit;
  if (const model::Track* t = target_track(p, app.ui.view)) {
    hit = find_clip_at(p.tracks, x, t->id);
  }
  if (!hit) {
    hit = find_clip_at(p.tracks, x);
  }
  if (!hit) {
    return;
  }
  app.ui.view.selected_clip = timeline::ClipRef{hit->track_id, hit->clip_id};
  p.selection = {model::SelectionKind::OneTrack, hit->track_id, std::min(hit->start, hit->end),
                 std::max(hit->start, hit->end)};
  toast_tr(app, kSelectedClipText, hit->name);
}

void nudge_clip(App& app, std::int64_t ms) {
  model::Timeline& p = app.doc.project;
  timeline::TimelineViewState& v = app.ui.view;
  std::optional<timeline::ClipRef> chosen;
  if (selected_clip(p, v) != nullptr) {
    chosen = v.selected_clip;
  } else if (const model::Track* t = target_track(p, v); t != nullptr && !t->clips.empty()) {
    const std::uint64_t x = playhead_position(app.audio.engine);
    const model::Clip* pick = &t->clips.front();
    for (const model::Clip& c : t->clips) {
      if (c.timeline_start <= x && x <= c.end()) {
        pick = &c;
        break;
      }
    }
    chosen = timeline::ClipRef{t->id, pick->id};
  }
  if (!chosen) {
    return;
  }
  v.selected_clip = chosen;
  const std::int64_t offset =
      frames_of(static_cast<double>(rate_of(p)), static_cast<double>(ms) / 1000.0);
  if (model::move_clip(p, chosen->track_id, chosen->clip_id, offset)) {
    toast_tr(app, kNudgedText, ms);
  }
}

// The keyboard's delete: with its toasts, and ripple on a clip does nothing
// special.
void delete_selection_or_clip(App& app, bool ripple) {
  model::Timeline& p = app.doc.project;
  timeline::TimelineViewState& v = app.ui.view;
  if (model::selection_counts(p.selection)) {
    model::delete_range(p, p.selection, ripple);
    toast_tr(app, ripple ? kRippleDeletedText : kDeletedSelectionText);
    return;
  }
  if (v.selected_clip &&
      model::remove_clip(p, v.selected_clip->track_id, v.selected_clip->clip_id)) {
    v.selected_clip.reset();
    toast_tr(app, kDeletedClipText);
  }
}

// The menu's delete and ripple delete: quiet, and the ripple form needs a
// time selection.
void delete_selection(App& app, bool ripple) {
  model::Timeline& p = app.doc.project;
  if (model::selection_counts(p.selection)) {
    model::delete_range(p, p.selection, ripple);
    return;
  }
  timeline::TimelineViewState& v = app.ui.view;
  if (!ripple && v.selected_clip &&
      model::remove_clip(p, v.selected_clip->track_id, v.selected_clip->clip_id)) {
    v.selected_clip.reset();
  }
}

void track_switch(App& app, bool model::Track::*field, std::string_view on, std::string_view off) {
  model::Timeline& p = app.doc.project;
  const auto idx = selected_track_index(p, app.ui.view);
  if (!idx) {
    return;
  }
  model::Track& t = p.tracks[*idx];
  t.*field = !(t.*field);
  p.mark_edited();
  set_status(app, fmt::format("{}: {}", t.name, t.*field ? on : off), kStatusInfo);
}

void cycle_view_mode(App& app) {
  model::Timeline& p = app.doc.project;
  const auto idx = selected_track_index(p, app.ui.view);
  if (!idx) {
    return;
  }
  model::Track& t = p.tracks[*idx];
  std::string_view name;
  switch (t.view_mode) {
    case model::TrackViewMode::Waveform:
      t.view_mode = model::TrackViewMode::Spectrogram;
      name = "Spectrogram";
      break;
    case model::TrackViewMode::Spectrogram:
      t.view_mode = model::TrackViewMode::Split;
      name = "Split (Wave + Spec)";
      break;
    case model::TrackViewMode::Split:
    default:
      t.view_mode = model::TrackViewMode::Waveform;
      name = "Waveform";
      break;
  }
  set_status(app, fmt::format("Track view mode: {}", name), kStatusInfo);
}

void play_from_selection_start(App& app) {
  model::Timeline& p = app.doc.project;
  std::uint64_t start = 0;
  if (model::selection_counts(p.selection)) {
    start = p.selection.start;
  } else if (const model::Clip* c = selected_clip(p, app.ui.view)) {
    start = c->timeline_start;
  }
  sync_selection_range(app);
  app.audio.engine.seek(start);
  sync_engine_snapshot(app);
  app.audio.engine.play();
}

void silence_selection(App& app) {
  if (!model::selection_counts(app.doc.project.selection)) {
    set_status(app, toolkit::tr(app.settings.language, kSilenceNeedsRangeText), kStatusError);
    return;
  }
  apply_offline_effect(app, {OfflineEffect::Silence{}}, "Silence");
}

void scrub_playhead(App& app, double seconds) {
  engine::AudioEngine& e = app.audio.engine;
  const double rate = static_cast<double>(rate_of(app.doc.project));
  seek_if_open(app, offset_frame(playhead_position(e), frames_of(rate, seconds)));
}

void jump_to_clip_edge(App& app, bool next) {
  if (!output_stream_open(app.audio.engine)) {
    return;
  }
  const model::Timeline& p = app.doc.project;
  const model::Track* t = target_track(p, app.ui.view);
  const std::uint64_t id = t != nullptr ? t->id : 0;
  const std::uint64_t x = playhead_position(app.audio.engine);
  const auto to = next ? model::next_clip_edge(p.tracks, x, t != nullptr, id)
                       : model::prev_clip_edge(p.tracks, x, t != nullptr, id);
  if (to) {
    app.audio.engine.seek(*to);
  }
}

void jump_to_marker(App& app, bool next) {
  if (!output_stream_open(app.audio.engine)) {
    return;
  }
  const model::Timeline& p = app.doc.project;
  const std::uint64_t x = playhead_position(app.audio.engine);
  const auto to =
      next ? model::next_marker_frame(p.markers, x) : model::prev_marker_frame(p.markers, x);
  if (to) {
    app.audio.engine.seek(*to);
  }
}

void select_adjacent_track(App& app, bool down) {
  const model::Timeline& p = app.doc.project;
  timeline::TimelineViewState& v = app.ui.view;
  if (const auto idx = selected_track_index(p, v)) {
    std::size_t next = *idx;
    if (down) {
      next = std::min(next + 1, p.tracks.size() - 1);
    } else if (next > 0) {
      --next;
    }
    v.selected_track = p.tracks[next].id;
  }
}

void shuttle_forward(App& app) {
  engine::AudioEngine& e = app.audio.engine;
  if (!output_stream_open(e)) {
    return;
  }
  if (e.shared()->playing.load(std::memory_order_acquire)) {
    e.seek(saturating_add(playhead_position(e), 2 * rate_of(app.doc.project)));
  } else {
    sync_selection_range(app);
    sync_engine_snapshot(app);
    e.play();
  }
}

void trim_clip_start(App& app, bool ripple) {
  const Scope s = scope_of(app.ui.view);
  const auto [ok, to] = model::trim_clip_start_at(
      app.doc.project, playhead_position(app.audio.engine), s.one_track, s.track_id, ripple);
  if (ok) {
    if (ripple) {
      seek_if_open(app, to);
    }
    toast_tr(app, ripple ? kRippleTrimStartText : kTrimStartText);
  }
}

void trim_clip_end(App& app, bool ripple) {
  const Scope s = scope_of(app.ui.view);
  if (model::trim_clip_end_at(app.doc.project, playhead_position(app.audio.engine), s.one_track,
                              s.track_id, ripple)) {
    toast_tr(app, ripple ? kRippleTrimEndText : kTrimEndText);
  }
}

void fade_to_playhead(App& app, bool in) {
  const Scope s = scope_of(app.ui.view);
  if (const auto secs = model::set_clip_fade_at(
          app.doc.project, playhead_position(app.audio.engine), s.one_track, s.track_id, in)) {
    toast_tr(app, in ? kFadeInText : kFadeOutText, *secs);
  }
}

void split_at_playhead(App& app) {
  const Scope s = scope_of(app.ui.view);
  if (model::split_at(app.doc.project, playhead_position(app.audio.engine), s.one_track,
                      s.track_id)) {
    toast_tr(app, kSplitText);
  }
}

void toggle_mono_monitor(App& app, bool announce) {
  model::Timeline& p = app.doc.project;
  p.master_fx.mono_monitor = !p.master_fx.mono_monitor;
  p.mark_edited();
  if (announce) {
    toast_tr(app, p.master_fx.mono_monitor ? kMonoOnText : kMonoOffText);
  }
}

void new_audio_track(App& app, bool announce) {
  model::Timeline& p = app.doc.project;
  const std::size_t n = p.tracks.size() + 1;
  app.ui.view.selected_track = model::add_default_track(p, fmt::format("Audio {}", n));
  if (announce) {
    toast_tr(app, kCreatedTrackText, n);
  }
}

void paste_at_playhead(App& app) {
  model::Timeline& p = app.doc.project;
  if (model::paste_clipboard(p, playhead_position(app.audio.engine),
                             selected_track_index(p, app.ui.view).value_or(0),
                             app.doc.clipboard.entries)) {
    toast_tr(app, kPastedText);
  }
}

void duplicate_selected_clip(App& app) {
  const timeline::TimelineViewState& v = app.ui.view;
  if (v.selected_clip &&
      model::duplicate_clip(app.doc.project, v.selected_clip->track_id, v.selected_clip->clip_id)) {
    toast_tr(app, kDuplicatedText);
  }
}

void select_all(App& app) {
  model::Timeline& p = app.doc.project;
  if (const std::uint64_t end = model::project_end_frame(p.tracks); end > 0) {
    p.selection = {model::SelectionKind::AllTracks, 0, 0, end};
  }
}

void stop_transport(App& app) {
  finish_recording(app);  // nothing when no recording runs
  // Stops, rewinds to 0, raises the generation and the meter-reset counter,
  // sets the loudness readings to -70 and wakes the mixer; nothing without
  // a stream.
  app.audio.engine.stop_transport();
}

void toggle_quick_tour(App& app) {
  if (app.overlay.tour_state != kTourOff) {
    app.overlay.tour_state = kTourOff;  // ends it; the tour-seen file stays unwritten
  } else {
    start_quick_tour(app);
  }
}

// ---- the menu's device, export and tool-window helpers ---------------------------

using MC = CommandCode;

// Opens the tool window of a command over whatever was open.
void open_tool_window(App& app, CommandCode code) {
  ModalState& modal = app.overlay.modal;
  const model::Timeline& p = app.doc.project;
  switch (code) {
    case MC::ToggleShortcutCheatSheet:
      if (std::holds_alternative<ShortcutsCheatSheetModal>(modal)) {
        modal = std::monostate{};
      } else {
        modal = ShortcutsCheatSheetModal{};
      }
      break;
    case MC::CheckForUpdates:
      modal = SoftwareUpdateModal{};
      break;
    case MC::ExportMarkerSegments:
      modal = ExportByMarkersModal{};
      break;
    case MC::NormalizeLoudness:
      // Measured off the UI thread; the window shows it once it is in.
      app.overlay.measures.request_loudness(measure_key(app), p);
      {
        LoudnessNormalizeModal w;
        w.measuring = true;
        modal = w;
      }
      break;
    case MC::TruncateSilence:
      app.overlay.measures.request_silence(measure_key(app), p);
      modal = TruncateSilenceModal{};
      break;
    case MC::ChangeTempo:
    case MC::ChangePitch:
    case MC::ChangeSpeed: {
      TimePitchModal w;
      w.mode = static_cast<std::uint8_t>(static_cast<std::uint8_t>(code) -
                                         static_cast<std::uint8_t>(MC::ChangeTempo));
      modal = w;
      break;
    }
    case MC::Amplify:
      modal = AmplifySelectionModal{};
      break;
    case MC::NormalizePeak:
      modal = PeakNormalizeModal{};
      break;
    case MC::GenerateTone:
      modal = GenerateToneModal{};
      break;
    case MC::GenerateChirp:
      modal = GenerateChirpModal{};
      break;
    case MC::GenerateNoise:
      modal = GenerateWhiteNoiseModal{};
      break;
    default:
      break;
  }
}

// The audio devices window: the menu's form lists into the App first; the
// keyboard's lists afresh for the window only.
void open_audio_devices(App& app, bool keep_app_lists) {
  if (keep_app_lists) {
    const engine::AudioEngine& e = app.audio.engine;
    std::vector<engine::AudioDeviceInfo> outputs;
    std::vector<engine::AudioDeviceInfo> inputs;
    if (e.devices) {
      outputs = engine::list_output_devices(*e.devices);
      inputs = engine::list_input_devices(*e.devices);
    }
    app.overlay.modal = AudioDevicesModal{std::move(outputs), std::move(inputs)};
    return;
  }
  refresh_audio_devices(app);
  app.overlay.modal = AudioDevicesModal{app.audio.output_devices, app.audio.input_devices};
}

std::string_view text(const App& app, MenuText t) {
  return menu_text(t, app.settings.language);
}

// The export formats of the menu.
const media::ExportFormat kWav16{media::ExportWav{media::WavSampleType::Int16Dithered}};
const media::ExportFormat kWav24{media::ExportWav{media::WavSampleType::Int24}};
const media::ExportFormat kWav32{media::ExportWav{media::WavSampleType::Float32}};
const media::ExportFormat kFlac24{media::ExportFlac{}};
const media::ExportFormat kM4a256{media::ExportM4a{256}};

}  // namespace

void set_keymap_preset(App& app, std::uint8_t arg) {
  if (arg > 3) {
    return;
  }
  const auto preset = static_cast<KeymapPreset>(arg);
  app.settings.keymap_preset = arg;
  save_keymap_preset(preset);
  set_status(app,
             format_keymap_switched(app.settings.language, toolkit::keymap_preset_name(preset)),
             kStatusInfo);
}

namespace {

void flip_project_switch(App& app, bool model::Timeline::*field) {
  model::Timeline& p = app.doc.project;
  p.*field = !(p.*field);
  p.mark_edited();
}

void play_test_chime(App& app) {
  engine::AudioEngine& e = app.audio.engine;
  if (output_stream_open(e)) {
    engine::request_test_tone(e);
  }
  const std::string device =
      e.follow_default_output ? std::string("Default") : e.output_device_name.value_or("Default");
  set_status(app, fmt::format(fmt::runtime(text(app, MenuText::TestChime)), device), kStatusInfo);
}

void refresh_devices_command(App& app) {
  refresh_audio_devices(app);
  set_status(app,
             fmt::format(fmt::runtime(text(app, MenuText::RefreshedDevices)), "WASAPI",
                         app.audio.output_devices.size(), app.audio.input_devices.size()),
             kStatusInfo);
}

void select_output(App& app, std::optional<std::string> name) {
  const engine::OutputSwitchStatus s =
      engine::select_output_device(app.audio.engine, app.doc.project, name);
  set_status(app, s.text, s.is_error ? kStatusError : kStatusInfo);
}

void select_input(App& app, std::uint64_t index) {
  if (index >= app.audio.input_devices.size()) {
    return;
  }
  const std::string name = app.audio.input_devices[index].name;
  engine::set_input_device(app.audio.engine, name);
  set_status(app, fmt::format(fmt::runtime(text(app, MenuText::InputChosen)), name), kStatusInfo);
}

void capture_noise_profile(App& app) {
  auto learned = media::learn_noise_profile(app.doc.project);
  if (learned) {
    set_status(app, text(app, MenuText::CapturedNoiseProfile), kStatusInfo);
  } else {
    set_status(app, learned.error(), kStatusError);
  }
}

void apply_noise_reduction(App& app) {
  const model::Timeline& p = app.doc.project;
  if (!p.noise_profile) {
    return;
  }
  dsp::NoiseReductionConfig config;  // 12 dB, sensitivity 2, 2 bins
  if (app.ui.view.selected_track) {
    if (const model::Track* t = p.find_track(*app.ui.view.selected_track)) {
      config = t->fx.noise_reduction;
    }
  }
  OfflineEffect fx{OfflineEffect::NoiseReduction{
      std::make_shared<const dsp::NoiseProfile>(*p.noise_profile), config}};
  apply_offline_effect(app, fx, "Noise Reduction");
}

void generate_silence(App& app) {
  insert_generated_asset(app, media::generate_silence_asset(app.doc.project.sample_rate));
}

void load_demo_session(App& app) {
  if (app.hooks.load_demo_clips) {
    app.hooks.load_demo_clips(app);
  }
}

}  // namespace

// ---- shared operations -------------------------------------------------------

std::optional<std::size_t> selected_track_index(const model::Timeline& project,
                                                const timeline::TimelineViewState& view) noexcept {
  if (project.tracks.empty()) {
    return std::nullopt;
  }
  if (view.selected_track) {
    for (std::size_t i = 0; i < project.tracks.size(); ++i) {
      if (project.tracks[i].id == *view.selected_track) {
        return i;
      }
    }
  }
  return 0;
}

void toggle_playback(App& app) {
  engine::AudioEngine& e = app.audio.engine;
  if (e.recording) {
    finish_recording(app);
    return;
  }
  const bool open = output_stream_open(e);
  if (open && e.shared()->playing.load(std::memory_order_acquire)) {
    e.pause();
    return;
  }
  model::Timeline& p = app.doc.project;
  sync_selection_range(app);
  const std::uint64_t pos = playhead_position(e);
  if (p.selection_loop_range) {
    const auto [s, end] = *p.selection_loop_range;
    if (pos < s || pos >= end) {
      seek_if_open(app, s);
    }
  } else {
    const std::uint64_t end = model::project_end_frame(p.tracks);
    if (end != 0 && pos >= end && !p.loop_enabled) {
      seek_if_open(app, 0);
    }
  }
  sync_engine_snapshot(app);
  if (open) {
    e.play();
  }
}

void start_recording(App& app) {
  const auto report = engine::start_recording(app.audio.engine, app.doc.project,
                                              static_cast<std::uint8_t>(app.settings.language));
  set_status(app, report.status, report.is_error ? kStatusError : kStatusInfo);
  if (report.added_track) {
    app.ui.view.selected_track = report.added_track;
  }
}

void toggle_recording(App& app) {
  if (app.audio.engine.recording) {
    finish_recording(app);
  } else {
    start_recording(app);
  }
}

void add_marker_at_playhead(App& app) {
  model::Timeline& p = app.doc.project;
  const std::uint64_t pos = playhead_position(app.audio.engine);
  const std::size_t count = p.markers.size();
  std::string name = fmt::format("M{}", count + 1);
  model::push_undo_snapshot(p);
  model::Marker m;
  m.name = name;
  m.id = model::next_id();
  m.frame = pos;
  m.color_idx = static_cast<std::uint8_t>(count % 8);
  p.markers.push_back(std::move(m));
  model::sort_markers_small(p.markers);
  p.mark_edited();
  toast_tr(app, kMarkerAddedText, name, format_minutes_seconds(pos, p.sample_rate));
}

void toggle_volume_automation(App& app) {
  model::Timeline& p = app.doc.project;
  model::Track* t = nullptr;
  if (app.ui.view.selected_track) {
    t = p.find_track(*app.ui.view.selected_track);
  } else if (!p.tracks.empty()) {
    t = &p.tracks.front();
  }
  if (t == nullptr) {
    return;
  }
  t->show_automation = !t->show_automation;
  app.ui.view.selected_track = t->id;
  toast_tr(app, kAutomationText,
           toolkit::tr(app.settings.language,
                       t->show_automation ? kAutomationShownWord : kAutomationHiddenWord),
           t->name);
}

// ---- apply_command -----------------------------------------------------------------

void apply_command(App& app, const Command& c) {
  using C = CommandCode;
  model::Timeline& p = app.doc.project;
  timeline::TimelineViewState& v = app.ui.view;
  engine::AudioEngine& e = app.audio.engine;
  const bool announce = c.arg == kAnnounce;
  switch (c.code) {
    // ---- program, settings and windows ----
    case C::OpenAudioDevices:
      open_audio_devices(app, c.arg == kKeepDeviceLists);
      break;
    case C::ToggleShortcutCheatSheet:
    case C::ExportMarkerSegments:
    case C::NormalizeLoudness:
    case C::TruncateSilence:
    case C::ChangeTempo:
    case C::ChangePitch:
    case C::ChangeSpeed:
    case C::Amplify:
    case C::NormalizePeak:
    case C::GenerateTone:
    case C::GenerateChirp:
    case C::GenerateNoise:
      open_tool_window(app, c.code);
      break;
    case C::OpenLanguageOnboarding:
      open_language_onboarding(app);
      break;
    case C::StartQuickTour:
      start_quick_tour(app);
      break;
    case C::ToggleQuickTour:
      toggle_quick_tour(app);
      break;
    case C::CheckForUpdates:
      open_tool_window(app, c.code);
      if (app.hooks.spawn_update_check) {
        app.hooks.spawn_update_check(app, true);
      }
      break;
    case C::SetLanguage:
      set_language(app, static_cast<toolkit::Language>(c.arg));
      break;
    case C::SetKeymapPreset:
      set_keymap_preset(app, c.arg);
      break;
    case C::ToggleDarkMode:
      app.settings.palette = toggle_theme(app.settings.dark_theme);
      break;
    case C::CloseModal:
      close_modal_on_request(app);
      break;
    case C::NoAction:
    case C::OpenAudioUnitBrowser:
      break;
    // ---- project files, import, export ----
    case C::NewProject:
      new_project(app);
      break;
    case C::OpenProject:
      show_open_project_dialog(app);
      break;
    case C::ImportAudio:
      show_import_dialog(app);
      break;
    case C::LoadDemoSession:
      load_demo_session(app);
      break;
    case C::SaveProject:
      spawn_project_save(app, false);
      break;
    case C::SaveProjectAs:
      spawn_project_save(app, true);
      break;
    case C::ExportMixdownWav24:
      spawn_export_mixdown(app, kWav24, false);
      break;
    case C::ExportMixdownM4a:
      spawn_export_mixdown(app, kM4a256, false);
      break;
    case C::ExportMixdownWav16:
      spawn_export_mixdown(app, kWav16, false);
      break;
    case C::ExportMixdownWav32:
      spawn_export_mixdown(app, kWav32, false);
      break;
    case C::ExportMixdownFlac24:
      spawn_export_mixdown(app, kFlac24, false);
      break;
    case C::ExportSelectionWav24:
      spawn_export_mixdown(app, kWav24, true);
      break;
    case C::ExportSelectionFlac24:
      spawn_export_mixdown(app, kFlac24, true);
      break;
    case C::ExportSelectionM4a:
      spawn_export_mixdown(app, kM4a256, true);
      break;
    case C::ExportStemsWav24:
      spawn_export_stems(app, kWav24);
      break;
    case C::ExportStemsFlac24:
      spawn_export_stems(app, kFlac24);
      break;
    case C::ExportStemsM4a:
      spawn_export_stems(app, kM4a256);
      break;
    // ---- editing ----
    case C::NewAudioTrack:
      new_audio_track(app, announce);
      break;
    case C::Undo:
      if (model::undo(p)) {
        toast_tr(app, kUndoText);
      }
      break;
    case C::Redo:
      if (model::redo(p)) {
        toast_tr(app, kRedoText);
      }
      break;
    case C::CutSelection:
      if (auto cb = model::cut_selection(p)) {
        app.doc.clipboard = std::move(*cb);
        toast_tr(app, kCutText);
      }
      break;
    case C::CopySelection:
      if (auto cb = model::copy_selection(p)) {
        app.doc.clipboard = std::move(*cb);
        toast_tr(app, kCopiedText);
      }
      break;
    case C::PasteAtPlayhead:
      paste_at_playhead(app);
      break;
    case C::DuplicateClip:
      duplicate_selected_clip(app);
      break;
    case C::DeleteSelection:
      delete_selection(app, false);
      break;
    case C::RippleDeleteSelection:
      delete_selection(app, true);
      break;
    case C::DeleteSelectionOrClip:
      delete_selection_or_clip(app, c.arg != 0);
      break;
    case C::SelectAll:
      select_all(app);
      break;
    case C::SelectNone:
      p.selection = {};
      break;
    case C::SplitAtPlayhead:
      split_at_playhead(app);
      break;
    case C::TrimClipStartToPlayhead:
      trim_clip_start(app, c.arg != 0);
      break;
    case C::TrimClipEndToPlayhead:
      trim_clip_end(app, c.arg != 0);
      break;
    case C::FadeInToPlayhead:
      fade_to_playhead(app, true);
      break;
    case C::FadeOutFromPlayhead:
      fade_to_playhead(app, false);
      break;
    case C::AddMarkerAtPlayhead:
      add_marker_at_playhead(app);
      break;
    case C::ToggleVolumeAutomation:
      toggle_volume_automation(app);
      break;
    case C::ToggleAutoCrossfade:
      flip_project_switch(app, &model::Timeline::auto_crossfade);
      break;
    case C::ToggleSnapZeroCrossing:
      flip_project_switch(app, &model::Timeline::snap_zero_crossing);
      break;
    case C::SetMarkIn:
      set_mark_in(app);
      break;
    case C::SetMarkOut:
      set_mark_out(app);
      break;
    case C::SelectClipAtPlayhead:
      select_clip_at_playhead(app);
      break;
    case C::NudgeClip:
      nudge_clip(app, static_cast<std::int64_t>(c.amount));
      break;
    case C::ToggleMute:
      track_switch(app, &model::Track::muted, "Muted", "Unmuted");
      break;
    case C::ToggleSolo:
      track_switch(app, &model::Track::solo, "Solo ON", "Solo OFF");
      break;
    case C::ToggleArm:
      track_switch(app, &model::Track::armed, toolkit::tr(app.settings.language, kArmedText),
                   toolkit::tr(app.settings.language, kDisarmedText));
      break;
    case C::CycleViewMode:
      cycle_view_mode(app);
      break;
    case C::SetMasterGain:
      p.master_gain_db = static_cast<float>(c.amount);
      p.mark_edited();
      break;
    // ---- effects ----
    case C::OpenMasterBus:
      app.ui.fx_panel_open = true;
      app.ui.fx_panel_master_tab = true;
      break;
    case C::EffectFadeIn:
      apply_offline_effect(app, {OfflineEffect::FadeIn{}}, "Fade In");
      break;
    case C::EffectFadeOut:
      apply_offline_effect(app, {OfflineEffect::FadeOut{}}, "Fade Out");
      break;
    case C::EffectReverse:
      apply_offline_effect(app, {OfflineEffect::Reverse{}}, "Reverse");
      break;
    case C::EffectSilence:
      apply_offline_effect(app, {OfflineEffect::Silence{}}, "Silence");
      break;
    case C::SilenceSelection:
      silence_selection(app);
      break;
    case C::EffectInvert:
      apply_offline_effect(app, {OfflineEffect::Invert{}}, "Invert");
      break;
    case C::EffectRemoveDcOffset:
      apply_offline_effect(app, {OfflineEffect::RemoveDcOffset{}}, "Remove DC Offset");
      break;
    case C::CaptureNoiseProfile:
      capture_noise_profile(app);
      break;
    case C::ApplyNoiseReduction:
      apply_noise_reduction(app);
      break;
    case C::GenerateSilence:
      generate_silence(app);
      break;
    // ---- view ----
    case C::ZoomIn:
      zoom_about_centre(v, c.amount);
      break;
    case C::ZoomOut:
      zoom_about_centre(v, 1.0 / c.amount);
      break;
    case C::ZoomToSelectionOrFit:
      zoom_to_selection_or_fit(app);
      break;
    case C::ZoomFitAll:
      timeline::zoom_to_fit(v, p);
      break;
    case C::ToggleFxPanel:
      app.ui.fx_panel_open = !app.ui.fx_panel_open;
      break;
    case C::ShowFxPanelTab:
      app.ui.fx_panel_open = true;
      app.ui.fx_panel_master_tab = c.arg != 0;
      break;
    case C::ToggleAutoScroll:
      v.follow_playhead = !v.follow_playhead;
      if (announce) {
        toast_tr(app, v.follow_playhead ? kFollowOnText : kFollowOffText);
      }
      break;
    case C::ToggleSmartSnap:
      v.smart_snap = !v.smart_snap;
      if (announce) {
        toast_tr(app, v.smart_snap ? kSnapOnText : kSnapOffText);
      }
      break;
    case C::SelectEditTool:
      v.edit_tool = static_cast<timeline::EditTool>(std::min<std::uint8_t>(c.arg, 2));
      break;
    case C::SelectAdjacentTrack:
      select_adjacent_track(app, c.arg != 0);
      break;
    // ---- transport ----
    case C::TogglePlayback:
      toggle_playback(app);
      break;
    case C::PlayFromSelectionStart:
      if (output_stream_open(e)) {
        play_from_selection_start(app);
      }
      break;
    case C::ShuttleRewind:
      seek_if_open(app,
                   offset_frame(playhead_position(e), -static_cast<std::int64_t>(2 * rate_of(p))));
      break;
    case C::ShuttleStop:
      if (e.recording) {
        finish_recording(app);
      } else if (output_stream_open(e)) {
        e.pause();
      }
      break;
    case C::ShuttleForward:
      shuttle_forward(app);
      break;
    case C::StopTransport:
      stop_transport(app);
      break;
    case C::ToggleRecording:
      toggle_recording(app);
      break;
    case C::JumpToStart:
      seek_if_open(app, 0);
      break;
    case C::JumpToEnd:
      seek_if_open(app, model::project_end_frame(p.tracks));
      break;
    case C::ScrubPlayhead:
      scrub_playhead(app, c.amount);
      break;
    case C::JumpToClipEdge:
      jump_to_clip_edge(app, c.arg != 0);
      break;
    case C::JumpToMarker:
      jump_to_marker(app, c.arg != 0);
      break;
    case C::ToggleLoop:
      model::toggle_loop(p);
      break;
    case C::LoopSelection:
      if (model::loop_to_selection(p)) {
        toast_tr(app, kLoopSelectionText);
      }
      break;
    case C::ResetLoudnessMeters:
      e.reset_meters();  // nothing without a stream
      set_status(app, "Reset Integrated LUFS & True Peak meters.", kStatusInfo);
      break;
    // ---- audio devices ----
    case C::PlayTestChime:
      play_test_chime(app);
      break;
    case C::RefreshAudioDevices:
      refresh_devices_command(app);
      break;
    case C::UseDefaultOutput:
      select_output(app, std::nullopt);
      break;
    case C::SelectOutputDevice:
      if (c.index < app.audio.output_devices.size()) {
        select_output(app, app.audio.output_devices[c.index].name);
      }
      break;
    case C::SelectInputDevice:
      select_input(app, c.index);
      break;
    case C::ToggleMonoMonitor:
      toggle_mono_monitor(app, announce);
      break;
  }
}

// ---- pure helpers ------------------------------------------------------------

std::optional<ClipHit> find_clip_at(std::span<const model::Track> tracks, std::uint64_t frame,
                                    std::optional<std::uint64_t> track_id) {
  for (const model::Track& t : tracks) {
    if (track_id && t.id != *track_id) {
      continue;
    }
    for (const model::Clip& c : t.clips) {
      if (c.timeline_start <= frame && frame <= c.end()) {
        return ClipHit{t.id, c.id, c.timeline_start, c.end(), c.name};
      }
    }
  }
  return std::nullopt;
}

bool primary_click_released() {
  if (ImGui::GetCurrentContext() == nullptr) {
    return false;
  }
  const ImGuiIO& io = ImGui::GetIO();
  return io.MouseReleased[0] &&
         io.MouseDragMaxDistanceSqr[0] < io.MouseDragThreshold * io.MouseDragThreshold;
}

std::string format_minutes_seconds(std::uint64_t frames, std::uint32_t rate) {
  const double t = static_cast<double>(frames) / static_cast<double>(rate == 0 ? 1 : rate);
  return toolkit::format_min_sec(t, 3, 2);
}

std::vector<toolkit::LocalText> key_action_texts() {
  return {kSplitText,
          kRippleTrimStartText,
          kTrimStartText,
          kRippleTrimEndText,
          kTrimEndText,
          kMarkInText,
          kMarkOutText,
          kSelectedClipText,
          kFadeInText,
          kFadeOutText,
          kSilenceNeedsRangeText,
          kNudgedText,
          kLoopSelectionText,
          kFollowOnText,
          kFollowOffText,
          kSnapOnText,
          kSnapOffText,
          kMonoOnText,
          kMonoOffText,
          kArmedText,
          kDisarmedText,
          kCreatedTrackText,
          kUndoText,
          kRedoText,
          kCopiedText,
          kCutText,
          kPastedText,
          kDuplicatedText,
          kRippleDeletedText,
          kDeletedSelectionText,
          kDeletedClipText,
          kMarkerAddedText,
          kAutomationText,
          kAutomationShownWord,
          kAutomationHiddenWord};
}

void run_menu_command(App& app, const MenuCommand& command) {
  apply_command(app, command_for_menu(command));
}

void run_key_action(App& app, const KeyAction& action) {
  apply_command(app, command_for_key_action(action));
}

}  // namespace vorlane::ui::shell
