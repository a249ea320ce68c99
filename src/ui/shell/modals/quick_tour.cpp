// Sections: step texts and keys; highlight and card geometry; starting and
// ending; the card's layout; drawing one frame.

#include "ui/shell/modals/quick_tour.hpp"

#include <fmt/format.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "core/settings.hpp"
#include "ui/shell/commands/shortcuts.hpp"
#include "ui/shell/modals/layer_paint.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/keycodes.hpp"
#include "ui/toolkit/pointer.hpp"
#include "ui/widgets/shortcut_text.hpp"

namespace vorlane::ui::shell {
namespace {

using toolkit::Color32;
using toolkit::FontFamily;
using toolkit::LocalText;

// ---- step texts and keys ---------------------------------------------------------------

/// A text written the same in every language.
constexpr LocalText same(std::string_view s) {
  // Fills all five language slots with the same view, so keys such as "R" or "⌘S" come back
  // unchanged from tr whatever the language. The view is stored, not copied, so the text must
  // outlive the LocalText, as the literals and kPresetKeys entries used here do.
  return {s, s, s, s, s};
}

// One chip of a step: the key text drawn inside the chip and the label drawn after it, each with a
// text per language.
struct StepHint {
  LocalText key;
  LocalText label;
};

/// What ⇧⌘E does, named by the last step's first hint: the M4A (AAC)
/// mixdown, or with the Audacity keys the 24-bit WAV one.
constexpr LocalText kExportM4aHint{"Xuất M4A (AAC)", "Export M4A (AAC)", "M4A (AAC) 書き出し",
                                   "导出 M4A (AAC)", "M4A (AAC) 내보내기"};
// The export step's first label under the one preset that tour_step_texts checks. No step table
// holds it, so quick_tour_texts lists it on its own for the font atlas.
constexpr LocalText kExportWavHint{"Xuất WAV 24-bit", "Export WAV 24-bit", "WAV 24-bit 書き出し",
                                   "导出 WAV 24-bit", "WAV 24-bit 내보내기"};

// The hints array is always three long and hint_count says how many are used. Step 2 uses two, so
// its third entry is default-built and is never read by tour_step_texts or quick_tour_texts.
struct StepTable {
  LocalText title;
  LocalText body;
  std::array<StepHint, 3> hints;
  std::size_t hint_count;
};

// The Japanese and Chinese bodies are written without spaces between words, as
// those languages are: the card breaks their lines between any two characters.
const std::array<StepTable, kTourSteps>& step_table() {
  // Built once as a static and handed out by reference. Step 3's body holds a "{}" that
  // tour_step_texts fills with the preset's marker key. Step 0's second key is same("") and is
  // replaced by the preset's split key. Every other body is copied without formatting, so braces
  // in them would show literally.
  static constexpr std::array<StepTable, kTourSteps> kSteps{{
      {{"Công cụ Smart Select, Di chuyển & Dao cắt", "Smart Select, Move & Razor Tools",
        "スマート選択・移動・分割ツール", "智能选择、移动与剪刀工具",
        "스마트 선택 · 이동 · 분할 도구"},
       {"Smart Select gộp chọn vùng, cắt gọn mép clip và fade ở góc trong một công cụ. Chuyển "
        "sang Dao cắt (3) để bấm là tách clip, kèm crossfade tự động chống tiếng click.",
        "Smart Select handles range selection, edge trims, and corner fades in one tool. Switch "
        "to Razor (3) for direct click-to-split with automatic click-free crossfades.",
        "スマート選択ひとつで、範囲選択・端のトリム・角のフェードをこなせます。"
        "分割ツール（3）に切り替えればクリックでその場で分割、"
        "クリックノイズを防ぐクロスフェードも自動で付きます。",
        "智能选择集选区、边缘修剪与角点淡入淡出于一身。切换到剪刀（3），单击即可分割片段，"
        "并自动添加无爆音的交叉淡化。",
        "스마트 선택 하나로 구간 선택, 가장자리 트림, 모서리 페이드를 모두 처리합니다. 분할 "
        "도구(3)로 바꾸면 클릭 한 번으로 분할되고, 클릭 잡음 없는 크로스페이드가 자동으로 "
        "들어갑니다."},
       {{{same("1/2/3"), {"Đổi công cụ", "Switch tool", "ツール切替", "切换工具", "도구 전환"}},
         {same(""), {"Tách clip", "Split clip", "クリップ分割", "分割片段", "클립 분할"}},
         {same("N"), {"Hít (Snap)", "Snap", "スナップ", "吸附", "스냅"}}}},
       3},
      {{"Phát WASAPI, Ghi âm Micro & Timecode", "WASAPI Transport, Mic Rec & Timecode",
        "WASAPI トランスポート・マイク録音・タイムコード", "WASAPI 走带、麦克风录音与时间码",
        "WASAPI 트랜스포트 · 마이크 녹음 · 타임코드"},
       {"Nhấn Space để phát WASAPI với độ trễ cực thấp, R để ghi âm thẳng từ micro hoặc "
        "sound card, và ⇧L để phát lặp vùng đang chọn.",
        "Press Space for ultra-low-latency WASAPI playback, R to record straight from your "
        "microphone or audio interface, and ⇧L to loop your active selection.",
        "Spaceで超低レイテンシーのWASAPI再生、"
        "Rでマイクやオーディオインターフェースから直接録音、⇧Lで選択範囲をループ再生します。",
        "按Space以超低延迟WASAPI播放，按R直接从麦克风或音频接口录音，按⇧L循环播放当前选区。",
        "Space로 초저지연 WASAPI 재생, R로 마이크나 오디오 인터페이스에서 바로 녹음, ⇧L로 "
        "선택 구간을 반복 재생합니다."},
       {{{same("Space"),
          {"Phát / Tạm dừng", "Play / Pause", "再生 / 一時停止", "播放 / 暂停", "재생 / 일시정지"}},
         {same("R"), {"Ghi âm Micro", "Record Mic", "マイク録音", "麦克风录音", "마이크 녹음"}},
         {same("⇧L"), {"Phát lặp", "Loop", "ループ", "循环", "반복 재생"}}}},
       3},
      {{"Mixer track, Phổ tần & Tự động hóa", "Track Mixer, Spectrogram & Automation",
        "トラックミキサー・スペクトログラム・オートメーション", "轨道混音、频谱图与自动化",
        "트랙 믹서 · 스펙트로그램 · 오토메이션"},
       {"Chỉnh gain (dB), pan stereo và Mute (⌥M) / Solo (⌥S) / Arm (⌥R) cho từng track. Chuyển "
        "giữa dạng sóng / phổ STFT / chia đôi, hoặc bật Auto để vẽ đường âm lượng.",
        "Dial in per-track gain (dB), stereo pan, and Mute (⌥M) / Solo (⌥S) / Arm (⌥R). Toggle "
        "Waveform / STFT Spectrogram / Split view or enable Auto to draw volume curves.",
        "トラックごとにゲイン（dB）、ステレオパン、"
        "ミュート（⌥M）／ソロ（⌥S）／録音待機（⌥R）を設定。"
        "波形／STFTスペクトログラム／分割表示を切り替えたり、"
        "Autoをオンにして音量カーブを描いたりできます。",
        "为每条轨道调节增益（dB）、立体声声像以及静音（⌥M）／独奏（⌥S）／录音预备（⌥R）。"
        "可在波形／STFT频谱图／分屏视图间切换，或开启Auto绘制音量曲线。",
        "트랙마다 게인(dB), 스테레오 팬, 뮤트(⌥M) / 솔로(⌥S) / 녹음 대기(⌥R)를 조절하세요. "
        "파형 / STFT 스펙트로그램 / 분할 보기를 전환하거나, Auto를 켜서 볼륨 곡선을 그릴 수 "
        "있습니다."},
       {{{same("⌥M / ⌥S"),
          {"Mute / Solo", "Mute / Solo", "ミュート / ソロ", "静音 / 独奏", "뮤트 / 솔로"}},
         {{"Nhấp đúp", "2×Click", "ダブルクリック", "双击", "더블클릭"},
          {"Về 0 dB", "Reset 0 dB", "0 dB に戻す", "复位到 0 dB", "0 dB로 초기화"}},
         {}}},
       2},
      {{"Timeline GPU 120fps & nạp tức thì qua mmap", "120fps GPU Timeline & Instant mmap",
        "120fps GPU タイムラインと mmap 即時読み込み", "120fps GPU 时间线与 mmap 即时加载",
        "120fps GPU 타임라인 · mmap 즉시 로딩"},
       {"Kéo thả tệp WAV, FLAC, MP3, M4A hoặc AIFF vào bất kỳ đâu để nạp tức thì qua ánh xạ "
        "bộ nhớ. Kéo mép clip để cắt gọn không phá hủy, hoặc nhấn {} để đặt Marker.",
        "Drop WAV, FLAC, MP3, M4A, or AIFF files anywhere for instant memory-mapped loading. "
        "Drag clip edges for non-destructive trims or press {} to place Markers.",
        "WAV・FLAC・MP3・M4A・AIFFファイルをどこにでもドロップすれば、"
        "メモリマップで瞬時に読み込めます。クリップの端をドラッグして非破壊でトリム、"
        "{}でマーカーを配置できます。",
        "将WAV、FLAC、MP3、M4A或AIFF文件拖放到任意位置，即可通过内存映射瞬间加载。"
        "拖动片段边缘进行无损修剪，或按{}放置标记。",
        "WAV, FLAC, MP3, M4A, AIFF 파일을 아무 곳에나 끌어다 놓으면 메모리 매핑으로 즉시 "
        "불러옵니다. 클립 가장자리를 끌어 비파괴 트림하거나, {} 키로 마커를 추가하세요."},
       {{{same("Q / W"),
          {"Cắt gọn đầu / cuối", "Trim Start / End", "先頭 / 末尾をトリム", "修剪开头 / 结尾",
           "시작 / 끝 트림"}},
         {same("G / H"),
          {"Fade In / Out", "Fade In / Out", "フェードイン / アウト", "淡入 / 淡出",
           "페이드 인 / 아웃"}},
         {same("⌘+ / −"), {"Thu phóng", "Zoom", "ズーム", "缩放", "확대 / 축소"}}}},
       3},
      {{"DSP phòng thu thời gian thực & Master Bus", "Real-Time Studio DSP & Master Bus",
        "リアルタイム スタジオ DSP とマスターバス", "实时录音棚级 DSP 与 Master Bus",
        "실시간 스튜디오 DSP · 마스터 버스"},
       {"Nắn âm sắc ngay trên EQ tham số 5 băng tần, bật Vocal Polish chỉ một chạm, "
        "Compressor, Noise Gate, De-Esser, khử nhiễu phổ 2 bước, Delay/Reverb và Limiter của "
        "Master Bus.",
        "Sculpt tone directly on the 5-band Parametric EQ, trigger 1-Click Vocal Polish, "
        "Compressor, Noise Gate, De-Esser, 2-step Spectral Denoise, Delay/Reverb, and Master "
        "Bus Limiter.",
        "5バンドのパラメトリックEQで音色を直接整えられます。ワンクリックのボーカル仕上げ、"
        "コンプレッサー、ノイズゲート、ディエッサー、2ステップのスペクトルノイズ除去、"
        "ディレイ／リバーブ、マスターバスのリミッターも使えます。",
        "直接在5段参数均衡器上雕琢音色，一键人声润色，还有压缩器、噪声门、齿音消除、"
        "两步频谱降噪、延迟／混响以及Master Bus限制器。",
        "5밴드 파라메트릭 EQ에서 음색을 바로 다듬고, 원클릭 보컬 폴리시, 컴프레서, 노이즈 "
        "게이트, 디에서, 2단계 스펙트럼 노이즈 제거, 딜레이/리버브, 마스터 버스 리미터를 "
        "사용하세요."},
       {{{same("⌘\\"), {"Ẩn/hiện FX", "Toggle FX", "FX 表示切替", "显示/隐藏 FX", "FX 표시 전환"}},
         {same("⌘1/2"),
          {"Track / Master", "Track / Master", "トラック / マスター", "轨道 / 总线",
           "트랙 / 마스터"}},
         {same("EQ"),
          {"Kéo các điểm", "Drag points", "ポイントをドラッグ", "拖动节点", "포인트 드래그"}}}},
       3},
      {{"LUFS / True-Peak chuẩn phát sóng, MONO & Xuất file",
        "Broadcast LUFS / True-Peak, MONO & Export",
        "放送基準の LUFS / トゥルーピーク・MONO・書き出し", "广播级 LUFS / 真峰值、MONO 与导出",
        "방송 기준 LUFS / 트루 피크 · MONO · 내보내기"},
       {"Theo dõi trực tiếp độ lớn ITU-R BS.1770-4 (LUFS), True-Peak 4×, VU stereo và tổng "
        "MONO. Nhấn ⇧⌘E để xuất ngay, hoặc mở menu File để xuất WAV 24/32-bit, FLAC 24-bit, "
        "Stems hay tách theo Marker.",
        "Monitor ITU-R BS.1770-4 Loudness (LUFS), 4× True-Peak, Stereo VU, and MONO sum live. "
        "Press ⇧⌘E to export at once, or open File for 24/32-bit WAV, 24-bit FLAC, Stems, or "
        "Marker splits.",
        "ITU-R BS.1770-4ラウドネス（LUFS）、4×トゥルーピーク、ステレオVU、"
        "MONO合成をリアルタイムで監視。⇧⌘Eですぐに書き出し、"
        "ファイルメニューからは24/32-bit WAV、24-bit FLAC、ステム、"
        "マーカー分割でも書き出せます。",
        "实时监测ITU-R BS.1770-4响度（LUFS）、4×真峰值、立体声VU与MONO合成。按⇧⌘E立即导出，"
        "或打开“文件”菜单导出24/32-bit WAV、24-bit FLAC、分轨或按标记分段。",
        "ITU-R BS.1770-4 라우드니스(LUFS), 4× 트루 피크, 스테레오 VU, MONO 합산을 실시간으로 "
        "확인하세요. ⇧⌘E로 바로 내보내거나, 파일 메뉴에서 24/32비트 WAV, 24비트 FLAC, 스템, "
        "마커 분할로 내보낼 수 있습니다."},
       {{{same("⇧⌘E"), kExportM4aHint},
         {same("⌘S"),
          {"Lưu .vorlane", "Save .vorlane", ".vorlane を保存", "保存 .vorlane", ".vorlane 저장"}},
         {same("⌘,"),
          {"Thiết bị WASAPI", "WASAPI", "WASAPI デバイス", "WASAPI 设备", "WASAPI 장치"}}}},
       3},
  }};
  // The reference stays valid for the whole program, because the table is a function-local static.
  return kSteps;
}

/// The step whose body names the marker key.
constexpr std::size_t kTimelineStep = 3;
/// The step whose second hint is ⌘1/2, the effects panel's tabs.
constexpr std::size_t kFxStep = 4;
/// The step whose first hint is ⇧⌘E.
constexpr std::size_t kExportStep = 5;

/// Per preset: step 0's split key, and the key that adds a marker (M mutes
/// under the Logic keys).
struct PresetKeys {
  std::string_view split;
  std::string_view marker;
};
// Indexed by the KeymapPreset value, clamped to 3 by its callers. For example, preset 2 gives step
// 0 the split chip "⌘T", and the timeline body reads "press ⌘B to place Markers".
constexpr std::array<PresetKeys, 4> kPresetKeys{{
    {"S", "M"},
    {"⌘K", "M"},
    {"⌘T", "⌘B"},
    {"⌘I", "M"},
}};

// The card's fixed texts. quick_tour_texts also returns each of them, so the atlas holds their
// glyphs.
constexpr LocalText kBadgeTitle{"Quick Tour", "Quick Tour", "クイックツアー", "快速导览",
                                "퀵 투어"};
constexpr LocalText kEndButton{"Đóng tour", "End tour", "終了", "结束导览", "투어 닫기"};
constexpr LocalText kBackButton{"← Trước", "← Back", "← 戻る", "← 上一步", "← 이전"};
constexpr LocalText kNextButton{"Tiếp theo →", "Next →", "次へ →", "下一步 →", "다음 →"};
constexpr LocalText kLastButton{"✓ Bắt đầu dựng!", "✓ Start Editing!", "✓ 編集を始める!",
                                "✓ 开始剪辑!", "✓ 편집 시작!"};
constexpr LocalText kKeyHelp{"← / → chuyển bước · Esc thoát", "← / → navigate · Esc close",
                             "← / → 移動 · Esc 終了", "← / → 切换 · Esc 退出",
                             "← / → 이동 · Esc 닫기"};

// Snaps a coordinate to a multiple of 1/32 of a pixel. For example, 10.51 becomes round(336.32)/32
// = 336/32 = 10.5.
float round_to_32nd(float v) {
  return std::round(v * 32.0f) / 32.0f;
}

}  // namespace

// Builds the owned strings for one step. Title, body and each key pass through
// platform_shortcut_text. Out-of-range steps and presets are clamped, so any input reads a real
// table entry.
TourStepTexts tour_step_texts(std::size_t step, KeymapPreset preset, toolkit::Language language) {
  // A step past the end shows the last step. For example, step 9 reads entry kTourSteps - 1.
  const StepTable& s = step_table()[std::min(step, kTourSteps - 1)];
  TourStepTexts t;
  t.title = widgets::platform_shortcut_text(toolkit::tr(language, s.title));
  // Clamping to 3 keeps an out-of-range preset value inside the four-entry kPresetKeys instead of
  // reading past it.
  const auto preset_index = std::min<std::size_t>(static_cast<std::size_t>(preset), 3);
  const PresetKeys& keys = kPresetKeys[preset_index];
  const std::string_view body = toolkit::tr(language, s.body);
  // Only the timeline body is run through fmt, with fmt::runtime because the format string is
  // chosen at run time. It takes keys.marker as its one argument.
  t.body = widgets::platform_shortcut_text(
      step == kTimelineStep ? fmt::format(fmt::runtime(body), keys.marker) : std::string(body));
  // Walks only the hints in use (hint_count), so the unused third slot of step 2 is never touched.
  for (std::size_t i = 0; i < s.hint_count; ++i) {
    // The Audacity keys give ⌘1/2 to the zoom: no key shows the panel's tabs.
    if (step == kFxStep && i == 1 && preset == KeymapPreset::Audacity) {
      // Skipping leaves that step with two chips under this preset. The layout and draw code
      // follow texts.hints, so they adjust on their own.
      continue;
    }
    std::string_view k = toolkit::tr(language, s.hints[i].key);
    // Step 0's second key is empty in the table. The preset supplies it, for example "S" for
    // preset 0 or "⌘I" for preset 3.
    if (step == 0 && i == 1) {
      k = keys.split;
    }
    // Only the export step's first chip changes its label by preset. Its key stays ⇧⌘E.
    const LocalText& label = step == kExportStep && i == 0 && preset == KeymapPreset::Audacity
                                 ? kExportWavHint
                                 : s.hints[i].label;
    t.hints.push_back(
        TourHint{widgets::platform_shortcut_text(k), std::string(toolkit::tr(language, label))});
  }
  return t;
}

// Step 2 asks for the card to the right of the target and step 4 to the left. place_tour_card
// still falls back to below or above when that side lacks room.
CardPlacement tour_card_placement(std::size_t step) noexcept {
  switch (step) {
    case 2:
      return CardPlacement::RightOf;
    case 4:
      return CardPlacement::LeftOf;
    default:
      return CardPlacement::BelowOrAbove;
  }
}

float tour_target_padding(std::size_t step) noexcept {
  // Step 5's highlight is grown by 5 on each side, every other step's by 3.
  return step == 5 ? 5.0f : 3.0f;
}

// Takes keys in a fixed order: Escape, then Right or Enter, then Left. Each take_main_row_key
// consumes the key it matches, so later checks and other code in the frame do not see it. At most
// one action happens per frame.
TourKeyOutcome tour_keys(std::uint64_t step, toolkit::FrameInput& input) {
  if (take_main_row_key(input, key::kEscape)) {
    return {step, true};
  }
  if (take_main_row_key(input, key::kRight) || take_main_row_key(input, key::kEnter)) {
    // Equivalent to step >= kTourSteps - 1. Right or Enter on the last step ends the tour rather
    // than moving past it. For example, on step 5 of six, Enter gives {5, true}.
    if (step + 1 > kTourSteps - 1) {
      return {step, true};
    }
    return {step + 1, false};
  }
  // The step > 0 test runs first, so on step 0 Left is never taken and stays available to other
  // code.
  if (step > 0 && take_main_row_key(input, key::kLeft)) {
    return {step - 1, false};
  }
  return {step, false};
}

// ---- highlight and card geometry ------------------------------------------------------------

TourRect tour_screen(float x, float y, float w, float h) noexcept {
  // Rounds the two corners rather than the size. The right edge is x + w rounded, so the width may
  // differ from w by up to 1/32.
  return {round_to_32nd(x), round_to_32nd(y), round_to_32nd(x + w), round_to_32nd(y + h)};
}

// Uses the target's rect when there is one. Otherwise it uses a 320 x 120 box at the screen's
// centre. It then adds the step's padding and clamps every edge into the screen inset by 2.
TourRect tour_target_highlight(const std::optional<ScreenRect>& target, std::size_t step,
                               const TourRect& screen) noexcept {
  TourRect r;
  if (target) {
    r = {target->x, target->y, target->x + target->w, target->y + target->h};
  } else {
    const float cx = (screen.x0 + screen.x1) * 0.5f;
    const float cy = (screen.y0 + screen.y1) * 0.5f;
    // For example, on a screen from 0,0 to 1280,800 the centre is 640,400, which gives the box
    // 480,340 to 800,460 before padding.
    r = {cx - 160.0f, cy - 60.0f, cx + 160.0f, cy + 60.0f};
  }
  const float pad = tour_target_padding(step);
  // Padding grows each side. With pad 3 the example box becomes 477,337 to 803,463.
  r = {r.x0 - pad, r.y0 - pad, r.x1 + pad, r.y1 + pad};
  // fmax/fmin: the screen's edge wins over a NaN edge.
  const TourRect inner{screen.x0 + 2.0f, screen.y0 + 2.0f, screen.x1 - 2.0f, screen.y1 - 2.0f};
  // Each edge is clamped into the inset screen on its own. A target wholly off one side collapses
  // to a zero-width or zero-height rect on the inset edge, and the scrim then has no hole.
  r.x0 = std::fmin(std::fmax(r.x0, inner.x0), inner.x1);
  r.y0 = std::fmin(std::fmax(r.y0, inner.y0), inner.y1);
  r.x1 = std::fmin(std::fmax(r.x1, inner.x0), inner.x1);
  r.y1 = std::fmin(std::fmax(r.y1, inner.y0), inner.y1);
  return r;
}

// Moves the drawn highlight toward the target. With no previous rect it snaps. It also snaps once
// the four edge gaps sum below 0.75. Only the easing case reports moving.
HighlightStep ease_highlight(const std::optional<TourRect>& last, const TourRect& target,
                             float dt) noexcept {
  if (!last) {
    return {target, false};
  }
  const float distance = std::fabs(last->x0 - target.x0) + std::fabs(last->y0 - target.y0) +
                         std::fabs(last->x1 - target.x1) + std::fabs(last->y1 - target.y1);
  // The negated test also snaps when the distance is NaN, because NaN >= 0.75 is false.
  if (!(distance >= 0.75f)) {
    return {target, false};
  }
  // Exponential approach with the frame time clamped to 0.004..0.05. At dt = 1/60, t = 1 -
  // exp(-0.267) ≈ 0.23 of the gap per frame. A long stall is capped at t = 1 - exp(-0.8) ≈ 0.55.
  const float t = 1.0f - std::exp(-16.0f * std::clamp(dt, 0.004f, 0.05f));
  auto mix = [t](float a, float b) { return a + t * (b - a); };
  return {TourRect{mix(last->x0, target.x0), mix(last->y0, target.y0), mix(last->x1, target.x1),
                   mix(last->y1, target.y1)},
          true};
}

// Places the card around highlight h. It uses kTourCardPlacementHeight as a nominal height for the
// vertical room tests and clamps. The real height comes later from layout_card, so a taller card
// can run past the bottom margin.
CardPlace place_tour_card(const TourRect& h, const TourRect& screen,
                          CardPlacement placement) noexcept {
  constexpr float m = kTourCardMargin;
  constexpr float ch = kTourCardPlacementHeight;
  // The width is kTourCardWidth unless the screen minus both margins is narrower.
  const float w = std::min(screen.x1 - screen.x0 - 2.0f * m, kTourCardWidth);
  const float left_min = screen.x0 + m;
  // std::max keeps each clamp's upper bound at least its lower bound on a small screen, which
  // std::clamp requires.
  const float left_max = std::max(screen.x1 - w - m, left_min);
  const float top_min = screen.y0 + m;
  const float top_max = std::max(screen.y1 - ch - m, top_min);
  const float hcx = (h.x0 + h.x1) * 0.5f;
  const float hcy = (h.y0 + h.y1) * 0.5f;
  CardPlace c;
  c.width = w;
  // Right of the target only when card and margins fit between h.x1 and the screen's right edge.
  // Otherwise it falls through to the next rule.
  if (placement == CardPlacement::RightOf && h.x1 + m + w + m <= screen.x1) {
    c.left = std::clamp(h.x1 + m, left_min, left_max);
    c.top = std::clamp(h.y0 + 18.0f, top_min, top_max);
    c.arrow_edge = ArrowEdge::Left;
    // The arrow aims at the highlight's vertical centre but stays 26 inside the card's top and
    // nominal bottom.
    c.arrow = std::clamp(hcy, c.top + 26.0f, c.top + ch - 26.0f);
    return c;
  }
  // Left of the target only when the card fits left of h.x0 inside the left margin.
  if (placement == CardPlacement::LeftOf && h.x0 - m - w >= left_min) {
    c.left = std::min(left_max, h.x0 - m - w);
    c.top = std::clamp(h.y0 + 34.0f, top_min, top_max);
    c.arrow_edge = ArrowEdge::Right;
    // For a tall target the arrow aims no lower than 120 below its top, so it points near the top
    // of the target rather than its middle.
    c.arrow = std::clamp(std::min(hcy, h.y0 + 120.0f), c.top + 26.0f, c.top + ch - 26.0f);
    return c;
  }
  // The fallback centres the card on the highlight horizontally, clamped into the margins.
  c.left = std::clamp(hcx - w * 0.5f, left_min, left_max);
  // The arrow keeps 22 from either side of the card, so it never sits on a rounded corner.
  c.arrow = std::clamp(hcx, c.left + 22.0f, c.left + w - 22.0f);
  const bool room_below = h.y1 + m + ch + m <= screen.y1;
  const bool room_above = h.y0 - m - ch > top_min;
  // Below is preferred. Above is used only when below lacks room and above has room. Otherwise the
  // card goes below, clamped to top_max, where it may cover the highlight.
  if (!room_below && room_above) {
    c.top = std::clamp(h.y0 - m - ch, top_min, top_max);
    c.arrow_edge = ArrowEdge::Bottom;
  } else {
    c.top = std::clamp(h.y1 + m, top_min, top_max);
    c.arrow_edge = ArrowEdge::Top;
  }
  return c;
}

// Gives the arrow's three points: base ends 1 inside the card edge and the tip 7 outside.
// place.arrow is an x for Top and Bottom and a y for Left and Right, and each branch reads only
// the matching clamp.
std::array<ImVec2, 3> tour_arrow_points(const CardPlace& place, const TourRect& card) noexcept {
  // The max keeps the clamp valid on a card narrower than 40, pinning the arrow 20 from its left
  // side.
  const float ax =
      std::clamp(place.arrow, card.x0 + 20.0f, std::max(card.x1 - 20.0f, card.x0 + 20.0f));
  const float ay =
      std::clamp(place.arrow, card.y0 + 24.0f, std::max(card.y1 - 24.0f, card.y0 + 24.0f));
  switch (place.arrow_edge) {
    case ArrowEdge::Top:
      return {ImVec2(ax - 7.0f, card.y0 + 1.0f), ImVec2(ax, card.y0 - 7.0f),
              ImVec2(ax + 7.0f, card.y0 + 1.0f)};
    case ArrowEdge::Bottom:
      return {ImVec2(ax - 7.0f, card.y1 - 1.0f), ImVec2(ax, card.y1 + 7.0f),
              ImVec2(ax + 7.0f, card.y1 - 1.0f)};
    case ArrowEdge::Left:
      return {ImVec2(card.x0 + 1.0f, ay - 7.0f), ImVec2(card.x0 - 7.0f, ay),
              ImVec2(card.x0 + 1.0f, ay + 7.0f)};
    case ArrowEdge::Right:
      // Right falls out of the switch to the shared return, so every path returns three points.
      break;
  }
  return {ImVec2(card.x1 - 1.0f, ay - 7.0f), ImVec2(card.x1 + 7.0f, ay),
          ImVec2(card.x1 - 1.0f, ay + 7.0f)};
}

// ---- starting and ending ---------------------------------------------------------------------

void end_quick_tour(App& app) {
  // The write's result is discarded. A failed write ends the tour all the same, but leaves the
  // seen flag unstored.
  app.overlay.tour_state = kTourOff;
  (void)core::write_setting(kTourSeenFile, "1");
}

// ---- the card's layout
// ----------------------------------------------------------------------------

namespace {

/// Lines of `text` wrapped to `width` at `size` points.
std::vector<std::string_view> wrap_lines(FontFamily family, float size, std::string_view text,
                                         float width) {
  // The width is floored at 1, so a zero or negative content width still gives wrap_to_width a
  // positive width. The callback measures pieces with the same family and size the card draws
  // with.
  return toolkit::wrap_to_width(text, std::max(width, 1.0f), [&](std::string_view s) {
    return toolkit::measure_text(family, size, s).x;
  });
}

float text_width(FontFamily family, float size, std::string_view text) {
  return toolkit::measure_text(family, size, text).x;
}

struct PlacedText {
  ImVec2 pos;
  float size;
  std::string_view text;
};

// One hint's chip and frame, relative to the card. index points back into TourStepTexts::hints,
// because the layout keeps only geometry and the strings are read again when drawing.
struct HintBox {
  ImRect frame;
  ImRect chip;
  ImVec2 key_pos;
  ImVec2 label_pos;
  std::size_t index;
};

/// Everything on the card, relative to its top-left corner.
struct CardLayout {
  float width = 0.0f;
  float height = 0.0f;
  float header_h = 0.0f;
  ImRect badge;
  ImVec2 badge_text;
  std::array<ImRect, kTourSteps> dots;
  ImRect close;
  float body_top = 0.0f;
  ImVec2 title_pos;
  std::vector<std::string_view> body_lines;
  ImVec2 body_pos;
  std::vector<HintBox> hints;
  float buttons_top = 0.0f;
  ImRect end_button;
  // Empty on step 0, where no Back button is laid out or drawn.
  std::optional<ImRect> back_button;
  ImRect primary_button;
  float help_top = 0.0f;
  ImVec2 help_pos;
};

constexpr float kBadgeTextSize = 10.0f;
constexpr float kTitleSize = 13.5f;
constexpr float kBodySize = 11.6f;
constexpr float kKeySize = 10.0f;
constexpr float kLabelSize = 10.5f;
constexpr float kSmallButtonSize = 11.5f;
constexpr float kPrimarySize = 12.0f;
constexpr float kHelpSize = 9.5f;
constexpr float kHeaderRow = 20.0f;
constexpr float kDotGap = 4.0f;

CardLayout layout_card(float w, std::uint64_t step, const TourStepTexts& texts,
                       const std::string& badge, toolkit::Language language) {
  CardLayout c;
  c.width = w;
  // a. Header.
  const float row_y = 9.0f;
  const float row_mid = row_y + kHeaderRow * 0.5f;
  const float badge_w = 8.0f + text_width(FontFamily::Proportional, kBadgeTextSize, badge) + 8.0f;
  const float badge_h = 2.0f + kBadgeTextSize + 2.0f;
  // The badge pill is the text plus 8 on each side, 14 tall, centred on the 20-high header row
  // that starts 9 from the top.
  c.badge = ImRect(13.0f, row_mid - badge_h * 0.5f, 13.0f + badge_w, row_mid + badge_h * 0.5f);
  c.badge_text = ImVec2(c.badge.Min.x + 8.0f, c.badge.Min.y + 2.0f);
  float x = c.badge.Max.x + 6.0f;
  for (std::size_t i = 0; i < kTourSteps; ++i) {
    // The current step's dot is 15 wide and the others 6, with gaps of 4. On step 2 the cells run
    // 6, 6, 15, 6, 6, 6 from just after the badge.
    const float cell = i == step ? 15.0f : 6.0f;
    c.dots[i] = ImRect(x, row_mid - 6.0f, x + cell, row_mid + 6.0f);
    x += cell + kDotGap;
  }
  // The close box is 20 x 20, 10 in from the card's right edge.
  c.close = ImRect(w - 10.0f - 20.0f, row_y, w - 10.0f, row_y + 20.0f);
  c.header_h = row_y + kHeaderRow + 9.0f;
  // b. Separator, c. body.
  c.body_top = c.header_h + 1.0f;
  // 14 of inset on each side for the title, body and hints.
  const float content_w = w - 28.0f;
  float y = c.body_top + 12.0f;
  c.title_pos = ImVec2(14.0f, y);
  y += kTitleSize + 6.0f;
  c.body_pos = ImVec2(14.0f, y);
  c.body_lines = wrap_lines(FontFamily::Proportional, kBodySize, texts.body, content_w);
  // Each body line advances exactly kBodySize with no extra leading. draw_card uses the same step,
  // so the two must change together.
  y += kBodySize * static_cast<float>(c.body_lines.size());
  if (!texts.hints.empty()) {
    y += 6.0f + 2.0f;
    float hx = 14.0f;
    float row_h = 0.0f;
    for (std::size_t i = 0; i < texts.hints.size(); ++i) {
      const TourHint& h = texts.hints[i];
      // The chip is the key's width plus 5 on each side. The hint frame adds 6 + 5 + label + 6, so
      // a hint is 22 wider than its key and label text together.
      const float chip_w = 5.0f + text_width(FontFamily::Proportional, kKeySize, h.key) + 5.0f;
      const float chip_h = 1.0f + kKeySize + 1.0f;
      const float label_w = text_width(FontFamily::Proportional, kLabelSize, h.label);
      const float inner_h = std::max(chip_h, kLabelSize);
      const float hint_w = 6.0f + chip_w + 5.0f + label_w + 6.0f;
      const float hint_h = 3.0f + inner_h + 3.0f;
      // Starts a new row when the hint would cross the content's right edge. The hx > 14 test
      // keeps the first hint of a row in place even if it alone is too wide.
      if (hx > 14.0f && hx + hint_w > 14.0f + content_w) {
        hx = 14.0f;
        y += row_h + 5.0f;
        row_h = 0.0f;
      }
      HintBox b;
      b.index = i;
      b.frame = ImRect(hx, y, hx + hint_w, y + hint_h);
      const float mid = y + hint_h * 0.5f;
      b.chip = ImRect(hx + 6.0f, mid - chip_h * 0.5f, hx + 6.0f + chip_w, mid + chip_h * 0.5f);
      b.key_pos = ImVec2(b.chip.Min.x + 5.0f, b.chip.Min.y + 1.0f);
      b.label_pos = ImVec2(b.chip.Max.x + 5.0f, mid - kLabelSize * 0.5f);
      c.hints.push_back(b);
      // 6 between hints in a row. row_h keeps the tallest hint, so the next row clears it.
      hx += hint_w + 6.0f;
      row_h = std::max(row_h, hint_h);
    }
    y += row_h;
  }
  y += 12.0f;
  // d. Separator, e. buttons.
  c.buttons_top = y + 1.0f;
  // The strip's mid line is 8 of padding plus half of the 26-high primary and Back buttons.
  const float strip_mid = c.buttons_top + 8.0f + 13.0f;
  const float end_w =
      6.0f + text_width(FontFamily::Proportional, kSmallButtonSize, tr(language, kEndButton)) +
      6.0f;
  const float end_h = 3.0f + kSmallButtonSize + 3.0f;
  c.end_button = ImRect(12.0f, strip_mid - end_h * 0.5f, 12.0f + end_w, strip_mid + end_h * 0.5f);
  // The last step shows the finishing label. draw_card makes the same step + 1 >= kTourSteps
  // choice, so the label measured here is the one drawn.
  const std::string_view primary = tr(language, step + 1 >= kTourSteps ? kLastButton : kNextButton);
  // At least 92 wide, else the label plus 10 on each side, right-aligned 12 from the card's edge.
  const float primary_w =
      std::max(92.0f, 10.0f + text_width(FontFamily::Proportional, kPrimarySize, primary) + 10.0f);
  c.primary_button = ImRect(w - 12.0f - primary_w, strip_mid - 13.0f, w - 12.0f, strip_mid + 13.0f);
  // Back is laid out only past step 0, 6 left of the primary button and at least 68 wide.
  if (step > 0) {
    const float back_w = std::max(
        68.0f,
        10.0f + text_width(FontFamily::Proportional, kSmallButtonSize, tr(language, kBackButton)) +
            10.0f);
    const float right = c.primary_button.Min.x - 6.0f;
    c.back_button = ImRect(right - back_w, strip_mid - 13.0f, right, strip_mid + 13.0f);
  }
  // f. Key help.
  c.help_top = c.buttons_top + 8.0f + 26.0f + 8.0f;
  c.help_pos = ImVec2(12.0f, c.help_top + 4.0f);
  c.height = c.help_top + 4.0f + kHelpSize + 4.0f;
  return c;
}

// Layout rects are relative to the card. draw_card adds the card's top-left corner to place them
// on screen.
ImRect offset(const ImRect& r, ImVec2 o) {
  return ImRect(r.Min.x + o.x, r.Min.y + o.y, r.Max.x + o.x, r.Max.y + o.y);
}

ImVec2 offset(ImVec2 p, ImVec2 o) {
  return ImVec2(p.x + o.x, p.y + o.y);
}

void text_at(ImDrawList& dl, float size, ImVec2 pos, Color32 col, std::string_view text) {
  toolkit::add_text(dl, FontFamily::Proportional, size, pos, toolkit::to_imu32(col), text);
}

// Centres by measured width and treats size as the text's height for vertical centring.
void text_centred(ImDrawList& dl, float size, const ImRect& r, Color32 col, std::string_view text) {
  const float w = text_width(FontFamily::Proportional, size, text);
  text_at(dl, size, ImVec2(r.GetCenter().x - w * 0.5f, r.GetCenter().y - size * 0.5f), col, text);
}

// Layers have no chrome, padding-free content or saved settings, and never take focus. begin_layer
// raises them itself, so their stacking follows draw order.
constexpr ImGuiWindowFlags kTourLayerFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
    ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar;

/// Begins a layer window at `min`..`max` on top of everything so far.
void begin_layer(const char* id, ImVec2 min, ImVec2 max, ImGuiWindowFlags extra = 0) {
  ImGui::SetNextWindowPos(min);
  ImGui::SetNextWindowSize(ImVec2(std::max(max.x - min.x, 1.0f), std::max(max.y - min.y, 1.0f)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
  ImGui::Begin(id, nullptr, kTourLayerFlags | extra);
  // Raising each layer as it begins puts later layers above earlier ones. show_quick_tour draws
  // the scrim, then the card, then the arrow, so the arrow ends up on top.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
}

void end_layer() {
  ImGui::End();
  // Pops the three style vars begin_layer pushed. Every begin_layer needs exactly one end_layer.
  ImGui::PopStyleVar(3);
}

/// Scrim bands around the highlight and the highlight's frame; gives whether
/// the scrim was clicked.
bool draw_scrim(const TourRect& screen, const TourRect& h, const toolkit::ThemePalette& pal) {
  begin_layer(kTourScrimId, ImVec2(screen.x0, screen.y0), ImVec2(screen.x1, screen.y1));
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  const bool dark = pal.dark;
  const ImU32 fill =
      toolkit::to_imu32(Color32{0, 0, 0, dark ? std::uint8_t{172} : std::uint8_t{138}});
  auto band = [&](float x0, float y0, float x1, float y1) {
    // Bands with no area, such as when h touches a screen edge, are skipped.
    if (x1 > x0 && y1 > y0) {
      dl.AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), fill);
    }
  };
  band(screen.x0, screen.y0, screen.x1, h.y0);
  band(screen.x0, h.y1, screen.x1, screen.y1);
  band(screen.x0, h.y0, h.x0, h.y1);
  band(h.x1, h.y0, screen.x1, h.y1);
  const Color32 glow = toolkit::with_alpha(pal.accent, dark ? 66 : 54);
  // A soft glow 3.5 outside the highlight and 4 thick, then the accent frame at 2 thick on its
  // edge.
  dl.AddRect(ImVec2(h.x0 - 3.5f, h.y0 - 3.5f), ImVec2(h.x1 + 3.5f, h.y1 + 3.5f),
             toolkit::to_imu32(glow), 10.0f, 0, 4.0f);
  dl.AddRect(ImVec2(h.x0, h.y0), ImVec2(h.x1, h.y1), toolkit::to_imu32(pal.accent), 8.0f, 0, 2.0f);
  const ImRect all(screen.x0, screen.y0, screen.x1, screen.y1);
  // The hit area is the whole screen, hole included. show_quick_tour ends the tour when it reports
  // a click.
  const bool clicked = toolkit::pointer_response(ImGui::GetID("##tour_scrim"), all).clicked;
  end_layer();
  return clicked;
}

/// What the card asked for this frame.
struct CardRequests {
  std::optional<std::uint64_t> step;
  bool end = false;
};

// Draws the card at place and reports what its controls were clicked for. The card's rects come
// from layout c, and texts must be the same TourStepTexts the layout was built from, because hints
// are found by index.
CardRequests draw_card(const CardLayout& c, const CardPlace& place, std::uint64_t step,
                       const TourStepTexts& texts, const std::string& badge,
                       const toolkit::ThemePalette& pal, toolkit::Language language) {
  CardRequests out;
  const ImVec2 o(place.left, place.top);
  const ImVec2 max(o.x + c.width, o.y + c.height);
  const bool dark = pal.dark;
  begin_layer(kTourCardId, o, max);
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  // The shadow reaches outside the card's window.
  dl.PushClipRect(ImVec2(o.x - 60.0f, o.y - 60.0f), ImVec2(max.x + 60.0f, max.y + 60.0f), false);
  paint_shadow(dl, o, max, 11.0f,
               Shadow{ImVec2(0.0f, 14.0f), 36.0f,
                      Color32{0, 0, 0, dark ? std::uint8_t{155} : std::uint8_t{62}}});
  dl.PopClipRect();
  dl.AddRectFilled(o, max, toolkit::to_imu32(pal.surface), 11.0f);
  // a. Header.
  dl.AddRectFilled(o, ImVec2(max.x, o.y + c.header_h), toolkit::to_imu32(pal.panel_bg), 10.0f,
                   ImDrawFlags_RoundCornersTop);
  const ImRect badge_r = offset(c.badge, o);
  dl.AddRectFilled(badge_r.Min, badge_r.Max,
                   toolkit::to_imu32(toolkit::with_alpha(pal.accent, dark ? 34 : 20)), 99.0f);
  text_at(dl, kBadgeTextSize, offset(c.badge_text, o), pal.accent, badge);
  for (std::size_t i = 0; i < kTourSteps; ++i) {
    const ImRect cell = offset(c.dots[i], o);
    // The ID is pushed per dot, so the six "##tour_dot" ids differ.
    ImGui::PushID(static_cast<int>(i));
    const toolkit::PointerResponse r = toolkit::pointer_response(ImGui::GetID("##tour_dot"), cell);
    ImGui::PopID();
    // Current step in accent, past steps in success, future steps in strong border. Hovering a
    // future dot dims it to text_dim.
    Color32 col = i == step ? pal.accent : i < step ? pal.success : pal.border_strong;
    if (r.hovered && i > step) {
      col = pal.text_dim;
    }
    const float mid = cell.GetCenter().y;
    // The dot bar is 6 tall inside its 12-tall hit cell.
    dl.AddRectFilled(ImVec2(cell.Min.x, mid - 3.0f), ImVec2(cell.Max.x, mid + 3.0f),
                     toolkit::to_imu32(col), 3.0f);
    // Any dot click sets the step, the current one included, which leaves the step unchanged.
    if (r.clicked) {
      out.step = i;
    }
  }
  const ImRect close = offset(c.close, o);
  const toolkit::PointerResponse close_r =
      toolkit::pointer_response(ImGui::GetID("##tour_close"), close);
  if (close_r.hovered) {
    dl.AddRectFilled(close.Min, close.Max, toolkit::to_imu32(pal.hover_bg), 5.0f);
  }
  text_centred(dl, 14.0f, close, pal.text_dim, "×");
  if (close_r.clicked) {
    out.end = true;
  }
  // b. Separator, c. body.
  const ImU32 border = toolkit::to_imu32(pal.border);
  // Offset by half a pixel, so the 1-wide line falls on one pixel row.
  dl.AddLine(ImVec2(o.x, o.y + c.header_h + 0.5f), ImVec2(max.x, o.y + c.header_h + 0.5f), border);
  text_at(dl, kTitleSize, offset(c.title_pos, o), pal.text, texts.title);
  ImVec2 line_pos = offset(c.body_pos, o);
  // Advances by kBodySize per line, matching layout_card's height sum.
  for (std::string_view line : c.body_lines) {
    text_at(dl, kBodySize, line_pos, pal.text_dim, line);
    line_pos.y += kBodySize;
  }
  for (const HintBox& b : c.hints) {
    const ImRect f = offset(b.frame, o);
    dl.AddRectFilled(f.Min, f.Max, toolkit::to_imu32(pal.panel_bg), 6.0f);
    dl.AddRect(f.Min, f.Max, border, 6.0f);
    const ImRect chip = offset(b.chip, o);
    dl.AddRectFilled(chip.Min, chip.Max, toolkit::to_imu32(pal.surface), 4.0f);
    dl.AddRect(chip.Min, chip.Max, toolkit::to_imu32(pal.border_strong), 4.0f);
    text_at(dl, kKeySize, offset(b.key_pos, o), pal.text, texts.hints[b.index].key);
    text_at(dl, kLabelSize, offset(b.label_pos, o), pal.text_dim, texts.hints[b.index].label);
  }
  // d. Separator, e. buttons.
  dl.AddRectFilled(ImVec2(o.x, o.y + c.buttons_top), ImVec2(max.x, o.y + c.help_top),
                   toolkit::to_imu32(pal.panel_bg));
  dl.AddLine(ImVec2(o.x, o.y + c.buttons_top - 0.5f), ImVec2(max.x, o.y + c.buttons_top - 0.5f),
             border);
  const ImRect end_b = offset(c.end_button, o);
  const toolkit::PointerResponse end_r =
      toolkit::pointer_response(ImGui::GetID("##tour_end"), end_b);
  dl.AddRectFilled(end_b.Min, end_b.Max,
                   toolkit::to_imu32(end_r.hovered ? pal.hover_bg : pal.surface), 5.0f);
  dl.AddRect(end_b.Min, end_b.Max, border, 5.0f);
  text_centred(dl, kSmallButtonSize, end_b, pal.text_dim, tr(language, kEndButton));
  if (end_r.clicked) {
    out.end = true;
  }
  if (c.back_button) {
    const ImRect back = offset(*c.back_button, o);
    const toolkit::PointerResponse back_r =
        toolkit::pointer_response(ImGui::GetID("##tour_back"), back);
    dl.AddRectFilled(back.Min, back.Max,
                     toolkit::to_imu32(back_r.hovered ? pal.hover_bg : pal.surface), 6.0f);
    dl.AddRect(back.Min, back.Max, toolkit::to_imu32(pal.border_strong), 6.0f);
    text_centred(dl, kSmallButtonSize, back, pal.text, tr(language, kBackButton));
    // Back moves one step down; the step > 0 test stops it going below step 0.
    if (back_r.clicked && step > 0) {
      out.step = step - 1;
    }
  }
  const ImRect primary = offset(c.primary_button, o);
  const toolkit::PointerResponse primary_r =
      toolkit::pointer_response(ImGui::GetID("##tour_primary"), primary);
  Color32 primary_fill = pal.accent;
  // Held wins over hovered; otherwise the accent fill is used.
  if (primary_r.held) {
    primary_fill = dark ? Color32{0xD4, 0x4E, 0x0A, 255} : Color32{0xAC, 0x36, 0x0A, 255};
  } else if (primary_r.hovered) {
    primary_fill = dark ? Color32{0xF5, 0x6C, 0x22, 255} : Color32{0xC2, 0x3E, 0x0C, 255};
  }
  dl.AddRectFilled(primary.Min, primary.Max, toolkit::to_imu32(primary_fill), 6.0f);
  // Same test as in layout_card, so the drawn label matches the width that was measured.
  const bool last = step + 1 >= kTourSteps;
  text_centred(dl, kPrimarySize, primary, Color32{255, 255, 255, 255},
               tr(language, last ? kLastButton : kNextButton));
  if (primary_r.clicked) {
    if (last) {
      out.end = true;
    } else {
      out.step = step + 1;
    }
  }
  // f. Key help.
  dl.AddLine(ImVec2(o.x, o.y + c.help_top - 0.5f), ImVec2(max.x, o.y + c.help_top - 0.5f), border);
  // The help strip takes the card's rounded bottom corners.
  dl.AddRectFilled(ImVec2(o.x, o.y + c.help_top), max, toolkit::to_imu32(pal.chrome_bg), 10.0f,
                   ImDrawFlags_RoundCornersBottom);
  text_at(dl, kHelpSize, offset(c.help_pos, o), pal.text_muted, tr(language, kKeyHelp));
  // The outline last, over the strips' edges.
  dl.AddRect(o, max, toolkit::to_imu32(pal.border_strong), 11.0f);
  end_layer();
  return out;
}

// Draws the pointer in its own input-less window, fitted to the triangle plus 1, so it never takes
// clicks. The fill matches what the base touches: the header for Top, the help strip for Bottom,
// and the card surface on the sides.
void draw_arrow(const CardPlace& place, const TourRect& card, const toolkit::ThemePalette& pal) {
  const std::array<ImVec2, 3> p = tour_arrow_points(place, card);
  const ImVec2 min(std::min({p[0].x, p[1].x, p[2].x}) - 1.0f,
                   std::min({p[0].y, p[1].y, p[2].y}) - 1.0f);
  const ImVec2 max(std::max({p[0].x, p[1].x, p[2].x}) + 1.0f,
                   std::max({p[0].y, p[1].y, p[2].y}) + 1.0f);
  begin_layer(kTourArrowId, min, max, ImGuiWindowFlags_NoInputs);
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  Color32 fill = pal.surface;
  if (place.arrow_edge == ArrowEdge::Top) {
    fill = pal.panel_bg;
  } else if (place.arrow_edge == ArrowEdge::Bottom) {
    fill = pal.chrome_bg;
  }
  // Clockwise for the anti-aliased fill.
  const bool clockwise =
      (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x) > 0.0f;
  if (clockwise) {
    dl.AddTriangleFilled(p[0], p[1], p[2], toolkit::to_imu32(fill));
  } else {
    dl.AddTriangleFilled(p[0], p[2], p[1], toolkit::to_imu32(fill));
  }
  const ImU32 edge = toolkit::to_imu32(pal.border_strong);
  // Only the two outer sides are stroked. The base stays open, so the arrow joins the card's body.
  dl.AddLine(p[0], p[1], edge, 1.0f);
  dl.AddLine(p[1], p[2], edge, 1.0f);
  end_layer();
}

}  // namespace

// ---- one frame ----------------------------------------------------------------------------------

void show_quick_tour(App& app, toolkit::FrameInput& input) {
  OverlayGroup& o = app.overlay;
  // Off means nothing is drawn and no keys are taken.
  if (o.tour_state == kTourOff) {
    return;
  }
  // 1. Working copies.
  std::uint64_t step = std::min<std::uint64_t>(o.tour_step, kTourSteps - 1);
  std::optional<TourRect> last;
  // Only a frame that already drew a highlight gives a previous rect. The first frame of a tour
  // snaps straight to its target.
  if (o.tour_state == kTourHighlighted) {
    const ScreenRect& s = o.tour_highlight;
    last = TourRect{s.x, s.y, s.x + s.w, s.y + s.h};
  }
  // Reads the step before this frame's keys. A key that moves to step 4 opens the panel on the
  // next frame, when the stored step is 4.
  if (step == 4 && !app.ui.fx_panel_open) {
    app.ui.fx_panel_open = true;
  }
  // 2. Keys.
  const TourKeyOutcome keys = tour_keys(step, input);
  if (keys.end) {
    end_quick_tour(app);
    return;
  }
  step = keys.step;
  // 3-5. Screen, target, easing.
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const TourRect screen = tour_screen(vp->Pos.x, vp->Pos.y, vp->Size.x, vp->Size.y);
  // step is at most kTourSteps - 1 here, because tour_keys never moves past the last step.
  const TourRect target = tour_target_highlight(o.tour_targets[step], step, screen);
  const HighlightStep eased = ease_highlight(last, target, ImGui::GetIO().DeltaTime);
  if (eased.moving) {
    // While the highlight is easing, this sets the toolkit's animation_running flag. It is skipped
    // when there is no toolkit context.
    if (toolkit::ToolkitContext* tk = toolkit::toolkit_context()) {
      tk->animation_running = true;
    }
  }
  const TourRect& h = eased.highlight;
  // 6-8. Scrim and highlight frame.
  const toolkit::ThemePalette& pal = app.settings.palette;
  // The scrim is drawn first, so the card and arrow layers are raised above it.
  bool end = draw_scrim(screen, h, pal);
  // 9-11. Card and arrow.
  const toolkit::Language language = app.settings.language;
  // A stored preset above 3 is clamped, the same limit tour_step_texts applies.
  const auto preset =
      static_cast<KeymapPreset>(std::min<std::uint8_t>(app.settings.keymap_preset, 3));
  const TourStepTexts texts = tour_step_texts(step, preset, language);
  // For example, step index 2 in English reads "Quick Tour · 3/" followed by kTourSteps.
  const std::string badge =
      fmt::format("{} · {}/{}", tr(language, kBadgeTitle), step + 1, kTourSteps);
  // The place is chosen first, because the layout's wrapping depends on the width the place
  // allows.
  const CardPlace place = place_tour_card(h, screen, tour_card_placement(step));
  const CardLayout layout = layout_card(place.width, step, texts, badge, language);
  const CardRequests asked = draw_card(layout, place, step, texts, badge, pal, language);
  // The card's real extent uses the layout's height, not the nominal placement height, so the
  // arrow clamps against the drawn card.
  const TourRect card{place.left, place.top, place.left + layout.width, place.top + layout.height};
  draw_arrow(place, card, pal);
  // 12. End of frame.
  end = end || asked.end;
  if (end) {
    end_quick_tour(app);
    return;
  }
  // A card request overrides the key result. If a dot is clicked in the same frame as an arrow
  // key, the dot's step is kept.
  o.tour_step = asked.step.value_or(step);
  o.tour_state = kTourHighlighted;
  // The eased rect is stored, not the target, so the next frame continues easing from what was
  // drawn.
  o.tour_highlight = ScreenRect{h.x0, h.y0, h.x1 - h.x0, h.y1 - h.y0};
}

// Gathers every text the tour can draw, for the font atlas. Texts are added as found, so some
// repeat; for example "M" is added once for each of three presets.
std::vector<toolkit::LocalText> quick_tour_texts() {
  std::vector<toolkit::LocalText> all{kBadgeTitle, kBackButton, kNextButton,   kLastButton,
                                      kEndButton,  kKeyHelp,    kExportWavHint};
  for (const StepTable& s : step_table()) {
    all.push_back(s.title);
    all.push_back(s.body);
    for (std::size_t i = 0; i < s.hint_count; ++i) {
      // Tests the first language slot. The empty split key is same(""), so all its slots are empty
      // and it is skipped; the real split keys are added from kPresetKeys.
      if (!s.hints[i].key[0].empty()) {  // step 0's split keys come below
        all.push_back(s.hints[i].key);
      }
      all.push_back(s.hints[i].label);
    }
  }
  // Each preset's keys are wrapped with same(), because the tour shows them unchanged in every
  // language.
  for (const PresetKeys& keys : kPresetKeys) {
    all.push_back(same(keys.split));
    all.push_back(same(keys.marker));
  }
  return all;
}

}  // namespace vorlane::ui::shell
