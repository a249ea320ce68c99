/*
 * Holds compile-time text tables. Each LocalText holds one string per UI language, and callers
 * fill in its format fields at run time. The tables are used only by name: any caller can pick the
 * one for its toast. key_action_texts lists them all in one place.
 */
#pragma once
// The toasts of the editing, transport and view commands in the five UI
// languages (code order vi, en, ja, zh, ko). The menu's labels and its own
// toasts are in menu_texts.hpp.

#include <vector>

#include "ui/toolkit/language.hpp"

namespace vorlane::ui::shell {

// Plain sentences with no fields, like the trim and loop texts below, are shown as they stand.
inline constexpr toolkit::LocalText kSplitText{
    "Đã tách clip tại đầu phát.", "Split clip at playhead.", "再生ヘッドでクリップを分割しました。",
    "已在播放头处分割片段。", "재생 헤드에서 클립을 분할했습니다."};
// The ripple and plain trim variants come in pairs, start and end alike, so a caller picks one of
// two tables by whether ripple was on.
inline constexpr toolkit::LocalText kRippleTrimStartText{
    "Đã cắt đầu clip tới đầu phát (ripple).", "Ripple trimmed clip start to playhead.",
    "クリップの先頭を再生ヘッドまでリップルトリムしました。", "已波纹修剪片段开头至播放头。",
    "클립 시작을 재생 헤드까지 리플 트림했습니다."};
inline constexpr toolkit::LocalText kTrimStartText{
    "Đã cắt đầu clip tới đầu phát.", "Trimmed clip start to playhead.",
    "クリップの先頭を再生ヘッドまでトリムしました。", "已修剪片段开头至播放头。",
    "클립 시작을 재생 헤드까지 트림했습니다."};
inline constexpr toolkit::LocalText kRippleTrimEndText{
    "Đã cắt cuối clip tại đầu phát (ripple).", "Ripple trimmed clip end at playhead.",
    "再生ヘッドでクリップの末尾をリップルトリムしました。", "已在播放头处波纹修剪片段结尾。",
    "재생 헤드에서 클립 끝을 리플 트림했습니다."};
inline constexpr toolkit::LocalText kTrimEndText{
    "Đã cắt cuối clip tại đầu phát.", "Trimmed clip end at playhead.",
    "再生ヘッドでクリップの末尾をトリムしました。", "已在播放头处修剪片段结尾。",
    "재생 헤드에서 클립 끝을 트림했습니다."};
// One field, filled with the mark-in time; the text also tells the user which key finishes the
// range.
inline constexpr toolkit::LocalText kMarkInText{
    "Đã đặt Mark In ({}) — nhấn O để đặt Mark Out.", "Set Mark In ({}) — press O for Mark Out.",
    "マークイン ({}) を設定しました — O でマークアウト。", "已设置入点 ({}) — 按 O 设置出点。",
    "마크 인 ({}) 설정됨 — O를 눌러 마크 아웃."};
// Three fields: the in time, the out time, then the length as a number printed with two decimals,
// e.g. 3.5 gives "3.50s".
inline constexpr toolkit::LocalText kMarkOutText{
    "Đã chọn {} → {} ({:.2f}s).", "Selected {} → {} ({:.2f}s).",
    "{} → {} を選択しました ({:.2f}秒)。", "已选择 {} → {}（{:.2f} 秒）。",
    "{} → {} 선택됨 ({:.2f}초)."};
// The field is filled with the clip's name, shown inside quotes.
inline constexpr toolkit::LocalText kSelectedClipText{"Đã chọn clip '{}'.", "Selected clip '{}'.",
                                                      "クリップ '{}' を選択しました。",
                                                      "已选择片段 '{}'。", "클립 '{}' 선택됨."};
// The fade length prints with two decimals: 0.25 gives "0.25s" in every language.
inline constexpr toolkit::LocalText kFadeInText{"Fade In · {:.2f}s", "Fade In · {:.2f}s",
                                                "フェードイン · {:.2f}秒", "淡入 · {:.2f} 秒",
                                                "페이드 인 · {:.2f}초"};
inline constexpr toolkit::LocalText kFadeOutText{"Fade Out · {:.2f}s", "Fade Out · {:.2f}s",
                                                 "フェードアウト · {:.2f}秒", "淡出 · {:.2f} 秒",
                                                 "페이드 아웃 · {:.2f}초"};
// A warning rather than a report: it has no fields and stands for a silence request that found no
// range.
inline constexpr toolkit::LocalText kSilenceNeedsRangeText{
    "Hãy chọn một vùng âm thanh trước khi áp dụng Silence.",
    "Select an audio range before applying Silence.",
    "無音化を適用する前にオーディオ範囲を選択してください。", "应用静音前请先选择音频范围。",
    "무음을 적용하기 전에 오디오 범위를 선택하세요."};
// The "+" in the field prints a sign on both sides: a nudge of 25 shows "+25ms" and one of -10
// shows "-10ms".
inline constexpr toolkit::LocalText kNudgedText{
    "Đã dịch clip {:+}ms.", "Nudged clip {:+}ms.", "クリップを {:+}ms 移動しました。",
    "已微移片段 {:+}ms。", "클립을 {:+}ms 이동했습니다."};
inline constexpr toolkit::LocalText kLoopSelectionText{
    "Đã bật lặp cho vùng chọn.", "Loop enabled for selection.",
    "選択範囲のループを有効にしました。", "已为选区启用循环。", "선택 영역 루프가 켜졌습니다."};
// On and off variants come in pairs (follow, snap, mono, armed), so a toggle picks the text by its
// new state.
inline constexpr toolkit::LocalText kFollowOnText{
    "Đã bật tự cuộn theo đầu phát.", "Auto-scroll with playhead enabled.",
    "再生ヘッドの自動スクロールを有効にしました。", "已启用跟随播放头自动滚动。",
    "재생 헤드 자동 스크롤이 켜졌습니다."};
inline constexpr toolkit::LocalText kFollowOffText{
    "Đã tắt tự cuộn theo đầu phát.", "Auto-scroll with playhead disabled.",
    "再生ヘッドの自動スクロールを無効にしました。", "已停用跟随播放头自动滚动。",
    "재생 헤드 자동 스크롤이 꺼졌습니다."};
inline constexpr toolkit::LocalText kSnapOnText{
    "Đã bật Smart Snap từ tính.", "Magnetic Smart Snap enabled.",
    "マグネティック スマートスナップを有効にしました。", "已启用磁性智能吸附。",
    "마그네틱 스마트 스냅이 켜졌습니다."};
inline constexpr toolkit::LocalText kSnapOffText{
    "Đã tắt Smart Snap từ tính.", "Magnetic Smart Snap disabled.",
    "マグネティック スマートスナップを無効にしました。", "已停用磁性智能吸附。",
    "마그네틱 스마트 스냅이 꺼졌습니다."};
inline constexpr toolkit::LocalText kMonoOnText{
    "Đã bật kiểm tra MONO (theo dõi pha).", "MONO Check enabled (phase monitoring).",
    "MONO チェックを有効にしました（位相モニタリング）。", "已启用 MONO 检查（相位监听）。",
    "MONO 체크 켜짐 (위상 모니터링)."};
inline constexpr toolkit::LocalText kMonoOffText{
    "Đã tắt kiểm tra MONO (Stereo).", "MONO Check disabled (Stereo).",
    "MONO チェックを無効にしました（ステレオ）。", "已停用 MONO 检查（立体声）。",
    "MONO 체크 꺼짐 (스테레오)."};
inline constexpr toolkit::LocalText kArmedText{"Đã bật ghi âm", "Record Armed", "録音待機オン",
                                               "已启用录音预备", "녹음 준비됨"};
inline constexpr toolkit::LocalText kDisarmedText{
    "Đã tắt ghi âm", "Record Disarmed", "録音待機オフ", "已取消录音预备", "녹음 준비 해제"};
// The field is filled with a track number, e.g. 3 gives "Created track Audio 3."
inline constexpr toolkit::LocalText kCreatedTrackText{
    "Đã tạo track Audio {}.", "Created track Audio {}.", "トラック Audio {} を作成しました。",
    "已创建轨道 Audio {}。", "트랙 Audio {}을(를) 만들었습니다."};
// Undo and Redo are bare words with no fields.
inline constexpr toolkit::LocalText kUndoText{"Hoàn tác", "Undo", "元に戻す", "撤销", "실행 취소"};
inline constexpr toolkit::LocalText kRedoText{"Làm lại", "Redo", "やり直し", "重做", "다시 실행"};
inline constexpr toolkit::LocalText kCopiedText{"Đã sao chép vùng chọn.", "Copied selection.",
                                                "選択範囲をコピーしました。", "已复制选区。",
                                                "선택 영역을 복사했습니다."};
inline constexpr toolkit::LocalText kCutText{"Đã cắt vùng chọn.", "Cut selection.",
                                             "選択範囲をカットしました。", "已剪切选区。",
                                             "선택 영역을 잘라냈습니다."};
inline constexpr toolkit::LocalText kPastedText{
    "Đã dán tại đầu phát.", "Pasted at playhead.", "再生ヘッドに貼り付けました。",
    "已粘贴到播放头处。", "재생 헤드에 붙여넣었습니다."};
inline constexpr toolkit::LocalText kDuplicatedText{"Đã nhân bản clip.", "Duplicated clip.",
                                                    "クリップを複製しました。", "已复制片段。",
                                                    "클립을 복제했습니다."};
inline constexpr toolkit::LocalText kRippleDeletedText{
    "Đã xóa vùng chọn (ripple).", "Ripple deleted selection.", "選択範囲をリップル削除しました。",
    "已波纹删除选区。", "선택 영역을 리플 삭제했습니다."};
inline constexpr toolkit::LocalText kDeletedSelectionText{
    "Đã xóa vùng chọn.", "Deleted selection.", "選択範囲を削除しました。", "已删除选区。",
    "선택 영역을 삭제했습니다."};
inline constexpr toolkit::LocalText kDeletedClipText{"Đã xóa clip.", "Deleted clip.",
                                                     "クリップを削除しました。", "已删除片段。",
                                                     "클립을 삭제했습니다."};
// The Japanese, Chinese and Korean texts name the time before the marker.
inline constexpr toolkit::LocalText kMarkerAddedText{
    "Đã thêm marker '{0}' tại {1} (nhấp đúp vào cờ để đổi tên).",
    "Added marker '{0}' at {1} (double-click flag to rename).",
    "{1} にマーカー '{0}' を追加しました（フラグをダブルクリックで名前変更）。",
    "已在 {1} 添加标记 '{0}'（双击旗标可重命名）。",
    "{1}에 마커 '{0}' 추가됨 (깃발을 더블 클릭하여 이름 변경)."};
// Positional fields let languages order them freely: {0} is a word and {1} a quoted name. Japanese
// and Korean put the name first, while Vietnamese and English put it after the word.
inline constexpr toolkit::LocalText kAutomationText{
    "Tự động hóa âm lượng {0} cho '{1}' (nhấp để thêm điểm, kéo để chỉnh dB).",
    "Volume Automation {0} for '{1}' (click to add node, drag to adjust dB).",
    "'{1}' のボリュームオートメーション: {0}（クリックでノード追加、ドラッグで dB 調整）。",
    "'{1}' 的音量自动化{0}（点击添加节点，拖动调整 dB）。",
    "'{1}' 볼륨 오토메이션 {0} (클릭하여 노드 추가, 드래그하여 dB 조정)."};
// Two fields: a quoted name, then a length in seconds with two decimals.
inline constexpr toolkit::LocalText kGeneratedText{
    "Đã tạo '{}' ({:.2f}s)", "Generated '{}' ({:.2f}s)", "「{}」を生成しました ({:.2f}s)",
    "已生成「{}」({:.2f}s)", "'{}' 생성됨 ({:.2f}s)",
};
// Single words, each meant for the {0} field of a text with positional fields. The shown and
// hidden words differ in tone per language: English "hidden" against Vietnamese "Tắt".
inline constexpr toolkit::LocalText kAutomationShownWord{"Bật", "enabled", "ON", "开启", "켜짐"};
inline constexpr toolkit::LocalText kAutomationHiddenWord{"Tắt", "hidden", "OFF", "隐藏", "숨김"};

/// Every text table of the commands (for the font atlas's glyphs).
std::vector<toolkit::LocalText> key_action_texts();

}  // namespace vorlane::ui::shell
