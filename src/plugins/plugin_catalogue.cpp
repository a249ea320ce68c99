/*
 * Turns scanned plug-in components into browser entries and filters them. classify_plugin walks
 * the list from a caller-held position: Apple's units take category, group, tier and a description
 * in the filter's language from a fixed table keyed by subtype, while other makers' units get a
 * group from keywords in their lower-cased name. The group filter and the text search then decide
 * whether the entry is returned, and list_plugins repeats the call until the list is used up.
 * Lower-casing decodes UTF-8 by hand and maps each non-ASCII character through a C.UTF-8 locale
 * made once.
 */
#include "plugins/plugin_catalogue.hpp"

#include <fmt/format.h>
#include <locale.h>
#include <wctype.h>

#include <array>

namespace vorlane::plugins {
namespace {

// Number of description languages; a filter language index at or above it reads description[1].
constexpr std::size_t kLanguages = 5;

// The views point at string literals, so entries that copy category or description stay valid for
// the program's life.
struct AppleUnit {
  std::string_view subtype;
  std::string_view category;
  std::uint8_t kind;
  std::uint8_t tier;
  std::array<std::string_view, kLanguages> description;  // vi, en, ja, zh, ko
};

// Apple's built-in units by subtype, sorted by subtype.
constexpr AppleUnit kAppleUnits[] = {
    {"bpas",
     "FILTER",
     1,
     2,
     {"Lọc dải thông (Band-Pass / hiệu ứng radio)", "Band-Pass Filter (Radio / Telephone FX)",
      "バンドパスフィルター（ラジオ風エフェクト）", "带通滤波器（收音机 / 电话音色）",
      "밴드패스 필터 (라디오 효과)"}},
    {"dcmp",
     "DYNAMICS",
     2,
     1,
     {"Compressor & Expander phòng thu", "Studio Dynamics Compressor & Expander",
      "スタジオ・コンプレッサー＆エキスパンダー", "录音室动态压缩与扩展器",
      "스튜디오 컴프레서 & 익스팬더"}},
    {"dely",
     "DELAY",
     3,
     1,
     {"Echo / Stereo Delay có lọc tần số cao", "Echo / Stereo Delay with low-pass tone filter",
      "ローパスフィルター付きステレオディレイ", "带高频滤波的立体声延迟 / 回声",
      "로우패스 필터 내장 스테레오 딜레이"}},
    {"dist",
     "FX",
     4,
     2,
     {"Distortion / Overdrive / Bitcrush / Decimator",
      "Distortion / Overdrive / Bitcrush / Decimator",
      "ディストーション／オーバードライブ／ビットクラッシュ", "失真 / 过载 / 比特破碎 / 降采样",
      "디스토션 / 오버드라이브 / 비트크러시"}},
    {"filt",
     "FILTER",
     1,
     2,
     {"Bộ lọc Low-Shelf / High-Shelf + Low/High Cut",
      "Multi-Mode Filter (Shelf / Low-Cut / High-Cut)",
      "マルチモードフィルター（シェルフ／カット）", "多模式滤波器（搁架 / 高低切）",
      "멀티모드 필터 (셸프 / 로우·하이컷)"}},
    {"greq",
     "EQ",
     1,
     2,
     {"Graphic EQ 10 / 31 cần gạt cổ điển", "Classic 10 / 31-Band Graphic EQ",
      "クラシック10/31バンド・グラフィックEQ", "经典 10 / 31 段图示均衡器",
      "클래식 10/31밴드 그래픽 EQ"}},
    {"hpas",
     "FILTER",
     1,
     2,
     {"Cắt tần số trầm (High-Pass Filter)", "High-Pass Filter (Low Cut)",
      "ハイパスフィルター（低域カット）", "高通滤波器（切除低频）", "하이패스 필터 (저역 컷)"}},
    {"hshf",
     "EQ",
     1,
     2,
     {"Nâng / hạ dải sáng (High-Shelf EQ)", "High-Shelf EQ (Treble Air)",
      "ハイシェルフEQ（高域の調整）", "高频搁架均衡器（提升/衰减明亮度）",
      "하이셸프 EQ (고역 밝기 조절)"}},
    {"lmtr",
     "LIMITER",
     2,
     1,
     {"Peak Limiter chống vỡ tiếng đầu ra", "Peak Limiter for clipping protection",
      "出力クリップ防止ピークリミッター", "峰值限制器 · 防止输出削波失真",
      "출력 클리핑 방지 피크 리미터"}},
    {"lpas",
     "FILTER",
     1,
     2,
     {"Cắt tần số cao (Low-Pass Filter)", "Low-Pass Filter (High Cut)",
      "ローパスフィルター（高域カット）", "低通滤波器（切除高频）", "로우패스 필터 (고역 컷)"}},
    {"lshf",
     "EQ",
     1,
     2,
     {"Nâng / hạ dải trầm (Low-Shelf EQ)", "Low-Shelf EQ (Bass Weight)",
      "ローシェルフEQ（低域の調整）", "低频搁架均衡器（提升/衰减低音）",
      "로우셸프 EQ (저역 무게감 조절)"}},
    {"mcmp",
     "DYNAMICS",
     2,
     1,
     {"Nén 4 băng tần · Mastering & Vocal chuyên sâu",
      "4-Band Multiband Dynamics · Mastering & Vocal",
      "4バンド・マルチバンドコンプレッサー · マスタリング用", "4 频段多段压缩 · 母带与人声精修",
      "4밴드 멀티밴드 컴프레서 · 마스터링/보컬"}},
    {"mrev",
     "REVERB",
     3,
     1,
     {"Matrix Reverb phòng hòa nhạc / phòng nhỏ", "Matrix Reverb (Hall / Chamber / Room)",
      "マトリックス・リバーブ（ホール／ルーム）", "矩阵混响（音乐厅 / 房间）",
      "매트릭스 리버브 (홀 / 룸)"}},
    {"nbeq",
     "EQ",
     1,
     1,
     {"Parametric EQ nhiều băng tần có đồ thị trực quan",
      "Multi-Band Parametric EQ with interactive curve",
      "マルチバンド・パラメトリックEQ（グラフ表示）", "多频段参量均衡器（实时频响曲线）",
      "멀티밴드 파라메트릭 EQ (그래프 표시)"}},
    {"nsnd",
     "UTILITY",
     4,
     3,
     {"Truyền tín hiệu âm thanh qua mạng nội bộ", "Stream Audio over Local Network (AUNetSend)",
      "ローカルネットワーク音声送信 (AUNetSend)", "通过局域网串流音频 (AUNetSend)",
      "로컬 네트워크 오디오 전송 (AUNetSend)"}},
    {"nutp",
     "PITCH",
     4,
     1,
     {"Đổi cao độ (Pitch Shift) chất lượng cao", "High-Quality Pitch Shifter",
      "高品質ピッチシフター", "高品质变调器 (Pitch Shift)", "고음질 피치 시프터"}},
    {"pmeq",
     "EQ",
     1,
     2,
     {"Parametric EQ đơn băng chính xác", "Precision Single-Band Parametric EQ",
      "高精度シングルバンド・パラメトリックEQ", "高精度单频段参量均衡器",
      "정밀 싱글밴드 파라메트릭 EQ"}},
    {"raac",
     "MASTER",
     4,
     3,
     {"Nghe thử chất lượng nén AAC (Mastering Check)", "Live AAC Codec Preview (Mastering Check)",
      "AAC圧縮リアルタイム試聴（マスタリング確認）", "实时试听 AAC 压缩音质（母带监听）",
      "AAC 압축 실시간 미리듣기 (마스터링 체크)"}},
    {"rogr",
     "UTILITY",
     4,
     3,
     {"Chèn tiếng bíp bộ đàm (Roger Beep)", "Walkie-Talkie Tone Generator (Roger Beep)",
      "無線ロジャービープ効果音", "对讲机提示音效果 (Roger Beep)",
      "무전기 비프음 효과 (Roger Beep)"}},
    {"rvb2",
     "REVERB",
     3,
     1,
     {"Reverb phòng thu đa không gian (AUReverb2)", "Studio Multi-Space Reverb (AUReverb2)",
      "スタジオ・リバーブ (AUReverb2)", "录音室多空间混响 (AUReverb2)",
      "스튜디오 멀티 공간 리버브 (AUReverb2)"}},
    {"sdly",
     "UTILITY",
     3,
     3,
     {"Trễ vi mô theo từng sample (chỉnh pha L/R)", "Sample-Accurate Micro Delay (L/R Phase Align)",
      "サンプル単位のマイクロディレイ（位相補正）", "采样级微延迟（左右声道相位校准）",
      "샘플 단위 마이크로 딜레이 (L/R 위상 보정)"}},
    {"tmpt",
     "PITCH",
     4,
     2,
     {"Pitch & Formant Shift thời gian thực", "Real-Time Pitch & Formant Shifter",
      "リアルタイム・ピッチ＆フォルマントシフト", "实时音高与共振峰调节",
      "실시간 피치 & 포먼트 시프트"}},
    {"vois",
     "AI VOICE",
     4,
     1,
     {"Tách giọng nói AI · Khử tạp âm nền (Apple Neural)",
      "AI Voice Isolation · Remove background noise (Apple Neural)",
      "AI音声分離 · 背景ノイズ除去 (Apple Neural)", "AI 人声分离 · 去除背景噪声 (Apple Neural)",
      "AI 음성 분리 · 배경 소음 제거 (Apple Neural)"}},
};
// Pins the row count, so adding or removing a unit fails to build until this number is changed
// with it.
static_assert(std::size(kAppleUnits) == 23);

// Used for any Apple unit whose subtype matches no row: category STUDIO, group 4, tier 2 and the
// same English text in every language.
constexpr AppleUnit kOtherAppleUnit{"",
                                    "STUDIO",
                                    4,
                                    2,
                                    {"Apple Audio Unit", "Apple Audio Unit", "Apple Audio Unit",
                                     "Apple Audio Unit", "Apple Audio Unit"}};

// keywords views a static array of lower-case words, each matched as a substring anywhere in the
// lowered name, so a word also hits inside longer words.
struct KeywordRule {
  std::span<const std::string_view> keywords;
  std::string_view category;
  std::uint8_t kind;
};

constexpr std::string_view kEqWords[] = {"eq", "filter", "shelf", "pass"};
constexpr std::string_view kDynamicsWords[] = {
    "comp", "limit", "gate", "dyn", "maxim", "de-ess", "deess", "l2", "pro-l", "pro-c", "pro-mb"};
constexpr std::string_view kSpaceWords[] = {"verb",  "delay", "echo",   "room", "hall",
                                            "plate", "space", "chorus", "flang"};

// Tested in this order: the first rule with a keyword in the name decides.
const KeywordRule kOtherMakerRules[] = {
    {kEqWords, "EQ", 1},
    {kDynamicsWords, "DYNAMICS", 2},
    {kSpaceWords, "SPACE", 3},
};

// Linear search by the subtype's four-character text; a subtype with an unprintable byte turns
// into "?" there and matches no row, so it falls to kOtherAppleUnit.
const AppleUnit& apple_unit(std::uint32_t subtype) {
  const std::string code = fourcc_to_string(subtype);
  for (const AppleUnit& unit : kAppleUnits) {
    if (unit.subtype == code) {
      return unit;
    }
  }
  return kOtherAppleUnit;
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// Decodes one UTF-8 scalar at `i`; gives its length (0 when malformed).
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& out) {
  // The caller keeps i below s.size(). The lead byte picks the length and the smallest code point
  // that length may encode: e.g. C4 90 gives len 2 and cp 0x04, then (0x04 << 6) | 0x10 = 0x110.
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (b0 < 0x80) {
    out = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed instead of being read past the
  // end.
  if (i + len > s.size()) {
    return 0;
  }
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      return 0;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong forms (C0 80 builds 0, below min 0x80), values past U+10FFFF and UTF-16
  // surrogate halves.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  out = cp;
  return len;
}

// Expects a Unicode scalar, which lower_char guarantees; each branch writes the lead-byte marker,
// then six bits per continuation byte.
void encode_utf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The UTF-8 character-type locale for case mapping, made once; null when the
// system has none (then only ASCII letters are lowered).
locale_t utf8_locale() {
  // As a function-local static it is made once even with concurrent first callers, and it is kept
  // for the program's life.
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

char32_t lower_char(char32_t cp) {
  // ASCII is lowered without the locale, so plain letters are lowered even when C.UTF-8 is
  // missing.
  if (cp < 0x80) {
    return (cp >= 'A' && cp <= 'Z') ? cp + ('a' - 'A') : cp;
  }
  const locale_t loc = utf8_locale();
  if (loc == static_cast<locale_t>(nullptr)) {
    return cp;
  }
  const wint_t lowered = towlower_l(static_cast<wint_t>(cp), loc);
  // Never turn a letter into something that is not a Unicode scalar.
  if (lowered > 0x10FFFF || (lowered >= 0xD800 && lowered <= 0xDFFF)) {
    return cp;
  }
  return static_cast<char32_t>(lowered);
}

// The query must already be lower case; each field is lowered here on every call. Tried in order
// name, maker, category, description (Apple's units only), then the type/subtype/manufacturer
// text, stopping at the first hit, so four code characters find a component by its subtype even
// when its name differs.
bool passes_search(const AuComponent& c, const PluginListEntry& e, std::string_view query) {
  if (query.empty()) {
    return true;
  }
  if (contains(lower_case_text(c.name), query) ||
      contains(lower_case_text(c.manufacturer_name), query) ||
      contains(lower_case_text(e.category), query)) {
    return true;
  }
  if (e.description && contains(lower_case_text(*e.description), query)) {
    return true;
  }
  return contains(lower_case_text(component_id_string(c)), query);
}

}  // namespace

// A malformed byte is copied unchanged and decoding resumes at the next byte, so invalid input
// never stops the loop. The output can differ in length from the input when a lowered character
// encodes in a different number of bytes; reserve is only a capacity hint.
std::string lower_case_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    const std::size_t len = decode_utf8(text, i, cp);
    if (len == 0) {
      out.push_back(text[i]);
      ++i;
      continue;
    }
    encode_utf8(lower_char(cp), out);
    i += len;
  }
  return out;
}

std::string fourcc_to_string(std::uint32_t code) {
  std::string s(4, '?');
  for (int k = 0; k < 4; ++k) {
    const auto byte = static_cast<unsigned char>((code >> (24 - 8 * k)) & 0xFF);
    if (byte >= 0x20 && byte <= 0x7E) {
      s[static_cast<std::size_t>(k)] = static_cast<char>(byte);
    }
  }
  return s;
}

std::string component_id_string(const AuComponent& component) {
  return fmt::format("{}/{}/{}", fourcc_to_string(component.component_type),
                     fourcc_to_string(component.component_subtype),
                     fourcc_to_string(component.component_manufacturer));
}

// Same text as the component overload, so a slot and a component with equal codes give equal
// strings.
std::string component_id_string(const dsp::AuPluginSlot& slot) {
  return fmt::format("{}/{}/{}", fourcc_to_string(slot.component_type),
                     fourcc_to_string(slot.component_subtype),
                     fourcc_to_string(slot.component_manufacturer));
}

std::optional<PluginListEntry> classify_plugin(std::span<const AuComponent> components,
                                               std::size_t& position, const PluginFilter& filter) {
  // Bounds the index before the table read below; e.g. language 7 reads description[1].
  const std::size_t language = filter.language < kLanguages ? filter.language : 1;
  while (position < components.size()) {
    // The position advances before any test, so components that a filter skips are consumed too
    // and the next call resumes past them.
    const AuComponent& c = components[position++];
    const bool apple = c.component_manufacturer == kAppleManufacturer;
    // Source 2 keeps Apple's units only and 1 keeps the others only; 0 and any value above 2 keep
    // all.
    if ((filter.source == 2 && !apple) || (filter.source == 1 && apple)) {
      continue;
    }
    PluginListEntry entry;
    // Points into the caller's span, so the component list must outlive the returned entry.
    entry.component = &c;
    if (apple) {
      const AppleUnit& unit = apple_unit(c.component_subtype);
      entry.category = unit.category;
      entry.kind = unit.kind;
      entry.tier = unit.tier;
      entry.description = unit.description[language];
    } else {
      // Other makers' units keep tier 0 and no description; the name is lowered once here for all
      // keyword tests.
      const std::string name = lower_case_text(c.name);
      entry.category = "FX";
      entry.kind = 4;
      // The first rule with any hit wins: a name lowered to "vintage eq reverb" hits "eq" in the
      // EQ rule before SPACE is tried, so it becomes EQ, group 1; no hit leaves FX, group 4.
      for (const KeywordRule& rule : kOtherMakerRules) {
        bool hit = false;
        for (const std::string_view word : rule.keywords) {
          hit = hit || contains(name, word);
        }
        if (hit) {
          entry.category = rule.category;
          entry.kind = rule.kind;
          break;
        }
      }
    }
    // Runs after classification, so it selects by the derived group, not by anything stored on the
    // component.
    if (filter.kind != 0 && filter.kind != entry.kind) {
      continue;
    }
    if (!passes_search(c, entry, filter.query)) {
      continue;
    }
    return entry;
  }
  return std::nullopt;
}

std::vector<PluginListEntry> list_plugins(std::span<const AuComponent> components,
                                          const PluginFilter& filter) {
  std::vector<PluginListEntry> out;
  std::size_t position = 0;
  // Each call resumes at position and leaves it at the end when it gives none, so the loop makes
  // one pass over the list.
  while (auto entry = classify_plugin(components, position, filter)) {
    out.push_back(*entry);
  }
  return out;
}

}  // namespace vorlane::plugins
