/*
 * Gives each keymap preset its display name and its one-line description in the chosen language.
 * Descriptions sit in one array indexed by the preset's numeric value, and a value outside the
 * array falls back to entry 0. The label puts the preset's name in all five language slots, and
 * keymap_texts gathers every description and every label for the font atlas.
 */
#include "ui/tools/keymap_texts.hpp"

#include <array>

namespace vorlane::ui::tools {
namespace {

using toolkit::LocalText;

// Four entries, one per preset in the order of their numeric values; index_of relies on that
// order.
constexpr std::array<LocalText, toolkit::kKeymapPresetCount> kDescriptions{{
    {"Mặc định: tối ưu cắt audio/podcast (S tách · Q/W cắt gọn · I/O chọn · M marker · L loop)",
     "Default: speed-tuned audio/podcast layout (S split · Q/W trim · I/O range · M marker · L "
     "loop)",
     "標準: 音声・ポッドキャスト高速編集（S 分割・Q/W トリム・I/O 範囲・M マーカー・L ループ）",
     "默认：高效音频/播客剪辑方案（S 分割 · Q/W 修剪 · I/O 选区 · M 标记 · L 循环）",
     "기본: 고속 오디오/팟캐스트 편집 (S 분할 · Q/W 트림 · I/O 구간 · M 마커 · L 루프)"},
    {"Quen tay Premiere / Audition / Resolve (V/C công cụ · ⌘K tách · Q/W ripple · J/K/L tua)",
     "Premiere / Audition / Resolve layout (V/C tools · ⌘K split · Q/W ripple · J/K/L shuttle)",
     "Premiere / Audition / Resolve 風（V/C ツール・⌘K 分割・Q/W リップル・J/K/L シャトル）",
     "Premiere / Audition / Resolve 风格（V/C 工具 · ⌘K 分割 · Q/W 波纹 · J/K/L 穿梭）",
     "Premiere / Audition / Resolve 스타일 (V/C 도구 · ⌘K 분할 · Q/W 리플 · J/K/L 셔틀)"},
    {"Quen tay Logic Pro / GarageBand (M mute · S solo · C loop · ⌘T tách · I inspector · X "
     "master)",
     "Logic Pro / GarageBand layout (M mute · S solo · C cycle · ⌘T split · I inspector · X "
     "master)",
     "Logic Pro / GarageBand 風（M ミュート・S ソロ・C サイクル・⌘T 分割・I インスペクタ・X "
     "マスター）",
     "Logic Pro / GarageBand 风格（M 静音 · S 独奏 · C 循环 · ⌘T 分割 · I 检查器 · X 总线）",
     "Logic Pro / GarageBand 스타일 (M 뮤트 · S 솔로 · C 루프 · ⌘T 분할 · I 인스펙터 · X "
     "마스터)"},
    {"Quen tay Audacity (⌘I tách · ⇧⌘I mở tệp · ⌘B marker · ⌘L silence · ⌘E zoom vùng · ⌘F "
     "fit)",
     "Audacity layout (⌘I split · ⇧⌘I import · ⌘B label · ⌘L silence · ⌘E zoom selection · ⌘F "
     "fit)",
     "Audacity 風（⌘I 分割・⇧⌘I 読み込み・⌘B ラベル・⌘L 無音化・⌘E 選択ズーム・⌘F 全体）",
     "Audacity 风格（⌘I 分割 · ⇧⌘I 导入 · ⌘B 标签 · ⌘L 静音 · ⌘E 缩放选区 · ⌘F 全局）",
     "Audacity 스타일 (⌘I 분할 · ⇧⌘I 가져오기 · ⌘B 라벨 · ⌘L 무음 · ⌘E 구간 확대 · ⌘F 맞춤)"},
}};

std::size_t index_of(toolkit::KeymapPreset preset) {
  const auto i = static_cast<std::size_t>(preset);
  // E.g. a preset whose value is kKeymapPresetCount or more reads entry 0.
  return i < toolkit::kKeymapPresetCount ? i : 0;
}

}  // namespace

toolkit::LocalText keymap_preset_label(toolkit::KeymapPreset preset) {
  const std::string_view name = toolkit::keymap_preset_name(preset);
  // Built again at each call; all five slots view the one name.
  return {name, name, name, name, name};
}

std::string_view keymap_preset_description(toolkit::KeymapPreset preset,
                                           toolkit::Language language) {
  return toolkit::tr(language, kDescriptions[index_of(preset)]);
}

std::vector<toolkit::LocalText> keymap_texts() {
  // The descriptions first, then one label per preset value 0 to count − 1, converted back with
  // keymap_preset_of.
  std::vector<toolkit::LocalText> all(kDescriptions.begin(), kDescriptions.end());
  for (std::uint8_t p = 0; p < toolkit::kKeymapPresetCount; ++p) {
    all.push_back(keymap_preset_label(toolkit::keymap_preset_of(p)));
  }
  return all;
}

}  // namespace vorlane::ui::tools
