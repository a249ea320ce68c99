/*
 * Turns keyboard shortcuts into timeline edits, transport moves and view changes. handle_shortcuts
 * collects the frame's unconsumed keys as presses, lets match_shortcut choose at most one action,
 * consumes the matched keys and passes the action to run_key_action, which dispatches on its code.
 * Every action works on one KeyActionState: the project, the timeline view, the engine, host
 * callbacks for work done elsewhere (recording, dialogs, saving, export), the clipboard and the
 * status line that toasts are written into. Positions come from playhead_position, which follows
 * the record head while recording and the engine playhead while a stream is open.
 */
#include "ui/shell/key_actions.hpp"

// Index: texts; helpers (rate, toasts, selection range, zoom); shared
// operations; the editing algorithms (mark in/out, clip at playhead, nudge,
// delete); run_key_action; pure helpers (find_clip_at, formatting).

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "dsp/numeric.hpp"
#include "model/navigation.hpp"
#include "model/tracks.hpp"
#include "ui/shell/offline_effects.hpp"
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
// The placeholder takes the playhead time as formatted by format_minutes_seconds.
constexpr LocalText kMarkInText{
    "Đã đặt Mark In ({}) — nhấn O để đặt Mark Out.", "Set Mark In ({}) — press O for Mark Out.",
    "マークイン ({}) を設定しました — O でマークアウト。", "已设置入点 ({}) — 按 O 设置出点。",
    "마크 인 ({}) 설정됨 — O를 눌러 마크 아웃."};
// Start time, end time, and the length in seconds.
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
// {:+} always prints the sign, so a nudge reads +10ms or -10ms.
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
// These words fill the {0} slot of kAutomationText.
constexpr LocalText kAutomationShownWord{"Bật", "enabled", "ON", "开启", "켜짐"};
constexpr LocalText kAutomationHiddenWord{"Tắt", "hidden", "OFF", "隐藏", "숨김"};

// ---- helpers ---------------------------------------------------------------

std::uint64_t rate_of(const model::Timeline& p) noexcept {
  // A zero sample rate counts as 1, so divisions by the rate stay defined; a two-second shuttle
  // then moves only 2 frames.
  return p.sample_rate == 0 ? 1 : p.sample_rate;
}

// Only writes the state's status fields; the caller shows them. Kind 0 is the default, and the
// only other kind used here is 1, for the Silence warning.
void toast(KeyActionState& st, std::string text, std::uint8_t kind = 0) {
  st.status_text = std::move(text);
  st.status_kind = kind;
}

template <typename... Args>
void toast_tr(KeyActionState& st, const LocalText& text, Args&&... args) {
  // The translated text is a runtime format string, so a mismatch between its placeholders and the
  // arguments is reported by fmt when the toast is formatted, not at compile time.
  toast(st, fmt::format(fmt::runtime(toolkit::tr(st.language, text)), std::forward<Args>(args)...));
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  // Clamps instead of wrapping: with a = UINT64_MAX - 1 and b = 5, the test a > UINT64_MAX - 5
  // holds, and the result is UINT64_MAX.
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// position + delta frames, never below 0.
std::uint64_t offset_frame(std::uint64_t position, std::int64_t delta) noexcept {
  if (delta >= 0) {
    return saturating_add(position, static_cast<std::uint64_t>(delta));
  }
  // Negating as -(delta + 1) + 1 keeps INT64_MIN from overflowing. For example, delta -5 gives
  // back 5, and position 3 then clamps to 0.
  const std::uint64_t back = static_cast<std::uint64_t>(-(delta + 1)) + 1;
  return position > back ? position - back : 0;
}

// rate x amount rounded to the nearest frame, halves away from zero.
std::int64_t frames_of(double rate, double amount) noexcept {
  // For example, rate 48000 and amount 0.0104 give 499.2, which rounds to 499 frames.
  return dsp::saturate_round<std::int64_t>(rate * amount);
}

// The target of one-track operations: the selected track, or all tracks.
struct Scope {
  bool one_track = false;
  std::uint64_t track_id = 0;
};
Scope scope_of(const timeline::TimelineViewState& v) noexcept {
  // A selected track id is taken as it is, even when that track no longer exists; unlike
  // target_track, this does no lookup.
  return v.selected_track ? Scope{true, *v.selected_track} : Scope{};
}

model::Selection selection_on_scope(const timeline::TimelineViewState& v, std::uint64_t start,
                                    std::uint64_t end) {
  // Mark In and Mark Out select on the selected track, or across all tracks with track id 0 when
  // no track is selected.
  if (v.selected_track) {
    return {model::SelectionKind::OneTrack, *v.selected_track, start, end};
  }
  return {model::SelectionKind::AllTracks, 0, start, end};
}

// The selected track when it exists, else the first track; none without tracks.
const model::Track* target_track(const model::Timeline& p,
                                 const timeline::TimelineViewState& v) noexcept {
  if (v.selected_track) {
    // A stale selected id falls back to the first track rather than to none.
    if (const model::Track* t = p.find_track(*v.selected_track)) {
      return t;
    }
  }
  return p.tracks.empty() ? nullptr : &p.tracks.front();
}

void zoom_about_centre(timeline::TimelineViewState& v, double f) {
  // Keeps the time at the lane's centre fixed, since that time is scroll + (w/2)/p before and
  // after. For example, with w 1000, p 100, scroll 10 and f 1.35, the centre is at 15 s, p2 is
  // 135, and the new scroll is 15 - 500/135 ≈ 11.30.
  const double w = v.lane_width;
  const double p = v.px_per_s;
  // The scale stays between 0.15 and 24000 px per second, so at a limit f has less effect or none.
  const double p2 = std::clamp(f * p, 0.15, 24000.0);
  // Near the start the max with 0 stops scrolling before time zero, and the centre then shifts
  // instead.
  v.scroll_s = std::max(0.0, (w / 2.0) / p + v.scroll_s - (w / 2.0) / p2);
  v.px_per_s = p2;
}

void zoom_fit(timeline::TimelineViewState& v, const model::Timeline& p) {
  v.scroll_s = 0.0;
  // Fits the project into 85% of the lane, with the lane treated as at least 300 px and the
  // project as at least 2 s. For example, a 1000 px lane and a 50 s project give 0.85 * 1000 / 50
  // = 17 px/s. The upper limit here is 4000, not 24000.
  v.px_per_s = std::clamp(
      0.85 * std::max<double>(v.lane_width, 300.0) / std::max(model::project_duration_secs(p), 2.0),
      0.15, 4000.0);
}

void zoom_selection(timeline::TimelineViewState& v, std::uint64_t start, std::uint64_t end,
                    std::uint32_t rate) {
  // The selection fills 84% of the lane (at least 300 px wide, at least 0.05 s long), and 8% of
  // the lane is left before its start. For example, at 48000 Hz, frames 96000 to 192000 (2 s to 4
  // s) on a 1000 px lane give 840 / 2 = 420 px/s and a scroll of 2 - 80/420 ≈ 1.81 s.
  const double r = rate == 0 ? 1.0 : rate;
  const double a = static_cast<double>(start) / r;
  const double b = static_cast<double>(end) / r;
  const double w = std::max<double>(v.lane_width, 300.0);
  v.px_per_s = std::clamp(0.84 * w / std::max(b - a, 0.05), 0.15, 24000.0);
  v.scroll_s = std::max(0.0, a - 0.08 * w / v.px_per_s);
}

const model::Clip* selected_clip(const model::Timeline& p,
                                 const timeline::TimelineViewState& v) noexcept {
  // Resolves the view's clip reference against the current project. A track or clip removed since
  // yields null, so callers never act on stale ids.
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

// Seeks (and plays) only while a stream is open: without one there is
// nothing to move.
void seek_if_open(KeyActionState& st, std::uint64_t frame) {
  if (key_output_open(st.engine)) {
    st.engine.seek(frame);
  }
}

// ---- editing algorithms ----------------------------------------------------

void set_mark_in(KeyActionState& st) {
  model::Timeline& p = st.project;
  const std::uint64_t x = playhead_position(st.engine);
  // An existing selection keeps its end and only gets a new start when the playhead lies before
  // that end. Otherwise a new empty selection opens at the playhead and waits for Mark Out.
  if (p.selection.kind != model::SelectionKind::None && x < p.selection.end) {
    p.selection.start = x;
  } else {
    p.selection = selection_on_scope(st.view, x, x);
  }
  toast_tr(st, kMarkInText, format_minutes_seconds(x, p.sample_rate));
}

void set_mark_out(KeyActionState& st) {
  model::Timeline& p = st.project;
  const std::uint64_t x = playhead_position(st.engine);
  // A start is kept only when it lies before the playhead; otherwise the selection runs from frame
  // 0 to the playhead. For example, a playhead at 48000 with no selection gives 0 → 48000, which
  // is 1.00 s at 48000 Hz.
  if (p.selection.kind != model::SelectionKind::None && p.selection.start < x) {
    p.selection.end = x;
  } else {
    p.selection = selection_on_scope(st.view, 0, x);
  }
  const std::uint64_t start = p.selection.start;
  // x - start cannot underflow here: either start < x was tested, or start was just set to 0.
  toast_tr(st, kMarkOutText, format_minutes_seconds(start, p.sample_rate),
           format_minutes_seconds(x, p.sample_rate),
           static_cast<double>(x - start) / static_cast<double>(rate_of(p)));
}

void select_clip_at_playhead(KeyActionState& st) {
  model::Timeline& p = st.project;
  const std::uint64_t x = playhead_position(st.engine);
  std::optional<ClipHit> hit;
  // Looks on the target track first, then on any track, so a clip under the playhead is still
  // found when the target track has none there.
  if (const model::Track* t = target_track(p, st.view)) {
    hit = find_clip_at(p.tracks, x, t->id);
  }
  if (!hit) {
    hit = find_clip_at(p.tracks, x);
  }
  if (!hit) {
    return;
  }
  st.view.selected_clip = timeline::ClipRef{hit->track_id, hit->clip_id};
  // The selection covers the hit clip's whole span, on that clip's track only.
  p.selection = {model::SelectionKind::OneTrack, hit->track_id, std::min(hit->start, hit->end),
                 std::max(hit->start, hit->end)};
  toast_tr(st, kSelectedClipText, hit->name);
}

void nudge_clip(KeyActionState& st, std::int64_t ms) {
  model::Timeline& p = st.project;
  std::optional<timeline::ClipRef> chosen;
  // A selected clip that still exists is used first. Otherwise the clip under the playhead on the
  // target track is used, or that track's first clip when none covers the playhead.
  if (selected_clip(p, st.view) != nullptr) {
    chosen = st.view.selected_clip;
  } else if (const model::Track* t = target_track(p, st.view); t != nullptr && !t->clips.empty()) {
    const std::uint64_t x = playhead_position(st.engine);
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
  // The chosen clip becomes selected even when the move then changes nothing.
  st.view.selected_clip = chosen;
  // Milliseconds become frames at the project rate: +10 ms at 48000 Hz is 480 frames.
  const std::int64_t offset =
      frames_of(static_cast<double>(rate_of(p)), static_cast<double>(ms) / 1000.0);
  if (model::move_clip(p, chosen->track_id, chosen->clip_id, offset)) {
    toast_tr(st, kNudgedText, ms);
  }
}

void delete_selection_or_clip(KeyActionState& st, bool ripple) {
  model::Timeline& p = st.project;
  // A selection that counts takes precedence over a selected clip, and ripple applies only to that
  // range delete.
  if (model::selection_counts(p.selection)) {
    model::delete_range(p, p.selection, ripple);
    toast_tr(st, ripple ? kRippleDeletedText : kDeletedSelectionText);
    return;
  }
  if (st.view.selected_clip &&
      model::remove_clip(p, st.view.selected_clip->track_id, st.view.selected_clip->clip_id)) {
    // The clip reference is dropped only after remove_clip reports success.
    st.view.selected_clip.reset();
    toast_tr(st, kDeletedClipText);
  }
}

void track_switch(KeyActionState& st, bool model::Track::*field, std::string_view on,
                  std::string_view off) {
  // Flips one bool member of the selected track (or the first track) through a pointer to member.
  // It then marks the project edited and toasts the track name with the new state; for example,
  // &Track::muted on a muted track reads "Name: Unmuted".
  const auto idx = selected_track_index(st.project, st.view);
  if (!idx) {
    return;
  }
  model::Track& t = st.project.tracks[*idx];
  t.*field = !(t.*field);
  st.project.mark_edited();
  toast(st, fmt::format("{}: {}", t.name, t.*field ? on : off));
}

void cycle_view_mode(KeyActionState& st) {
  const auto idx = selected_track_index(st.project, st.view);
  if (!idx) {
    return;
  }
  model::Track& t = st.project.tracks[*idx];
  std::string_view name;
  // Cycles Waveform → Spectrogram → Split → Waveform; any other value falls to the default and
  // returns to Waveform.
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
  toast(st, fmt::format("Track view mode: {}", name));
}

void play_from_selection_start(KeyActionState& st) {
  model::Timeline& p = st.project;
  std::uint64_t start = 0;
  // Playback starts at the selection start, else at the selected clip's start, else at frame 0.
  if (model::selection_counts(p.selection)) {
    start = p.selection.start;
  } else if (const model::Clip* c = selected_clip(p, st.view)) {
    start = c->timeline_start;
  }
  // This runs before update_project hands the project to the engine, and the seek comes before
  // play.
  model::keep_selection_loop_range(p);
  st.engine.seek(start);
  st.engine.update_project(p);
  st.engine.play();
}

void silence_selection(KeyActionState& st) {
  // Without a selection that counts, the project is left untouched and a status of kind 1 asks for
  // a range.
  if (!model::selection_counts(st.project.selection)) {
    toast(st, std::string(toolkit::tr(st.language, kSilenceNeedsRangeText)), 1);
    return;
  }
  const auto out =
      apply_offline_effect(st.project, {OfflineEffect::Silence{}}, "Silence", st.language);
  // The spectrogram cache is cleared only when the effect changed audio, so no spectrogram drawn
  // from the old samples is kept.
  if (out.applied) {
    st.host.clear_spectrogram_cache();
  }
  toast(st, out.toast.text, out.toast.kind);
}

}  // namespace

// ---- shared operations -------------------------------------------------------

bool key_output_open(const engine::AudioEngine& engine) noexcept {
  return engine::output_stream_open(engine);
}

std::uint64_t playhead_position(const engine::AudioEngine& engine) noexcept {
  // The record head takes precedence over an open stream. With no stream, or no shared engine
  // state, the position is 0, and every action here that uses the playhead then acts at frame 0.
  if (engine.recording) {
    return engine.recording->record_head();
  }
  if (key_output_open(engine)) {
    if (const engine::EngineShared* sh = engine.shared()) {
      return sh->playhead.load(std::memory_order_acquire);
    }
  }
  return 0;
}

std::optional<std::size_t> selected_track_index(const model::Timeline& project,
                                                const timeline::TimelineViewState& view) noexcept {
  // Only an empty project gives nullopt. A missing or stale selected id falls back to index 0.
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

void toggle_playback(KeyActionState& st) {
  // While recording, this key finishes the take through the host instead of pausing.
  if (st.engine.recording) {
    st.host.finish_recording();
    return;
  }
  const bool open = key_output_open(st.engine);
  if (open && st.engine.shared()->playing.load(std::memory_order_acquire)) {
    st.engine.pause();
    return;
  }
  // From here on playback starts. It begins inside the loop range when the playhead lies outside
  // it, or at 0 when the playhead is at or past the project end with looping off.
  model::Timeline& p = st.project;
  model::keep_selection_loop_range(p);
  const std::uint64_t pos = playhead_position(st.engine);
  if (p.selection_loop_range) {
    const auto [s, e] = *p.selection_loop_range;
    // The range is half-open, so pos == e counts as outside and seeks back to s.
    if (pos < s || pos >= e) {
      seek_if_open(st, s);
    }
  } else {
    const std::uint64_t end = model::project_end_frame(p.tracks);
    // end != 0 keeps an empty project from seeking on every press.
    if (end != 0 && pos >= end && !p.loop_enabled) {
      seek_if_open(st, 0);
    }
  }
  // The engine receives the project even without an open stream; only play needs one.
  st.engine.update_project(p);
  if (open) {
    st.engine.play();
  }
}

void add_marker_at_playhead(KeyActionState& st) {
  model::Timeline& p = st.project;
  const std::uint64_t pos = playhead_position(st.engine);
  const std::size_t count = p.markers.size();
  // The name comes from the marker count, not from the existing names, and the colour index cycles
  // through 8 values.
  std::string name = fmt::format("M{}", count + 1);
  // The snapshot is taken before the marker is added, so one undo removes it.
  model::push_undo_snapshot(p);
  model::Marker m;
  m.name = name;
  m.id = model::next_id();
  m.frame = pos;
  m.color_idx = static_cast<std::uint8_t>(count % 8);
  p.markers.push_back(std::move(m));
  // Sorting after the push keeps the markers in frame order.
  model::sort_markers(p.markers);
  p.mark_edited();
  toast_tr(st, kMarkerAddedText, name, format_minutes_seconds(pos, p.sample_rate));
}

void toggle_volume_automation(KeyActionState& st) {
  model::Timeline& p = st.project;
  model::Track* t = nullptr;
  // Unlike target_track, a stale selected id finds no track here, and nothing is toggled.
  if (st.view.selected_track) {
    t = p.find_track(*st.view.selected_track);
  } else if (!p.tracks.empty()) {
    t = &p.tracks.front();
  }
  if (t == nullptr) {
    return;
  }
  t->show_automation = !t->show_automation;
  // The toggled track becomes the selected one.
  st.view.selected_track = t->id;
  toast_tr(
      st, kAutomationText,
      toolkit::tr(st.language, t->show_automation ? kAutomationShownWord : kAutomationHiddenWord),
      t->name);
}

// ---- the actions -------------------------------------------------------------

void run_key_action(const KeyAction& action, KeyActionState& st) {
  using C = KeyActionCode;
  model::Timeline& p = st.project;
  timeline::TimelineViewState& v = st.view;
  engine::AudioEngine& e = st.engine;
  // open and rate are read once before the switch; rate is at least 1 through rate_of.
  const bool open = key_output_open(e);
  const std::uint64_t rate = rate_of(p);
  switch (action.code) {
    case C::TogglePlayback:
      toggle_playback(st);
      break;
    case C::PlayFromSelectionStart:
      // Transport moves need an open stream; without one they do nothing.
      if (open) {
        play_from_selection_start(st);
      }
      break;
    case C::ShuttleRewind:
      if (open) {
        // Moves two seconds back and stops at 0. At 48000 Hz, frame 200000 goes to 104000, and
        // frame 60000 goes to 0.
        e.seek(offset_frame(playhead_position(e), -static_cast<std::int64_t>(2 * rate)));
      }
      break;
    case C::ShuttleStop:
      // Stop while recording finishes the take through the host instead of pausing.
      if (e.recording) {
        st.host.finish_recording();
      } else if (open) {
        e.pause();
      }
      break;
    case C::ShuttleForward:
      if (!open) {
        break;
      }
      // While playing, this skips 2 s ahead; while paused, it starts playback and does not move.
      if (e.shared()->playing.load(std::memory_order_acquire)) {
        e.seek(saturating_add(playhead_position(e), 2 * rate));
      } else {
        model::keep_selection_loop_range(p);
        e.update_project(p);
        e.play();
      }
      break;
    case C::ToggleRecording:
      if (e.recording) {
        st.host.finish_recording();
      } else {
        st.host.start_recording();
      }
      break;
    case C::JumpToStart:
      seek_if_open(st, 0);
      break;
    case C::JumpToEnd:
      seek_if_open(st, model::project_end_frame(p.tracks));
      break;
    case C::ScrubPlayhead:
      if (open) {
        // action.seconds may be negative, and offset_frame then moves back and stops at 0.
        e.seek(offset_frame(playhead_position(e),
                            frames_of(static_cast<double>(rate), action.seconds)));
      }
      break;
    case C::JumpToClipEdge:
      if (open) {
        const model::Track* t = target_track(p, v);
        const std::uint64_t id = t != nullptr ? t->id : 0;
        const std::uint64_t x = playhead_position(e);
        // A nonzero arg searches forward and zero searches backward; with no edge found, the
        // playhead stays put.
        const auto to = action.arg != 0 ? model::next_clip_edge(p.tracks, x, t != nullptr, id)
                                        : model::prev_clip_edge(p.tracks, x, t != nullptr, id);
        if (to) {
          e.seek(*to);
        }
      }
      break;
    case C::JumpToMarker:
      if (open) {
        const std::uint64_t x = playhead_position(e);
        // A nonzero arg jumps to the next marker and zero to the previous one; with none there,
        // nothing moves.
        const auto to = action.arg != 0 ? model::next_marker_frame(p.markers, x)
                                        : model::prev_marker_frame(p.markers, x);
        if (to) {
          e.seek(*to);
        }
      }
      break;
    case C::SelectAdjacentTrack:
      if (const auto idx = selected_track_index(p, v)) {
        std::size_t next = *idx;
        if (action.arg != 0) {
          // Moves by one and stops at the first or last track instead of wrapping: on the last of
          // 3 tracks, next stays at index 2.
          next = std::min(next + 1, p.tracks.size() - 1);
        } else if (next > 0) {
          --next;
        }
        v.selected_track = p.tracks[next].id;
      }
      break;
    case C::ToggleLoop:
      model::toggle_loop(p);
      break;
    case C::LoopSelection:
      if (model::loop_to_selection(p)) {
        toast_tr(st, kLoopSelectionText);
      }
      break;
    case C::ToggleFollowPlayhead:
      v.follow_playhead = !v.follow_playhead;
      toast_tr(st, v.follow_playhead ? kFollowOnText : kFollowOffText);
      break;
    case C::ToggleSmartSnap:
      v.smart_snap = !v.smart_snap;
      toast_tr(st, v.smart_snap ? kSnapOnText : kSnapOffText);
      break;
    case C::SelectEditTool:
      // arg is clamped to 2, so arg 5 selects tool value 2.
      v.edit_tool = static_cast<timeline::EditTool>(std::min<std::uint8_t>(action.arg, 2));
      break;
    case C::SplitAtPlayhead: {
      const Scope s = scope_of(v);
      // The split applies to the selected track only, or to every track when none is selected.
      if (model::split_at(p, playhead_position(e), s.one_track, s.track_id)) {
        toast_tr(st, kSplitText);
      }
      break;
    }
    case C::TrimClipStart: {
      const Scope s = scope_of(v);
      const bool ripple = action.arg != 0;
      const auto [ok, to] =
          model::trim_clip_start_at(p, playhead_position(e), s.one_track, s.track_id, ripple);
      if (ok) {
        if (ripple) {
          // After a ripple trim the playhead follows to the frame the model returns.
          seek_if_open(st, to);
        }
        toast_tr(st, ripple ? kRippleTrimStartText : kTrimStartText);
      }
      break;
    }
    case C::TrimClipEnd: {
      const Scope s = scope_of(v);
      const bool ripple = action.arg != 0;
      if (model::trim_clip_end_at(p, playhead_position(e), s.one_track, s.track_id, ripple)) {
        toast_tr(st, ripple ? kRippleTrimEndText : kTrimEndText);
      }
      break;
    }
    case C::SetMarkIn:
      set_mark_in(st);
      break;
    case C::SetMarkOut:
      set_mark_out(st);
      break;
    case C::SelectClipAtPlayhead:
      select_clip_at_playhead(st);
      break;
    case C::FadeInToPlayhead:
    case C::FadeOutToPlayhead: {
      const Scope s = scope_of(v);
      const bool in = action.code == C::FadeInToPlayhead;
      // The model returns the fade length in seconds for the toast, or nothing when no clip was
      // faded.
      if (const auto secs =
              model::set_clip_fade_at(p, playhead_position(e), s.one_track, s.track_id, in)) {
        toast_tr(st, in ? kFadeInText : kFadeOutText, *secs);
      }
      break;
    }
    case C::SilenceSelection:
      silence_selection(st);
      break;
    case C::NudgeClip:
      nudge_clip(st, action.ms);
      break;
    case C::AddMarker:
      add_marker_at_playhead(st);
      break;
    case C::ToggleVolumeAutomation:
      toggle_volume_automation(st);
      break;
    case C::ToggleMonoMonitor:
      p.master_fx.mono_monitor = !p.master_fx.mono_monitor;
      p.mark_edited();
      toast_tr(st, p.master_fx.mono_monitor ? kMonoOnText : kMonoOffText);
      break;
    case C::ToggleMute:
      // The mute and solo labels are fixed English words; only the arm labels are translated.
      track_switch(st, &model::Track::muted, "Muted", "Unmuted");
      break;
    case C::ToggleSolo:
      track_switch(st, &model::Track::solo, "Solo ON", "Solo OFF");
      break;
    case C::ToggleArm:
      track_switch(st, &model::Track::armed, toolkit::tr(st.language, kArmedText),
                   toolkit::tr(st.language, kDisarmedText));
      break;
    case C::CycleViewMode:
      cycle_view_mode(st);
      break;
    case C::ToggleFxPanel:
      st.fx_panel_open = !st.fx_panel_open;
      break;
    case C::ShowFxPanelTab:
      st.fx_panel_open = true;
      st.fx_panel_master_tab = action.arg != 0;
      break;
    case C::NoAction:
      break;
    case C::OpenAudioDevices:
      st.host.open_audio_devices();
      break;
    case C::NewProject:
      st.host.new_project();
      break;
    case C::NewAudioTrack: {
      // The name counts tracks: with 2 tracks the new one is "Audio 3", whatever the existing
      // names are. The new track becomes selected.
      const std::size_t n = p.tracks.size() + 1;
      v.selected_track = model::add_default_track(p, fmt::format("Audio {}", n));
      toast_tr(st, kCreatedTrackText, n);
      break;
    }
    case C::OpenProject:
      st.host.show_open_project_dialog();
      break;
    case C::ImportAudio:
      st.host.show_import_dialog();
      break;
    case C::SaveProject:
      st.host.spawn_project_save(action.arg != 0);
      break;
    case C::ExportMixdownWav24:
      st.host.spawn_export_mixdown(KeyExport::Wav24);
      break;
    case C::ExportMixdownM4a:
      st.host.spawn_export_mixdown(KeyExport::M4a256);
      break;
    case C::Undo:
      if (model::undo(p)) {
        toast_tr(st, kUndoText);
      }
      break;
    case C::Redo:
      if (model::redo(p)) {
        toast_tr(st, kRedoText);
      }
      break;
    case C::Copy:
      if (auto cb = model::copy_selection(p)) {
        st.clipboard = std::move(*cb);
        toast_tr(st, kCopiedText);
      }
      break;
    case C::Cut:
      if (auto cb = model::cut_selection(p)) {
        st.clipboard = std::move(*cb);
        toast_tr(st, kCutText);
      }
      break;
    case C::Paste:
      // Pastes at the playhead onto the selected track, or at index 0 when no track is selected or
      // the project has none.
      if (model::paste_clipboard(p, playhead_position(e), selected_track_index(p, v).value_or(0),
                                 st.clipboard.entries)) {
        toast_tr(st, kPastedText);
      }
      break;
    case C::DuplicateClip:
      if (v.selected_clip &&
          model::duplicate_clip(p, v.selected_clip->track_id, v.selected_clip->clip_id)) {
        toast_tr(st, kDuplicatedText);
      }
      break;
    case C::SelectAll:
      // In an empty project the selection is left as it is.
      if (const std::uint64_t end = model::project_end_frame(p.tracks); end > 0) {
        p.selection = {model::SelectionKind::AllTracks, 0, 0, end};
      }
      break;
    case C::SelectNone:
      p.selection = {};
      break;
    case C::ZoomToSelectionOrFit:
      // A selection that counts is zoomed to; otherwise the whole project is fitted.
      if (model::selection_counts(p.selection)) {
        zoom_selection(v, p.selection.start, p.selection.end, p.sample_rate);
      } else {
        zoom_fit(v, p);
      }
      break;
    case C::ZoomIn:
      // 1.35 and its inverse cancel out, so Zoom In then Zoom Out restores the scale unless a
      // clamp intervened.
      zoom_about_centre(v, 1.35);
      break;
    case C::ZoomOut:
      zoom_about_centre(v, 1.0 / 1.35);
      break;
    case C::ZoomFitAll:
      zoom_fit(v, p);
      break;
    case C::DeleteSelectionOrClip:
      // A nonzero arg means a ripple delete.
      delete_selection_or_clip(st, action.arg != 0);
      break;
  }
}

void handle_shortcuts(toolkit::FrameInput& input, const ShortcutContext& context,
                      KeymapPreset preset, KeyActionState& state) {
  std::vector<ShortcutPress> presses;
  std::vector<std::size_t> index;  // press -> key of the frame input
  presses.reserve(input.keys.size());
  index.reserve(input.keys.size());
  for (std::size_t i = 0; i < input.keys.size(); ++i) {
    const auto& k = input.keys[i];
    // Keys already consumed earlier this frame trigger no shortcut.
    if (k.consumed) {
      continue;
    }
    // Only the Ctrl, Shift and Alt bits of the modifiers reach the matcher.
    presses.push_back({main_row_key(k.keycode), (k.mods & toolkit::kModCtrl) != 0,
                       (k.mods & toolkit::kModShift) != 0, (k.mods & toolkit::kModAlt) != 0});
    index.push_back(i);
  }
  const ShortcutMatch m = match_shortcut(preset, presses, context);
  // m.consumed holds indices into presses, so they are mapped back to positions in the frame input
  // before being consumed.
  for (std::size_t i : m.consumed) {
    input.consume_key(index[i]);
  }
  // Toggling the cheat sheet and closing a modal return early, so no selection clear or action
  // runs in the same frame.
  if (m.toggle_cheat_sheet) {
    state.host.toggle_shortcut_cheat_sheet();
    return;
  }
  if (m.close_modal) {
    state.host.close_modal();
    return;
  }
  // The selection is cleared before the action runs, so the action sees no selection.
  if (m.clear_selection) {
    state.project.selection = {};
  }
  if (m.action) {
    run_key_action(*m.action, state);
  }
}

// ---- pure helpers ------------------------------------------------------------

std::optional<ClipHit> find_clip_at(std::span<const model::Track> tracks, std::uint64_t frame,
                                    std::optional<std::uint64_t> track_id) {
  // Returns the first clip, in track order then clip order, whose span contains frame with both
  // ends included. Where one clip ends and the next starts on the same frame, the earlier one in
  // the list wins. With track_id given, only that track is searched.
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
  // Without an ImGui context there is no mouse state, and the answer is false.
  if (ImGui::GetCurrentContext() == nullptr) {
    return false;
  }
  const ImGuiIO& io = ImGui::GetIO();
  // A release counts as a click only when the mouse moved less than ImGui's drag threshold since
  // the press; both sides are compared squared.
  return io.MouseReleased[0] &&
         io.MouseDragMaxDistanceSqr[0] < io.MouseDragThreshold * io.MouseDragThreshold;
}

std::string format_minutes_seconds(std::uint64_t frames, std::uint32_t rate) {
  // A zero rate counts as 1. For example, 72000 frames at 48000 Hz is 1.5 s before formatting.
  const double t = static_cast<double>(frames) / static_cast<double>(rate == 0 ? 1 : rate);
  return toolkit::format_min_sec(t, 3, 2);
}

std::vector<toolkit::LocalText> key_action_texts() {
  // Lists every LocalText of this file, including the two automation words that only fill
  // kAutomationText.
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

}  // namespace vorlane::ui::shell
