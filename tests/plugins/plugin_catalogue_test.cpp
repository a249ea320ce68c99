/*
 * Checks how the plugin catalogue turns Audio Unit components into list entries: Apple units get a
 * category, kind, tier and per-language description from a fixed table by subtype, while other
 * makers' units get a category and kind from keywords in their name. list_plugins applies a filter
 * of source, kind, search text and language, and classify_plugin yields one match at a time by
 * moving a caller-held position. Helper tests pin down how four-character codes print, how
 * component id strings are joined, and how lower_case_text folds case in UTF-8 text.
 */
#include "plugins/plugin_catalogue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlane::plugins {
namespace {

// Packs four characters big-endian, first character in the top byte, so fourcc("dcmp") gives
// 0x64636D70 as checked below; the cast through unsigned char keeps bytes above 0x7F from
// sign-extending into the higher bits.
constexpr std::uint32_t fourcc(const char (&s)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[3]));
}

// Builds an effect component from kAppleManufacturer with the given subtype; its id string reads
// "aufx/<subtype>/appl", which the search cases rely on.
AuComponent apple(const char (&subtype)[5], std::string name = "AUUnit") {
  return AuComponent{std::move(name), "Apple", fourcc("aufx"), fourcc(subtype), kAppleManufacturer};
}

// Every unit from another maker shares the subtype "xyzw" and maker code "SMkr", so a search for
// "xyzw" finds all of them and none of Apple's.
AuComponent other(std::string name, std::string maker = "Some Maker") {
  return AuComponent{std::move(name), std::move(maker), fourcc("aufx"), fourcc("xyzw"),
                     fourcc("SMkr")};
}

TEST(PluginCatalogue, AppleUnitsTable) {
  struct Case {
    const char* subtype;
    const char* category;
    int kind, tier;
    const char* vi;
    const char* en;
    const char* ko;
  };
  // Rows follow list order, and entry i is compared with row i; "zzzz" is a subtype absent from
  // the table and gets the fallback row.
  const Case cases[] = {
      {"bpas", "FILTER", 1, 2, "Lọc dải thông (Band-Pass / hiệu ứng radio)",
       "Band-Pass Filter (Radio / Telephone FX)", "밴드패스 필터 (라디오 효과)"},
      {"dcmp", "DYNAMICS", 2, 1, "Compressor & Expander phòng thu",
       "Studio Dynamics Compressor & Expander", "스튜디오 컴프레서 & 익스팬더"},
      {"dely", "DELAY", 3, 1, "Echo / Stereo Delay có lọc tần số cao",
       "Echo / Stereo Delay with low-pass tone filter", "로우패스 필터 내장 스테레오 딜레이"},
      {"dist", "FX", 4, 2, "Distortion / Overdrive / Bitcrush / Decimator",
       "Distortion / Overdrive / Bitcrush / Decimator", "디스토션 / 오버드라이브 / 비트크러시"},
      {"filt", "FILTER", 1, 2, "Bộ lọc Low-Shelf / High-Shelf + Low/High Cut",
       "Multi-Mode Filter (Shelf / Low-Cut / High-Cut)", "멀티모드 필터 (셸프 / 로우·하이컷)"},
      {"greq", "EQ", 1, 2, "Graphic EQ 10 / 31 cần gạt cổ điển", "Classic 10 / 31-Band Graphic EQ",
       "클래식 10/31밴드 그래픽 EQ"},
      {"hpas", "FILTER", 1, 2, "Cắt tần số trầm (High-Pass Filter)", "High-Pass Filter (Low Cut)",
       "하이패스 필터 (저역 컷)"},
      {"hshf", "EQ", 1, 2, "Nâng / hạ dải sáng (High-Shelf EQ)", "High-Shelf EQ (Treble Air)",
       "하이셸프 EQ (고역 밝기 조절)"},
      {"lmtr", "LIMITER", 2, 1, "Peak Limiter chống vỡ tiếng đầu ra",
       "Peak Limiter for clipping protection", "출력 클리핑 방지 피크 리미터"},
      {"lpas", "FILTER", 1, 2, "Cắt tần số cao (Low-Pass Filter)", "Low-Pass Filter (High Cut)",
       "로우패스 필터 (고역 컷)"},
      {"lshf", "EQ", 1, 2, "Nâng / hạ dải trầm (Low-Shelf EQ)", "Low-Shelf EQ (Bass Weight)",
       "로우셸프 EQ (저역 무게감 조절)"},
      {"mcmp", "DYNAMICS", 2, 1, "Nén 4 băng tần · Mastering & Vocal chuyên sâu",
       "4-Band Multiband Dynamics · Mastering & Vocal", "4밴드 멀티밴드 컴프레서 · 마스터링/보컬"},
      {"mrev", "REVERB", 3, 1, "Matrix Reverb phòng hòa nhạc / phòng nhỏ",
       "Matrix Reverb (Hall / Chamber / Room)", "매트릭스 리버브 (홀 / 룸)"},
      {"nbeq", "EQ", 1, 1, "Parametric EQ nhiều băng tần có đồ thị trực quan",
       "Multi-Band Parametric EQ with interactive curve", "멀티밴드 파라메트릭 EQ (그래프 표시)"},
      {"nsnd", "UTILITY", 4, 3, "Truyền tín hiệu âm thanh qua mạng nội bộ",
       "Stream Audio over Local Network (AUNetSend)", "로컬 네트워크 오디오 전송 (AUNetSend)"},
      {"nutp", "PITCH", 4, 1, "Đổi cao độ (Pitch Shift) chất lượng cao",
       "High-Quality Pitch Shifter", "고음질 피치 시프터"},
      {"pmeq", "EQ", 1, 2, "Parametric EQ đơn băng chính xác",
       "Precision Single-Band Parametric EQ", "정밀 싱글밴드 파라메트릭 EQ"},
      {"raac", "MASTER", 4, 3, "Nghe thử chất lượng nén AAC (Mastering Check)",
       "Live AAC Codec Preview (Mastering Check)", "AAC 압축 실시간 미리듣기 (마스터링 체크)"},
      {"rogr", "UTILITY", 4, 3, "Chèn tiếng bíp bộ đàm (Roger Beep)",
       "Walkie-Talkie Tone Generator (Roger Beep)", "무전기 비프음 효과 (Roger Beep)"},
      {"rvb2", "REVERB", 3, 1, "Reverb phòng thu đa không gian (AUReverb2)",
       "Studio Multi-Space Reverb (AUReverb2)", "스튜디오 멀티 공간 리버브 (AUReverb2)"},
      {"sdly", "UTILITY", 3, 3, "Trễ vi mô theo từng sample (chỉnh pha L/R)",
       "Sample-Accurate Micro Delay (L/R Phase Align)",
       "샘플 단위 마이크로 딜레이 (L/R 위상 보정)"},
      {"tmpt", "PITCH", 4, 2, "Pitch & Formant Shift thời gian thực",
       "Real-Time Pitch & Formant Shifter", "실시간 피치 & 포먼트 시프트"},
      {"vois", "AI VOICE", 4, 1, "Tách giọng nói AI · Khử tạp âm nền (Apple Neural)",
       "AI Voice Isolation · Remove background noise (Apple Neural)",
       "AI 음성 분리 · 배경 소음 제거 (Apple Neural)"},
      {"zzzz", "STUDIO", 4, 2, "Apple Audio Unit", "Apple Audio Unit", "Apple Audio Unit"},
  };
  std::vector<AuComponent> list;
  for (const Case& c : cases) {
    // Copies the subtype into a char array of five because apple() takes a reference to exactly
    // such an array, which a const char* cannot bind to.
    char code[5] = {c.subtype[0], c.subtype[1], c.subtype[2], c.subtype[3], 0};
    list.push_back(apple(code));
  }
  // Languages 0, 1 and 4 pick the Vietnamese, English and Korean text; 9 is outside the table and
  // falls back to English.
  for (const auto& [language, pick] :
       {std::pair<std::uint8_t, int>{0, 0}, {1, 1}, {4, 2}, {9, 1}}) {
    // Source 0, kind 0 and an empty query filter nothing, so the entries come back in list order
    // and equal the cases in count.
    const auto entries = list_plugins(list, PluginFilter{0, 0, "", language});
    ASSERT_EQ(entries.size(), std::size(cases));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Case& c = cases[i];
      const PluginListEntry& e = entries[i];
      // The entry points at the element inside list rather than a copy, which is how callers map
      // an entry back to its index.
      EXPECT_EQ(e.component, &list[i]);
      EXPECT_EQ(e.category, c.category) << c.subtype;
      EXPECT_EQ(e.kind, c.kind) << c.subtype;
      EXPECT_EQ(e.tier, c.tier) << c.subtype;
      ASSERT_TRUE(e.description.has_value());
      EXPECT_EQ(*e.description, pick == 0   ? c.vi
                                : pick == 1 ? c.en
                                            : c.ko)
          << c.subtype << " language " << int(language);
    }
  }
  // Japanese and Chinese spot checks.
  const auto ja = list_plugins(list, PluginFilter{0, 0, "", 2});
  // Entry 1 is "dcmp"; language 2 gives the Japanese text.
  EXPECT_EQ(*ja[1].description, "スタジオ・コンプレッサー＆エキスパンダー");
  const auto zh = list_plugins(list, PluginFilter{0, 0, "", 3});
  // Entry 22 is "vois"; language 3 gives the Chinese text.
  EXPECT_EQ(*zh[22].description, "AI 人声分离 · 去除背景噪声 (Apple Neural)");
}

TEST(PluginCatalogue, OtherMakersByKeyword) {
  struct Case {
    const char* name;
    const char* category;
    int kind;
  };
  // Matching ignores case ("PRO-C", "Big ROOM"); "EQ Delay" lands in EQ, so the EQ keyword wins
  // over the delay one, and a name with no keyword, even an empty one, falls to FX, kind 4.
  const Case cases[] = {
      {"Pro-L 2", "DYNAMICS", 2},
      {"PRO-C", "DYNAMICS", 2},
      {"Big ROOM", "SPACE", 3},
      {"EQ Delay", "EQ", 1},
      {"Tape Delay", "SPACE", 3},
      {"Maximizer", "DYNAMICS", 2},
      {"L2 Ultra", "DYNAMICS", 2},
      {"HighPass", "EQ", 1},
      {"Plate 140", "SPACE", 3},
      {"Flanger", "SPACE", 3},
      {"De-Esser", "DYNAMICS", 2},
      {"Saturator", "FX", 4},
      {"", "FX", 4},
  };
  std::vector<AuComponent> list;
  for (const Case& c : cases) {
    list.push_back(other(c.name));
  }
  const auto entries = list_plugins(list, PluginFilter{});
  ASSERT_EQ(entries.size(), std::size(cases));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].category, cases[i].category) << cases[i].name;
    EXPECT_EQ(entries[i].kind, cases[i].kind) << cases[i].name;
    // Other makers' units carry tier 0 and no description whatever their category.
    EXPECT_EQ(entries[i].tier, 0) << cases[i].name;
    EXPECT_FALSE(entries[i].description.has_value()) << cases[i].name;
  }
  // The "FX" units are hidden by every group but 4.
  for (std::uint8_t kind = 1; kind <= 4; ++kind) {
    for (const auto& e : list_plugins(list, PluginFilter{0, kind, "", 1})) {
      EXPECT_EQ(e.kind, kind);
    }
  }
  // Only "Saturator" and the empty name fall in kind 4, hence two entries.
  EXPECT_EQ(list_plugins(list, PluginFilter{0, 4, "", 1}).size(), 2u);
}

TEST(PluginCatalogue, SourceFilterAndPositionStepping) {
  const std::vector<AuComponent> list = {other("A Comp"), apple("mrev"), other("B Verb"),
                                         apple("lmtr")};
  struct Case {
    std::uint8_t source;
    std::vector<std::size_t> indices;
  };
  // Source 1 keeps only other makers' units (indices 0 and 2) and source 2 only Apple's (1 and 3).
  const Case cases[] = {{0, {0, 1, 2, 3}}, {1, {0, 2}}, {2, {1, 3}}};
  for (const Case& c : cases) {
    std::size_t position = 0;
    std::vector<std::size_t> seen;
    while (auto e = classify_plugin(list, position, PluginFilter{c.source, 0, "", 1})) {
      seen.push_back(static_cast<std::size_t>(e->component - list.data()));
      // After each hit the position sits one past the returned component, so the next call resumes
      // there and skips the filtered ones between.
      EXPECT_EQ(position, seen.back() + 1);
    }
    // Once nothing more matches, the position has been moved to the end of the list and the call
    // returns nullopt.
    EXPECT_EQ(position, list.size());
    EXPECT_EQ(seen, c.indices) << int(c.source);
  }
  std::size_t position = 0;
  EXPECT_FALSE(classify_plugin({}, position, PluginFilter{}).has_value());
}

TEST(PluginCatalogue, Search) {
  const std::vector<AuComponent> list = {
      apple("mrev", "AUMatrixReverb"),
      apple("rvb2", "AUReverb2"),
      apple("dcmp", "AUDynamics"),
      apple("zzzz", "AUOther"),
      other("Valhalla Room", "Valhalla DSP"),
      other("Pro-Q", "FabFilter"),
      other("Tape Echo", "Applied Acoustics"),
  };
  struct Case {
    const char* query;
    std::uint8_t language;
    std::vector<std::size_t> indices;
  };
  // The query is compared, ignoring case, with the name, maker name, component id string, category
  // and the description in the chosen language.
  const Case cases[] = {
      // Every Apple unit through the ".../appl" of its component id, in every
      // language; plus another maker's whose name holds the word.
      {"appl", 0, {0, 1, 2, 3, 6}},
      {"appl", 2, {0, 1, 2, 3, 6}},
      // "mrev" and "rvb2" through their category, whatever the description.
      {"reverb", 2, {0, 1}},
      {"reverb", 4, {0, 1}},
      {"space", 1, {1, 4, 6}},   // a description, and the category of other makers' units
      {"fabfilter", 1, {5}},     // manufacturer name
      {"phòng thu", 0, {1, 2}},  // Vietnamese description
      {"phòng thu", 1, {}},      // not in the English ones
      {"xyzw", 1, {4, 5, 6}},    // subtype code in the component id
      {"aufx/dcmp/appl", 1, {2}},
      {"đổi", 0, {}},
      {"nothing", 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> seen;
    for (const auto& e : list_plugins(list, PluginFilter{0, 0, c.query, c.language})) {
      seen.push_back(static_cast<std::size_t>(e.component - list.data()));
    }
    EXPECT_EQ(seen, c.indices) << c.query << " language " << int(c.language);
  }
  // A lower-cased query finds text that starts upper case, beyond ASCII too.
  const std::vector<AuComponent> pitch = {apple("nutp")};
  // The caller lowers the query with lower_case_text; the match still finds "Đổi cao độ" in the
  // description of "nutp", whose first letter is upper case.
  EXPECT_EQ(list_plugins(pitch, PluginFilter{0, 0, lower_case_text("ĐỔI CAO"), 0}).size(), 1u);
}

TEST(PluginCatalogue, FourccAndComponentId) {
  EXPECT_EQ(fourcc_to_string(0x64636D70), "dcmp");
  EXPECT_EQ(fourcc_to_string(0x00000001), "????");
  // Space and '~', the ends of the printable range, are kept, while 0x7F and 0x1F become '?'.
  EXPECT_EQ(fourcc_to_string(0x207E7F1F), " ~??");
  EXPECT_EQ(fourcc_to_string(0xFF616263), "?abc");
  // component_id_string joins type, subtype and manufacturer with slashes, and takes an
  // AuComponent or an AuPluginSlot alike.
  EXPECT_EQ(component_id_string(apple("lmtr")), "aufx/lmtr/appl");
  dsp::AuPluginSlot slot;
  slot.component_type = fourcc("aumu");
  slot.component_subtype = 0;
  slot.component_manufacturer = fourcc("ABCD");
  EXPECT_EQ(component_id_string(slot), "aumu/?\?\?\?/ABCD");
}

TEST(PluginCatalogue, LowerCaseText) {
  // Upper case in ASCII, in accented Latin letters such as Đ, Ổ, É, À and in Greek becomes lower
  // case.
  EXPECT_EQ(lower_case_text("AbC Đổi ÉÀ ΑΒΓ"), "abc đổi éà αβγ");
  // Scripts without case pass through unchanged.
  EXPECT_EQ(lower_case_text("日本語 한국어"), "日本語 한국어");
  // Malformed UTF-8 passes through byte for byte.
  EXPECT_EQ(lower_case_text(std::string("A\xff\xc3"
                                        "B")),
            std::string("a\xff\xc3"
                        "b"));
}

}  // namespace
}  // namespace vorlane::plugins
