/*
 * Builds and draws the keyboard shortcut cheat sheet. Four static binding tables give each action
 * a translated text, plus a row position and a key text for every keymap preset.
 * build_shortcut_sections picks one preset's rows, orders them by position and converts both texts
 * with platform_shortcut_text. show_shortcuts_window draws, in order, the preset buttons, the
 * preset's description, the sections in two columns inside a child region of bounded height, and
 * the footer. It runs the picker first, so a preset clicked this frame already drives the sections
 * drawn below it. The text-list functions gather every LocalText the window can draw.
 */
#include "ui/tools/shortcuts_window.hpp"

// Index: the binding tables (four sections, each row with its position and
// key text per preset); the other texts; build_shortcut_sections; the
// drawing (keymap row, description, columns, sections, rows, footer).

#include <imgui_internal.h>

#include <algorithm>
#include <span>

#include "ui/toolkit/frame_scope.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/tools/keymap_texts.hpp"
#include "ui/tools/tool_window_items.hpp"
#include "ui/tools/tool_window_rows.hpp"
#include "ui/widgets/shortcut_text.hpp"

namespace vorlane::ui::tools {
namespace {

using toolkit::LocalText;

// ---- the binding tables ------------------------------------------------------------

/// One action with, per preset (Vorlane Studio, Premiere / Audition, Logic
/// Pro, Audacity), its position in the section (0: the preset has no such
/// row) and its key text with the macOS symbols.
struct Binding {
  // Translated action text. build_shortcut_sections passes it through platform_shortcut_text after
  // translation, so it may contain key symbols such as ⇧ or ⌘.
  LocalText action;
  // Indexed by preset. A zero drops the row for that preset. Other values are only sort keys, so
  // the table order need not match any one preset's order.
  std::array<std::uint8_t, toolkit::kKeymapPresetCount> position;
  // Indexed like position. The text is empty wherever position is zero, because that entry is
  // never read.
  std::array<std::string_view, toolkit::kKeymapPresetCount> keys;
};

// Transport rows. Some rows exist for only one preset, such as the J / K / L shuttle at preset
// index 1 and the Cycle toggle at index 2. Example for index 2: the nonzero positions are 1 to 10,
// so ten rows are shown.
constexpr Binding kTransport[] = {
    {{"Phát / Tạm dừng", "Play / Pause", "再生 / 一時停止", "播放 / 暂停", "재생 / 일시정지"},
     {1, 1, 1, 1},
     {"Space", "Space", "Space", "Space"}},
    {{"Tua lùi / Dừng / Tua tới", "Shuttle Rewind / Stop / Forward",
      "シャトル 巻き戻し / 停止 / 早送り", "穿梭 倒放 / 停止 / 快进",
      "셔틀 되감기 / 정지 / 빨리감기"},
     {0, 2, 0, 0},
     {"", "J / K / L", "", ""}},
    {{"Phát từ vùng chọn hoặc đầu clip", "Play from selection or clip start",
      "選択範囲またはクリップ先頭から再生", "从选区或片段开头播放",
      "선택 영역 또는 클립 시작부터 재생"},
     {2, 3, 2, 2},
     {"⇧Space", "⇧Space", "⇧Space", "⇧Space"}},
    {{"Thu âm Mic", "Record Mic", "マイク録音", "麦克风录音", "마이크 녹음"},
     {3, 4, 3, 3},
     {"R", "R", "R", "R"}},
    {{"Về đầu / cuối", "Jump to Start / End", "先頭 / 末尾へ移動", "跳到开头 / 结尾",
      "시작 / 끝으로 이동"},
     {0, 0, 0, 4},
     {"", "", "", "J  /  K"}},
    {{"Về đầu (00:00.000)", "Jump to Start (00:00.000)", "先頭へ移動 (00:00.000)",
      "跳到开头 (00:00.000)", "시작으로 이동 (00:00.000)"},
     {4, 5, 4, 5},
     {"Enter / Home", "Enter / Home", "Enter / Home", "Enter / Home"}},
    {{"Tới cuối dự án", "Jump to Project End", "プロジェクト末尾へ移動", "跳到项目结尾",
      "프로젝트 끝으로 이동"},
     {5, 6, 5, 0},
     {"⇧Enter / End", "⇧Enter / End", "⇧Enter / End", ""}},
    {{"Tua ±1s (⇧ ±5s · ⌥ ±50ms)", "Scrub ±1s (⇧ ±5s · ⌥ ±50ms)", "±1秒移動 (⇧ ±5秒 · ⌥ ±50ms)",
      "微移 ±1s (⇧ ±5s · ⌥ ±50ms)", "±1초 이동 (⇧ ±5초 · ⌥ ±50ms)"},
     {6, 7, 6, 6},
     {"← / →", "← / →", "← / →", "← / →"}},
    {{"Mép clip trước / sau", "Prev / Next Clip Edge", "前 / 次のクリップ端",
      "上一个 / 下一个片段边缘", "이전 / 다음 클립 경계"},
     {7, 8, 7, 7},
     {", / .", ", / .", ", / .", ", / ."}},
    {{"Marker trước / sau", "Prev / Next Marker", "前 / 次のマーカー", "上一个 / 下一个标记",
      "이전 / 다음 마커"},
     {8, 9, 8, 8},
     {"[ / ]", "[ / ]", "[ / ]", "[ / ]"}},
    {{"Bật/tắt Cycle / Lặp vùng chọn", "Toggle Cycle / Loop Selection",
      "サイクル切替 / 選択範囲をループ", "切换循环区 / 循环选区", "사이클 전환 / 선택 영역 루프"},
     {0, 0, 9, 0},
     {"", "", "C  /  ⌘L", ""}},
    {{"Bật/tắt Loop / Lặp vùng chọn", "Toggle Loop / Loop Selection",
      "ループ切替 / 選択範囲をループ", "切换循环 / 循环选区", "루프 전환 / 선택 영역 루프"},
     {9, 10, 0, 9},
     {"L  /  ⌘L", "⌥L / ⌘L", "", "L  /  ⇧L"}},
    {{"Bật/tắt Snap / Bám đầu phát", "Toggle Snap / Follow Playhead",
      "スナップ / 再生ヘッド追従 切替", "切换吸附 / 跟随播放头", "스냅 / 재생헤드 따라가기 전환"},
     {10, 11, 10, 10},
     {"N  /  F", "N  /  F", "N  /  F", "N  /  F"}},
};

// Track and mixer rows. The first seven are present in every preset. The Master Bus tab row (X)
// exists only at preset index 2.
constexpr Binding kTrackMixer[] = {
    {{"Chọn track trước / sau", "Select Previous / Next Track", "前 / 次のトラックを選択",
      "选择上一个 / 下一个轨道", "이전 / 다음 트랙 선택"},
     {1, 1, 1, 1},
     {"↑ / ↓", "↑ / ↓", "↑ / ↓", "↑ / ↓"}},
    {{"Tắt tiếng track đang chọn", "Mute Active Track", "選択トラックをミュート", "静音当前轨道",
      "현재 트랙 뮤트"},
     {2, 2, 2, 2},
     {"⌥M", "⌥M", "M  /  ⌥M", "⌥M"}},
    {{"Solo track đang chọn", "Solo Active Track", "選択トラックをソロ", "独奏当前轨道",
      "현재 트랙 솔로"},
     {3, 3, 3, 3},
     {"⌥S", "⌥S", "S  /  ⌥S", "⌥S"}},
    {{"Bật thu âm cho track", "Arm Track for Recording", "トラックを録音待機", "轨道录音预备",
      "트랙 녹음 대기"},
     {4, 4, 4, 4},
     {"⌥R", "⌥R", "⌥R", "⌥R"}},
    {{"Đổi Sóng / Phổ / Chia đôi", "Cycle Wave / Spec / Split", "波形 / スペクトル / 分割 切替",
      "切换 波形 / 频谱 / 分屏", "파형 / 스펙트럼 / 분할 전환"},
     {5, 5, 5, 5},
     {"⌥V", "⌥V", "⌥V", "⌥V"}},
    {{"Bật/tắt tự động hóa âm lượng", "Toggle Volume Automation", "ボリュームオートメーション切替",
      "切换音量自动化", "볼륨 오토메이션 전환"},
     {6, 6, 6, 6},
     {"A", "A", "A", "A"}},
    {{"Bật/tắt kiểm tra MONO tổng", "Toggle Master MONO Check", "マスター MONO チェック切替",
      "切换总线 MONO 检查", "마스터 MONO 체크 전환"},
     {7, 7, 7, 7},
     {"⇧M", "⇧M", "⇧M", "⇧M"}},
    {{"Mở tab Master Bus", "Focus Master Bus Tab", "Master Bus タブを表示",
      "切到 Master Bus 标签页", "Master Bus 탭으로 이동"},
     {0, 0, 8, 0},
     {"", "", "X", ""}},
};

// Editing rows. Several actions appear twice with complementary zero patterns, for example the two
// tool-selection rows and the two trim rows, so each preset gets exactly one variant.
constexpr Binding kEditing[] = {
    {{"Chọn (V) / Di chuyển / Dao cắt (C)", "Select (V) / Move / Razor (C)",
      "選択 (V) / 移動 / 分割 (C)", "选择 (V) / 移动 / 剃刀 (C)", "선택 (V) / 이동 / 자르기 (C)"},
     {1, 0, 0, 0},
     {"1 / 2 / 3", "", "", ""}},
    {{"Công cụ Chọn / Di chuyển / Dao cắt", "Select / Move / Razor Tools",
      "選択 / 移動 / 分割ツール", "选择 / 移动 / 剃刀 工具", "선택 / 이동 / 자르기 도구"},
     {0, 1, 1, 1},
     {"", "V / 2 / C", "1 / 2 / 3", "F1 / F5 / 3"}},
    {{"Tách clip tại đầu phát", "Split Clip at Playhead", "再生ヘッドでクリップを分割",
      "在播放头处分割片段", "재생헤드에서 클립 분할"},
     {2, 2, 2, 2},
     {"S  /  ⌘K", "⌘K  /  S", "⌘T  /  ⌘K", "⌘I  /  S"}},
    {{"Cắt gọn đầu / cuối (Ripple)", "Ripple Trim Start / End", "リップルトリム 先頭 / 末尾",
      "波纹修剪 开头 / 结尾", "리플 트림 시작 / 끝"},
     {0, 3, 0, 0},
     {"", "Q  /  W", "", ""}},
    {{"Cắt gọn đầu / cuối (không Ripple)", "Non-Ripple Trim Start / End",
      "非リップルトリム 先頭 / 末尾", "非波纹修剪 开头 / 结尾", "논리플 트림 시작 / 끝"},
     {0, 4, 0, 0},
     {"", "⇧Q / ⇧W", "", ""}},
    {{"Cắt gọn đầu / cuối (⇧: Ripple)", "Trim Start / End (⇧: Ripple)",
      "トリム 先頭 / 末尾 (⇧: リップル)", "修剪 开头 / 结尾 (⇧: 波纹)", "트림 시작 / 끝 (⇧: 리플)"},
     {3, 0, 3, 3},
     {"Q  /  W", "", "Q  /  W", "Q  /  W"}},
    {{"Đặt điểm vào / ra vùng chọn", "Mark Selection In / Out", "選択範囲のイン / アウト",
      "标记选区入点 / 出点", "선택 영역 인 / 아웃 지정"},
     {4, 5, 0, 4},
     {"I  /  O", "I  /  O", "", "I  /  O"}},
    {{"Chọn clip tại đầu phát", "Select Clip at Playhead", "再生ヘッド位置のクリップを選択",
      "选择播放头处的片段", "재생헤드 위치 클립 선택"},
     {5, 6, 0, 5},
     {"X", "X", "", "X"}},
    {{"Fade In / Out tới đầu phát", "Fade In / Out to Playhead",
      "再生ヘッドまでフェードイン / アウト", "淡入 / 淡出至播放头",
      "재생헤드까지 페이드 인 / 아웃"},
     {6, 7, 4, 6},
     {"G  /  H", "G  /  H", "G  /  H", "G  /  H"}},
    {{"Làm câm vùng chọn", "Silence Selection", "選択範囲を無音化", "选区静音",
      "선택 영역 무음 처리"},
     // The Premiere keys give ⌥L to the loop and no key to this.
     {7, 0, 5, 7},
     {"⌥L", "", "⌥L", "⌘L"}},
    {{"Nhích clip ±100ms (⇧: ±500ms)", "Nudge Clip ±100ms (⇧: ±500ms)",
      "クリップを ±100ms 移動 (⇧: ±500ms)", "微移片段 ±100ms (⇧: ±500ms)",
      "클립 ±100ms 이동 (⇧: ±500ms)"},
     {8, 9, 6, 8},
     {"⌘← / ⌘→", "⌘← / ⌘→", "⌘← / ⌘→", "⌘← / ⌘→"}},
    {{"Xóa / Xóa Ripple", "Delete / Ripple Delete", "削除 / リップル削除", "删除 / 波纹删除",
      "삭제 / 리플 삭제"},
     {9, 10, 7, 9},
     {"⌫  /  ⇧⌫", "⌫  /  ⇧⌫", "⌫  /  ⇧⌫", "⌫  /  ⇧⌫"}},
    {{"Thêm marker tại đầu phát", "Add Marker at Playhead", "再生ヘッドにマーカーを追加",
      "在播放头处添加标记", "재생헤드에 마커 추가"},
     {10, 11, 8, 10},
     {"M  /  ⌘B", "M  /  ⌘B", "⌘B  /  ⌥'", "⌘B  /  M"}},
    {{"Nhân bản clip đang chọn", "Duplicate Selected Clip", "選択クリップを複製", "复制所选片段",
      "선택 클립 복제"},
     {0, 0, 9, 0},
     {"", "", "⌘D", ""}},
    {{"Hoàn tác / Làm lại", "Undo / Redo", "元に戻す / やり直し", "撤销 / 重做",
      "실행 취소 / 다시 실행"},
     {11, 12, 10, 11},
     {"⌘Z / ⇧⌘Z", "⌘Z / ⇧⌘Z", "⌘Z / ⇧⌘Z", "⌘Z / ⇧⌘Z"}},
    {{"Sao chép / Cắt / Dán", "Copy / Cut / Paste", "コピー / カット / ペースト",
      "复制 / 剪切 / 粘贴", "복사 / 잘라내기 / 붙여넣기"},
     {0, 0, 11, 0},
     {"", "", "⌘C / ⌘X / ⌘V", ""}},
    {{"Sao chép / Cắt / Dán · ⌘D Nhân bản", "Copy / Cut / Paste · ⌘D Dup",
      "コピー / カット / ペースト · ⌘D 複製", "复制 / 剪切 / 粘贴 · ⌘D 复制片段",
      "복사 / 잘라내기 / 붙여넣기 · ⌘D 복제"},
     {12, 13, 0, 12},
     {"⌘C / ⌘X / ⌘V", "⌘C / ⌘X / ⌘V", "", "⌘C / ⌘X / ⌘V"}},
    {{"Chọn tất cả / Bỏ chọn", "Select All / Deselect All", "すべて選択 / 選択解除",
      "全选 / 取消全选", "모두 선택 / 선택 해제"},
     {13, 0, 12, 0},
     {"⌘A / ⇧⌘A", "", "⌘A / ⇧⌘A", ""}},
};

// Plugin, zoom and file rows. Positions here differ from table order: at preset index 2 the
// Inspector row has position 1 and Switch has 2, so after sorting Inspector is listed first.
constexpr Binding kPluginsZoomFile[] = {
    {{"Chuyển Track FX / Master Bus", "Switch Track FX / Master Bus", "Track FX / Master Bus 切替",
      "切换 Track FX / Master Bus", "Track FX / Master Bus 전환"},
     {1, 1, 2, 0},
     {"⌘1  /  ⌘2", "⌘1  /  ⌘2", "⌘1  /  ⌘2", ""}},
    {{"Ẩn/hiện bảng Inspector", "Toggle Inspector Panel", "インスペクタパネル表示切替",
      "显示/隐藏检查器面板", "인스펙터 패널 표시 전환"},
     {2, 2, 1, 1},
     {"⌘\\", "⌘\\", "I  /  ⌘\\", "⌘\\"}},
    {{"Phóng tới vùng chọn / Vừa toàn bộ", "Zoom to Selection / Fit All",
      "選択範囲にズーム / 全体表示", "缩放到选区 / 全部适配", "선택 영역 확대 / 전체 맞춤"},
     {3, 3, 3, 3},
     {"Z", "Z", "Z", "⌘E  /  Z"}},
    {{"Phóng to / Thu nhỏ", "Zoom In / Zoom Out", "ズームイン / ズームアウト", "放大 / 缩小",
      "확대 / 축소"},
     {4, 4, 4, 2},
     {"= / -  (⌘+ / ⌘-)", "= / -  (⌘+ / ⌘-)", "= / -", "⌘1  /  ⌘3"}},
    {{"Vừa toàn bộ", "Zoom Fit All", "全体を表示", "全部适配", "전체 맞춤"},
     {5, 5, 5, 4},
     {"\\  /  ⇧Z  /  ⌘0", "\\  /  ⇧Z  /  ⌘0", "\\  /  ⇧Z  /  ⌘0", "⌘F  /  ⌘0"}},
    {{"Nhập audio / Track mới", "Import Audio / New Track", "オーディオ読み込み / 新規トラック",
      "导入音频 / 新建轨道", "오디오 가져오기 / 새 트랙"},
     {6, 6, 6, 5},
     {"⌘I  /  ⇧⌘N", "⌘I  /  ⇧⌘N", "⌘I  /  ⇧⌘N", "⇧⌘I  /  ⇧⌘N"}},
    {{"Xuất WAV 24-bit / M4A (AAC)", "Export WAV 24-bit / M4A (AAC)",
      "WAV 24-bit / M4A (AAC) 書き出し", "导出 WAV 24-bit / M4A (AAC)",
      "WAV 24-bit / M4A (AAC) 내보내기"},
     {7, 7, 7, 0},
     {"⌘E  /  ⇧⌘E", "⌘E  /  ⇧⌘E", "⌘E  /  ⇧⌘E", ""}},
    {{"Xuất Mixdown WAV 24-bit…", "Export WAV 24-bit Mixdown…",
      "WAV 24-bit ミックスダウン書き出し…", "导出 WAV 24-bit 混音…",
      "WAV 24-bit 믹스다운 내보내기…"},
     {0, 0, 0, 6},
     {"", "", "", "⇧⌘E"}},
    {{"Lưu / Lưu thành · ⌘, Thiết bị âm thanh", "Save / Save As · ⌘, Audio Devices",
      "保存 / 別名保存 · ⌘, オーディオデバイス", "保存 / 另存为 · ⌘, 音频设备",
      "저장 / 다른 이름 저장 · ⌘, 오디오 장치"},
     {8, 8, 8, 7},
     {"⌘S  /  ⇧⌘S", "⌘S  /  ⇧⌘S", "⌘S  /  ⇧⌘S", "⌘S  /  ⇧⌘S"}},
    {{"Bật/tắt bảng phím tắt", "Toggle Shortcuts Cheat Sheet", "ショートカット一覧の表示切替",
      "显示/隐藏快捷键表", "단축키 치트시트 표시 전환"},
     {0, 0, 0, 8},
     {"", "", "", "⌘/  /  ?"}},
};

// Pairs a section's translated title with the binding table it draws from.
struct SectionTable {
  // Translated section heading. build_shortcut_sections passes it through tr only, not
  // platform_shortcut_text.
  LocalText title;
  // A view into one of the static constexpr tables above, so no binding data is copied.
  std::span<const Binding> bindings;
};

// The order here is the drawing order. show_shortcut_columns puts entries 0 and 1 in the left
// column and 2 and 3 in the right column.
const std::array<SectionTable, kShortcutSectionCount> kSections{{
    {{"PHÁT & DI CHUYỂN", "TRANSPORT & NAVIGATION", "再生・ナビゲーション", "播放与导航",
      "재생 및 탐색"},
     kTransport},
    {{"TRACK & MIXER", "TRACK & MIXER", "トラック・ミキサー", "轨道与混音", "트랙 및 믹서"},
     kTrackMixer},
    {{"CẮT GHÉP & CHỈNH SỬA", "EDITING & CLIPS", "編集・クリップ操作", "剪辑与片段编辑",
      "편집 및 클립"},
     kEditing},
    {{"PLUGIN, ZOOM & TỆP", "PLUGINS, ZOOM & FILE", "プラグイン・ズーム・ファイル",
      "插件、缩放与文件", "플러그인 · 줌 · 파일"},
     kPluginsZoomFile},
}};

// ---- other texts -----------------------------------------------------------------------

constexpr LocalText kKeymapCaption{"Bộ phím tắt:", "Keymap:", "プリセット:", "快捷键方案：",
                                   "프리셋:"};
// Footer hint, drawn vertically centred in the button row to the left of the close button.
constexpr LocalText kTip{
    "Mẹo: Rê chuột lên mép clip để Trim, chấm góc để Fade, thanh tên clip để di chuyển.",
    "Tip: Hover clip edges to Trim, corner dots to Fade, clip title bar to Move.",
    "ヒント: クリップ端でトリム、角ハンドルでフェード、ヘッダーバーで移動できます。",
    "提示：悬停片段边缘修剪、角点调节淡入淡出、标题栏拖动移动片段。",
    "팁: 클립 가장자리에서 트림, 모서리에서 페이드, 상단 바에서 클립을 이동하세요."};
// Caption of the footer button. A click on it sets report.close.
constexpr LocalText kCloseButton{"Đóng (Esc)", "Close (Esc)", "閉じる (Esc)", "关闭 (Esc)",
                                 "닫기 (Esc)"};

// Width of each column. Every row's key chip is right-aligned to the column's left edge plus this
// value.
constexpr float kColumnWidth = 328.0f;
// Upper bound for the columns' child region. The window passes less when the available height
// minus the footer space is smaller.
constexpr float kColumnsMaxHeight = 438.0f;
/// The active preset button's fill: the accent at 26/255.
constexpr std::uint8_t kActiveFillAlpha = 26;

// ---- drawing ------------------------------------------------------------------------------

/// A preset button: our own caption, framed by hand (fill, stroke, radius 5).
bool preset_button(const toolkit::ThemePalette& pal, std::string_view caption, bool active,
                   int id) {
  // Active buttons take the accent colour for both the caption and the stroke. Inactive buttons
  // use the plain text colour and the border colour.
  const toolkit::LabelStyle style{11.0f, active ? pal.accent : pal.text};
  const ImVec2 text = toolkit::label_size(style, caption);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  // Width is the caption plus frame padding on both sides. Height is never below the frame height,
  // so buttons line up with the caption row.
  const ImVec2 size(text.x + 2.0f * pad.x,
                    std::max(text.y + 2.0f * pad.y, ImGui::GetFrameHeight()));
  // The position is taken before InvisibleButton advances the cursor; the rectangle and the text
  // are drawn at this point.
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // Each button shares the label "##preset", so the preset index pushed as the ID keeps their
  // ImGui IDs distinct.
  ImGui::PushID(id);
  const bool clicked = ImGui::InvisibleButton("##preset", size);
  ImGui::PopID();
  const ImRect rect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  // The active fill is the accent at alpha 26, a faint tint. Inactive buttons use the panel
  // background.
  const toolkit::Color32 fill =
      active ? toolkit::with_alpha(pal.accent, kActiveFillAlpha) : pal.panel_bg;
  dl.AddRectFilled(rect.Min, rect.Max, toolkit::to_imu32(fill), 5.0f);
  dl.AddRect(rect.Min, rect.Max, toolkit::to_imu32(active ? pal.accent : pal.border), 5.0f, 0,
             1.0f);
  // The caption is placed after the left padding and centred vertically within the button height.
  toolkit::add_label_text(dl, ImVec2(pos.x + pad.x, pos.y + (size.y - text.y) * 0.5f), style,
                          caption);
  // Recorded under "preset:" plus the index, for example "preset:2" for the third button.
  toolkit::record_widget_rect("preset:" + std::to_string(id), rect);
  return clicked;
}

/// The keymap row; gives the preset the rest of the frame shows (the clicked
/// one) and reports a switch to another preset.
std::uint8_t show_keymap_picker(const ToolWindowContext& ctx, ToolWindowReport& report) {
  // The starting preset is the one in the context, converted through keymap_preset_of.
  const toolkit::ThemePalette& pal = ctx.palette;
  std::uint8_t active = static_cast<std::uint8_t>(toolkit::keymap_preset_of(ctx.keymap_preset));
  const float height = ImGui::GetFrameHeight();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const toolkit::LabelStyle caption{11.0f, pal.text_dim, true};
  const std::string_view caption_text = toolkit::tr(ctx.language, kKeymapCaption);
  const ImVec2 caption_size = toolkit::label_size(caption, caption_text);
  // The caption's top is shifted down by half the difference between frame height and caption
  // height, so it is vertically centred against the buttons.
  ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + (height - caption_size.y) * 0.5f));
  toolkit::label(caption_text, caption);
  // The buttons start after the caption, one item spacing plus 4 pixels to its right, back on the
  // row's top edge.
  ImGui::SetCursorScreenPos(
      ImVec2(start.x + caption_size.x + ImGui::GetStyle().ItemSpacing.x + 4.0f, start.y));
  // The highlight is frozen at the preset the frame started with, so a clicked button only looks
  // active from the next frame on, while the returned value switches at once.
  const std::uint8_t shown = active;
  // One button per preset, all on one line: SameLine is called before every button except the
  // first.
  for (std::uint8_t p = 0; p < toolkit::kKeymapPresetCount; ++p) {
    if (p > 0) {
      ImGui::SameLine();
    }
    const auto preset = static_cast<toolkit::KeymapPreset>(p);
    // A click on the already-shown preset is ignored, so the report only carries real switches.
    if (preset_button(pal, toolkit::keymap_preset_name(preset), p == shown, p) && p != shown) {
      // With several clicks in one frame, the last one wins for both the report and the returned
      // preset.
      report.keymap_preset = p;
      active = p;
    }
  }
  // Either the context's preset or the one clicked this frame. The caller uses it for everything
  // it draws after the picker.
  return active;
}

// Draws the preset's description text inside a sunken, rounded frame with 8 px side and 5 px
// vertical margins, and records the frame's rectangle.
void show_keymap_description(const ToolWindowContext& ctx, toolkit::KeymapPreset preset) {
  const toolkit::ThemePalette& pal = ctx.palette;
  toolkit::FrameScope box(toolkit::FrameSpec{
      .fill = pal.sunken_bg,
      .stroke_width = 0.8f,
      .stroke = pal.border,
      .rounding = 5.0f,
      .margins = toolkit::FrameMargins{8.0f, 8.0f, 5.0f, 5.0f},
  });
  // As written: the description keeps its macOS symbols.
  toolkit::label(keymap_preset_description(preset, ctx.language),
                 toolkit::LabelStyle{10.5f, pal.text_dim});
  // box.end() closes the frame early and yields its rectangle, so the rectangle can be recorded
  // here rather than when the scope ends.
  toolkit::record_widget_rect("keymap_description", box.end());
}

/// One row: the action at the left, the key chip ending at `right`.
void show_shortcut_row(const ShortcutRow& row, const toolkit::ThemePalette& pal, float right) {
  // The action uses 11 px text. The key text uses 10 px with the extra style flag that the section
  // titles and the keymap caption also set.
  const toolkit::LabelStyle action_style{11.0f, pal.text};
  const toolkit::LabelStyle key_style{10.0f, pal.text, true};
  constexpr toolkit::FrameMargins kChipMargins{6.0f, 6.0f, 1.0f, 1.0f};
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const ImVec2 action_size = toolkit::label_size(action_style, row.action);
  const ImVec2 key_size = toolkit::label_size(key_style, row.keys);
  // Chip size is the key text plus 6 px on each side and 1 px above and below. For example, a
  // 30×13 key text gives a 42×15 chip.
  const ImVec2 chip(key_size.x + kChipMargins.left + kChipMargins.right,
                    key_size.y + kChipMargins.top + kChipMargins.bottom);
  // The row is as tall as its taller part, and the shorter part is centred vertically inside it.
  const float height = std::max(action_size.y, chip.y);

  ImDrawList& dl = *ImGui::GetWindowDrawList();
  toolkit::add_label_text(dl, ImVec2(start.x, start.y + (height - action_size.y) * 0.5f),
                          action_style, row.action);
  // The chip's right edge sits exactly on `right`, so chips of different widths in one column
  // share a right edge.
  const ImRect chip_rect(ImVec2(right - chip.x, start.y + (height - chip.y) * 0.5f),
                         ImVec2(right, start.y + (height + chip.y) * 0.5f));
  dl.AddRectFilled(chip_rect.Min, chip_rect.Max, toolkit::to_imu32(pal.sunken_bg), 4.0f);
  dl.AddRect(chip_rect.Min, chip_rect.Max, toolkit::to_imu32(pal.border_strong), 4.0f, 0, 0.8f);
  toolkit::add_label_text(
      dl, ImVec2(chip_rect.Min.x + kChipMargins.left, chip_rect.Min.y + kChipMargins.top),
      key_style, row.keys);
  // Everything above goes straight to the draw list, which does not move the cursor. This Dummy
  // reserves the row's width and height so the next row starts below it.
  ImGui::Dummy(ImVec2(right - start.x, height));
}

// Draws a section title in small accent text, then its rows 2 px apart, then 8 px of space before
// the next section in the same column.
void show_shortcut_section(const ShortcutSection& section, const toolkit::ThemePalette& pal,
                           float right) {
  toolkit::label(section.title, toolkit::LabelStyle{9.5f, pal.accent, true});
  vertical_space(3.0f);
  for (const ShortcutRow& row : section.rows) {
    show_shortcut_row(row, pal, right);
    vertical_space(2.0f);
  }
  vertical_space(8.0f);
}

// The height is fixed by the caller, so the footer stays visible when the sections are taller than
// the region.
void show_shortcut_columns(const std::array<ShortcutSection, kShortcutSectionCount>& sections,
                           const toolkit::ThemePalette& pal, float height) {
  ImGui::BeginChild("##shortcut_columns", ImVec2(0.0f, height), false);
  const float left = ImGui::GetCursorScreenPos().x;
  // The gap between the columns is twice the horizontal item spacing. For example, with a spacing
  // of 8 the right column starts 328 + 16 = 344 px right of the left one.
  const float gap = ImGui::GetStyle().ItemSpacing.x * 2.0f;
  for (std::size_t column = 0; column < 2; ++column) {
    const float x = left + static_cast<float>(column) * (kColumnWidth + gap);
    // The right column returns to the row of the first group with SameLine, then moves the cursor
    // to its computed x.
    if (column > 0) {
      ImGui::SameLine();
      ImGui::SetCursorScreenPos(ImVec2(x, ImGui::GetCursorScreenPos().y));
    }
    // The group makes each column behave as one item, so SameLine places the next column beside it
    // rather than below it.
    ImGui::BeginGroup();
    // Column 0 shows sections 0 and 1 and column 1 shows sections 2 and 3. Both take the column's
    // right edge for their key chips.
    show_shortcut_section(sections[column * 2], pal, x + kColumnWidth);
    show_shortcut_section(sections[column * 2 + 1], pal, x + kColumnWidth);
    ImGui::EndGroup();
  }
  ImGui::EndChild();
  // After EndChild, the last item is the child region itself, so these bounds are the whole
  // columns area.
  toolkit::record_widget_rect("shortcut_columns",
                              ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
}

/// The footer's height: its button row.
float footer_height() {
  // show_shortcuts_window uses this value to reserve room for the footer before sizing the
  // columns.
  return ImGui::GetFrameHeight();
}

// Returns true when the close button was clicked this frame.
bool show_cheat_sheet_footer(const ToolWindowContext& ctx) {
  const toolkit::ThemePalette& pal = ctx.palette;
  const float height = footer_height();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const toolkit::LabelStyle tip_style{10.0f, pal.text_muted};
  const std::string_view tip = toolkit::tr(ctx.language, kTip);
  const ImVec2 tip_size = toolkit::label_size(tip_style, tip);
  // The tip is vertically centred in a row one frame height tall.
  ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + (height - tip_size.y) * 0.5f));
  toolkit::label(tip, tip_style);
  const std::string_view close = toolkit::tr(ctx.language, kCloseButton);
  const ImVec2 close_size = text_button_size(close);
  // The right edge of the content region, in screen space.
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  // The close button is right-aligned. The max keeps it from overlapping a tip that is too wide,
  // in which case it is placed one item spacing after the tip.
  ImGui::SetCursorScreenPos(
      ImVec2(std::max(start.x + tip_size.x + ImGui::GetStyle().ItemSpacing.x, right - close_size.x),
             start.y));
  return text_button(close, "close", pal.text, true, close_size);
}

}  // namespace

// ---- the sections, pure ----------------------------------------------------------------------

std::array<ShortcutSection, kShortcutSectionCount> build_shortcut_sections(
    toolkit::KeymapPreset preset, toolkit::Language language) {
  // Converted through keymap_preset_of before use as the column index into every position and keys
  // array.
  const auto p =
      static_cast<std::size_t>(toolkit::keymap_preset_of(static_cast<std::uint8_t>(preset)));
  std::array<ShortcutSection, kShortcutSectionCount> out;
  // Each section is built the same way: translate the title, keep the rows the preset has, sort
  // them, convert them.
  for (std::size_t s = 0; s < kShortcutSectionCount; ++s) {
    out[s].title = std::string(toolkit::tr(language, kSections[s].title));
    std::vector<const Binding*> rows;
    for (const Binding& b : kSections[s].bindings) {
      // A position of zero means the preset lacks the row, so it is skipped here and its empty key
      // text is never shown.
      if (b.position[p] != 0) {
        rows.push_back(&b);
      }
    }
    // Sorts by this preset's position. Stable sort keeps table order for any rows with equal
    // positions. Example: at preset index 3 the zoom rows have positions 3, 2 and 4, so "Zoom In /
    // Zoom Out" moves ahead of "Zoom to Selection".
    std::ranges::stable_sort(rows, {}, [p](const Binding* b) { return b->position[p]; });
    for (const Binding* b : rows) {
      // ShortcutRow keeps keys first, then action. Both the key text and the translated action go
      // through platform_shortcut_text, because action texts also contain key symbols.
      out[s].rows.push_back(
          ShortcutRow{widgets::platform_shortcut_text(b->keys[p]),
                      widgets::platform_shortcut_text(toolkit::tr(language, b->action))});
    }
  }
  return out;
}

// Lists every binding's action in table order, section by section, including rows that only some
// presets show. That makes 13 + 8 + 18 + 10 = 49 entries.
std::vector<toolkit::LocalText> shortcut_action_texts() {
  std::vector<toolkit::LocalText> all;
  for (const SectionTable& s : kSections) {
    for (const Binding& b : s.bindings) {
      all.push_back(b.action);
    }
  }
  return all;
}

// ---- the window
// ----------------------------------------------------------------------------------

ToolWindowReport show_shortcuts_window(const ToolWindowContext& ctx) {
  // Stays default except for keymap_preset, set by the picker, and close, set by the footer.
  ToolWindowReport report;
  // First: a click here shows the clicked preset for the rest of the frame.
  const auto preset = static_cast<toolkit::KeymapPreset>(show_keymap_picker(ctx, report));
  vertical_space(4.0f);
  show_keymap_description(ctx, preset);
  vertical_space(8.0f);
  // Space kept below the columns: the 4 px gap, one vertical item spacing and the footer row.
  const float below = 4.0f + ImGui::GetStyle().ItemSpacing.y + footer_height();
  // Example: with 300 px available and 28 px reserved, the columns get 272 px. With 600 px they
  // are capped at 438. The floor of 1 keeps the child height positive, since ImGui reads zero or
  // negative child sizes as relative to the remaining space.
  const float height =
      std::max(std::min(kColumnsMaxHeight, ImGui::GetContentRegionAvail().y - below), 1.0f);
  // The sections are rebuilt every frame from the preset returned by the picker.
  show_shortcut_columns(build_shortcut_sections(preset, ctx.language), ctx.palette, height);
  vertical_space(4.0f);
  // The footer is drawn last, so it follows the columns and its click only sets close.
  if (show_cheat_sheet_footer(ctx)) {
    report.close = true;
  }
  return report;
}

// The modal state is not read; the content depends only on the context.
ToolWindowReport show_tool_window_content(ShortcutsCheatSheetModal& /*window*/,
                                          const ToolWindowContext& ctx) {
  return show_shortcuts_window(ctx);
}

// Collects every LocalText the window can draw: actions, section titles, the keymap caption, the
// tip and the close button.
std::vector<toolkit::LocalText> shortcuts_window_texts() {
  std::vector<toolkit::LocalText> all = shortcut_action_texts();
  for (const SectionTable& s : kSections) {
    all.push_back(s.title);
  }
  all.push_back(kKeymapCaption);
  all.push_back(kTip);
  all.push_back(kCloseButton);
  // The symbols of the key texts as shown, the same in every language.
  constexpr std::string_view kKeySymbols = "← → ↑ ↓ ± Backspace Ctrl+Shift+Alt+";
  all.push_back(LocalText{kKeySymbols, kKeySymbols, kKeySymbols, kKeySymbols, kKeySymbols});
  return all;
}

}  // namespace vorlane::ui::tools
