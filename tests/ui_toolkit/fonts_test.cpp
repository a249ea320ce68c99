#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/headless.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vorlane::ui::toolkit {
namespace {

FontFileProbe files(std::set<std::string> present) {
  return [present = std::move(present)](const std::string& p) { return present.count(p) > 0; };
}

const std::string kSegoe = "C:\\Windows\\Fonts\\segoeui.ttf";
const std::string kConsolas = "C:\\Windows\\Fonts\\consola.ttf";
const std::string kMalgun = "C:\\Windows\\Fonts\\malgun.ttf";
const std::string kYahei = "C:\\Windows\\Fonts\\msyh.ttc";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const std::string kNoto = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

using Keys = std::vector<std::string>;

TEST(FontPlan, WindowsLatinFontsAndKoreanOnly) {
  const FontPlan p = plan_fonts(Language::Ko, files({kSegoe, kConsolas, kMalgun}));
  EXPECT_EQ(p.find("sf_pro")->path, kSegoe);
  EXPECT_EQ(p.find("sf_mono")->path, kConsolas);
  EXPECT_EQ(p.find("macos_cjk")->path, kMalgun);
  EXPECT_EQ(p.find("win_ko"), nullptr);
  EXPECT_EQ(p.proportional, (Keys{"sf_pro", "macos_cjk"}));
  EXPECT_EQ(p.monospace, (Keys{"sf_mono", "macos_cjk"}));
}

TEST(FontPlan, NoLanguageChosenOnWindows) {
  const FontPlan p = plan_fonts(Language::Unset, files({kSegoe, kConsolas, kMalgun, kYahei}));
  EXPECT_EQ(p.find("macos_cjk")->path, kYahei);
  EXPECT_EQ(p.find("win_ko")->path, kMalgun);
  EXPECT_EQ(p.proportional, (Keys{"sf_pro", "macos_cjk", "win_ko"}));
  EXPECT_EQ(p.monospace, (Keys{"sf_mono", "macos_cjk"}));
}

TEST(FontPlan, LatinLanguagesPutTheScriptFontLast) {
  for (Language lang : {Language::Vi, Language::En}) {
    const FontPlan p = plan_fonts(lang, files({kSegoe, kConsolas, kMalgun, kYahei, kNoto}));
    ASSERT_NE(p.find("macos_cjk"), nullptr);
    EXPECT_EQ(p.find("macos_cjk")->path, kYahei);
    // The Latin fonts draw every glyph they have; the script font only fills in.
    EXPECT_EQ(p.proportional, (Keys{"sf_pro", "macos_cjk"}));
    EXPECT_EQ(p.monospace, (Keys{"sf_mono"}));
    EXPECT_EQ(plan_fonts(lang, files({kSegoe, kConsolas})).proportional, (Keys{"sf_pro"}));
  }
}

TEST(FontPlan, DebianFontsAndNotoFacePerScript) {
  const auto debian = files({kDejaVu, kDejaVuMono, kNoto});
  struct Case {
    Language lang;
    int face;
  };
  for (Case c : {Case{Language::Ja, 0}, Case{Language::Ko, 1}, Case{Language::Zh, 2},
                 Case{Language::Unset, 2}}) {
    SCOPED_TRACE(static_cast<int>(c.lang));
    const FontPlan p = plan_fonts(c.lang, debian);
    EXPECT_EQ(p.find("sf_pro")->path, kDejaVu);
    EXPECT_EQ(p.find("sf_mono")->path, kDejaVuMono);
    ASSERT_NE(p.find("macos_cjk"), nullptr);
    EXPECT_EQ(p.find("macos_cjk")->path, kNoto);
    EXPECT_EQ(p.find("macos_cjk")->face_index, c.face);
  }
  // Only the script font readable: it leads both families.
  const FontPlan only = plan_fonts(Language::Ja, files({kNoto}));
  EXPECT_EQ(only.proportional, (Keys{"macos_cjk"}));
  EXPECT_EQ(only.monospace, (Keys{"macos_cjk"}));
  EXPECT_TRUE(plan_fonts(Language::En, files({})).sources.empty());
}

TEST(GlyphRanges, CoverTheTextsAndTheBase) {
  const LocalText t = {"Tiếng Việt", "English", "日本語", "简体中文", "한국어"};
  const ImVector<ImWchar> r = build_glyph_ranges(std::span(&t, 1));
  auto covered = [&](ImWchar c) {
    for (int i = 0; i + 1 < r.Size && r[i] != 0; i += 2) {
      if (c >= r[i] && c <= r[i + 1]) {
        return true;
      }
    }
    return false;
  };
  for (ImWchar c : {ImWchar(u'A'), ImWchar(u'ệ'), ImWchar(u'…'), ImWchar(u'本'), ImWchar(u'简'),
                    ImWchar(u'한'), ImWchar(u'ア')}) {
    EXPECT_TRUE(covered(c)) << c;
  }
  EXPECT_FALSE(covered(u'漢'));
}

// Built from the real Debian fonts: every text of a language shows in that
// language's atlas, and the monospace family gets the script font too.
TEST(Fonts, RealAtlasCoversEachLanguagesTexts) {
  const LocalText texts[] = {
      {"Đã chuyển ngôn ngữ: Tiếng Việt.", "Language switched to English.",
       "表示言語を日本語に切り替えました。", "界面语言已切换为简体中文。",
       "언어가 한국어로 변경되었습니다."},
  };
  for (Language lang : {Language::Vi, Language::En, Language::Ja, Language::Zh, Language::Ko}) {
    SCOPED_TRACE(static_cast<int>(lang));
    HeadlessUi ui(ImVec2(800, 600), lang, texts);
    ImGui::SetCurrentContext(ui.context());
    for (FontFamily fam : {FontFamily::Proportional, FontFamily::Monospace}) {
      ImFont* f = ui.toolkit().fonts.font_for(fam, 12.5f);
      ASSERT_NE(f, nullptr);
      const std::string_view s = tr(lang, texts[0]);
      const char* p = s.data();
      const char* end = s.data() + s.size();
      while (p < end) {
        unsigned int c = 0;
        p += ImTextCharFromUtf8(&c, p, end);
        EXPECT_NE(f->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << "U+" << std::hex << c;
      }
    }
  }
}

TEST(Fonts, FontForPicksTheNearestLargerBakedSize) {
  HeadlessUi ui(ImVec2(400, 300), Language::En);
  const FontSet& fs = ui.toolkit().fonts;
  EXPECT_EQ(fs.font_for(FontFamily::Proportional, 12.0f)->FontSize, 12.5f);
  EXPECT_EQ(fs.font_for(FontFamily::Proportional, 15.0f)->FontSize, 15.0f);
  EXPECT_EQ(fs.font_for(FontFamily::Monospace, 11.5f)->FontSize, 12.5f);
  EXPECT_EQ(fs.font_for(FontFamily::Proportional, 100.0f)->FontSize, kBakedSizes.back());
  EXPECT_NE(fs.font_for(FontFamily::Proportional, 12.5f),
            fs.font_for(FontFamily::Monospace, 12.5f));
}

TEST(Fonts, UnreadableFilesLeaveTheBuiltInFont) {
  ImGuiContext* ctx = ImGui::CreateContext();
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const FontSet fs =
      load_fonts(atlas, Language::Ja, {}, [](const std::string&) { return nullptr; });
  EXPECT_TRUE(fs.plan.sources.empty());
  ASSERT_NE(fs.font_for(FontFamily::Proportional, 12.5f), nullptr);
  unsigned char* px = nullptr;
  int w = 0;
  int h = 0;
  atlas.GetTexDataAsRGBA32(&px, &w, &h);
  EXPECT_NE(fs.font_for(FontFamily::Proportional, 12.5f)->FindGlyphNoFallback(u'A'), nullptr);
  ImGui::DestroyContext(ctx);
}

}  // namespace
}  // namespace vorlane::ui::toolkit
