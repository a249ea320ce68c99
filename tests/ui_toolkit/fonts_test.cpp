#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/headless.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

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

TEST(GlyphRanges, EachLanguageBakesWhatItDraws) {
  const LocalText t = {"Tiếng Việt", "English", "日本語", "简体中文", "한국어"};
  struct Case {
    Language lang;
    std::u16string in;
    std::u16string out;
  };
  const Case cases[] = {
      // Latin, the Vietnamese letters and the panels' symbols in every atlas.
      {Language::En, u"Aệ…⌘✓", u"本简한"}, {Language::Vi, u"Aệ…⌘✓", u"本简한"},
      {Language::Ja, u"Aệ…本語", u"简한"}, {Language::Zh, u"Aệ…简体", u"本한"},
      {Language::Ko, u"Aệ…한국", u"本简"}, {Language::Unset, u"Aệ…本简한", u"漢"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.lang));
    const std::vector<ImWchar> r = build_glyph_ranges(c.lang, std::span(&t, 1));
    for (char16_t ch : c.in) {
      EXPECT_TRUE(ranges_contain(r, ch)) << static_cast<int>(ch);
    }
    for (char16_t ch : c.out) {
      EXPECT_FALSE(ranges_contain(r, ch)) << static_cast<int>(ch);
    }
  }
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

TEST(Fonts, FontForNeverShrinksABakedFont) {
  HeadlessUi ui(ImVec2(400, 300), Language::En);
  const FontSet& fs = ui.toolkit().fonts;
  struct Case {
    FontFamily family;
    float size;
    float baked;
  };
  const Case cases[] = {
      {FontFamily::Proportional, 12.5f, 12.5f}, {FontFamily::Proportional, 12.0f, 11.5f},
      {FontFamily::Proportional, 15.0f, 15.0f}, {FontFamily::Proportional, 100.0f, 24.0f},
      {FontFamily::Proportional, 5.0f, 7.0f},   {FontFamily::Monospace, 8.2f, 8.0f},
      {FontFamily::Monospace, 11.5f, 11.5f},    {FontFamily::Monospace, 15.5f, 15.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(fs.font_for(c.family, c.size)->FontSize, c.baked);
  }
  EXPECT_NE(fs.font_for(FontFamily::Proportional, 12.5f),
            fs.font_for(FontFamily::Monospace, 12.5f));
}

// A glyph quad is drawn where it covers pixel centres: one scaled below its
// baked height can fall between them and vanish (the true-peak readout's
// minus sign at 8.2 points from a dash baked one pixel high at 10.5). Text
// starts on whole pixels, so a glyph shows at a size when its scaled quad
// holds a pixel centre vertically and is a pixel wide.
TEST(Fonts, ThinStrokesShowAtEverySize) {
  HeadlessUi ui(ImVec2(400, 300), Language::En);
  for (FontFamily fam : {FontFamily::Proportional, FontFamily::Monospace}) {
    for (int tenths = 70; tenths <= 280; ++tenths) {
      const float size = static_cast<float>(tenths) / 10.0f;
      const ImFont* f = ui.toolkit().fonts.font_for(fam, size);
      const float scale = size / f->FontSize;
      for (char16_t c : std::u16string_view(u"-.:,'_|−·")) {
        const ImFontGlyph* g = f->FindGlyphNoFallback(c);
        ASSERT_NE(g, nullptr);
        const float y0 = g->Y0 * scale;
        const float y1 = g->Y1 * scale;
        EXPECT_GE(std::floor(y1 - 0.5f), std::ceil(y0 - 0.5f))
            << "U+" << std::hex << static_cast<int>(c) << std::dec << " vanishes at " << size
            << (fam == FontFamily::Monospace ? " monospace" : "");
        EXPECT_GE((g->X1 - g->X0) * scale, 1.0f) << static_cast<int>(c) << " at " << size;
      }
    }
  }
}

// Same point size, same em: the ideographs and hangul of a CJK language
// stand somewhat taller than Latin capitals (as the CJK font's own Latin
// does) and stay inside the line; sized by line height they were a fifth
// smaller and read as tiny.
TEST(Fonts, CjkTextHasTheLatinTextsHeight) {
  const LocalText t = {"H", "H", "国語", "国语", "한국"};
  struct Case {
    Language lang;
    char16_t glyph;
  };
  for (Case c : {Case{Language::Ja, u'国'}, Case{Language::Zh, u'国'}, Case{Language::Ko, u'한'}}) {
    HeadlessUi ui(ImVec2(400, 300), c.lang, std::span(&t, 1));
    for (FontFamily fam : {FontFamily::Proportional, FontFamily::Monospace}) {
      for (float size : {12.5f, 15.0f}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.lang) << " " << size);
        const ImFont* f = ui.toolkit().fonts.font_for(fam, size);
        const ImFontGlyph* latin = f->FindGlyphNoFallback(u'H');
        const ImFontGlyph* cjk = f->FindGlyphNoFallback(c.glyph);
        ASSERT_NE(latin, nullptr);
        ASSERT_NE(cjk, nullptr);
        const float ratio = (cjk->Y1 - cjk->Y0) / (latin->Y1 - latin->Y0);
        EXPECT_GE(ratio, 1.05f);
        EXPECT_LE(ratio, 1.4f);
        EXPECT_GE(cjk->Y0, 0.0f);
        EXPECT_LE(cjk->Y1, f->FontSize + 1.0f);
      }
    }
  }
}

TEST(Fonts, StrongFacesAreBoldAndFallBackToTheRegularFace) {
  const LocalText t = {"Đặt lại đo", "MAX", "リセット", "重置表头", "미터 초기화"};
  HeadlessUi ui(ImVec2(400, 300), Language::Zh, std::span(&t, 1));
  const FontSet& fs = ui.toolkit().fonts;
  ASSERT_NE(fs.plan.find("sf_pro_bold"), nullptr);
  ASSERT_NE(fs.plan.find("sf_mono_bold"), nullptr);
  for (const FontFamily regular : {FontFamily::Proportional, FontFamily::Monospace}) {
    SCOPED_TRACE(static_cast<int>(regular));
    const ImFont* plain = fs.font_for(regular, 12.0f);
    const ImFont* strong = fs.font_for(strong_family(regular), 12.0f);
    ASSERT_NE(strong, plain);
    // The bold face's strokes are heavier: its "M" takes more room in the
    // proportional family and more ink in both.
    const ImFontGlyph* pm = plain->FindGlyphNoFallback(u'M');
    const ImFontGlyph* sm = strong->FindGlyphNoFallback(u'M');
    ASSERT_NE(pm, nullptr);
    ASSERT_NE(sm, nullptr);
    EXPECT_GE(sm->AdvanceX, pm->AdvanceX);
    EXPECT_NE(sm->U0, pm->U0);  // another bitmap in the atlas
    // Glyphs the bold faces lack come from the family's regular fonts.
    EXPECT_NE(strong->FindGlyphNoFallback(u'重'), nullptr);
    EXPECT_NE(strong->FindGlyphNoFallback(u'ặ'), nullptr);
  }
  EXPECT_EQ(strong_family(FontFamily::Monospace), FontFamily::MonospaceStrong);
  EXPECT_EQ(strong_family(FontFamily::Proportional), FontFamily::ProportionalStrong);
}

TEST(Fonts, TheAtlasKeepsNoFontFiles) {
  const LocalText t = {"Tiếng Việt", "English", "日本語", "简体中文", "한국어"};
  HeadlessUi ui(ImVec2(400, 300), Language::Unset, std::span(&t, 1));
  ImGui::SetCurrentContext(ui.context());
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  EXPECT_TRUE(atlas.IsBuilt());
  // The files were lent for the bake, not copied per size and kept.
  EXPECT_EQ(atlas.ConfigData.Size, 0);
  EXPECT_NE(
      ui.toolkit().fonts.font_for(FontFamily::Proportional, 12.5f)->FindGlyphNoFallback(u'한'),
      nullptr);
}

// A switch replaces the atlas's fonts and pixels rather than adding to them,
// and asking for the fonts in place is no switch at all.
TEST(Fonts, ASwitchReleasesTheOldAtlas) {
  const LocalText t = {"Tiếng Việt", "English", "日本語", "简体中文", "한국어"};
  HeadlessUi ui(ImVec2(400, 300), Language::Unset, std::span(&t, 1));
  ImGui::SetCurrentContext(ui.context());
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  auto glyphs = [&atlas] {
    int n = 0;
    for (const ImFont* f : atlas.Fonts) {
      n += f->Glyphs.Size;
    }
    return n;
  };
  const int fonts = atlas.Fonts.Size;
  const int every_script = glyphs();
  request_fonts(Language::Unset);
  EXPECT_FALSE(fonts_pending());
  request_fonts(Language::En);
  EXPECT_TRUE(fonts_pending());
  ASSERT_TRUE(apply_pending_fonts());
  EXPECT_FALSE(fonts_pending());
  EXPECT_EQ(atlas.Fonts.Size, fonts);
  EXPECT_LT(glyphs(), every_script);
  EXPECT_EQ(ui.toolkit().fonts.language, Language::En);
  // The Latin atlas keeps only the Latin variants' glyphs.
  EXPECT_EQ(font_for(FontFamily::Proportional, 12.5f)->FindGlyphNoFallback(u'简'), nullptr);
  EXPECT_NE(font_for(FontFamily::Proportional, 12.5f)->FindGlyphNoFallback(u'ệ'), nullptr);
}

// A name from outside (a Chinese file name in the English UI) draws its own
// characters, not "?": the glyphs asked for go into the next atlas. Each is
// asked for once, also one that no font has: no bake after bake for it.
TEST(Fonts, OutsideTextGetsItsGlyphs) {
  const LocalText t = {"Tiếng Việt", "English", "日本語", "简体中文", "한국어"};
  HeadlessUi ui(ImVec2(400, 300), Language::En, std::span(&t, 1));
  ImGui::SetCurrentContext(ui.context());
  auto has = [](ImWchar c) {
    return font_for(FontFamily::Proportional, 12.5f)->FindGlyphNoFallback(c) != nullptr;
  };
  EXPECT_FALSE(has(u'我'));
  EXPECT_FALSE(has(u'歌'));
  const std::string name = "我的歌曲 \xEE\x80\x80.wav";  // U+E000: in no font
  want_glyphs(name);
  const std::size_t asked = ui.toolkit().extra_glyphs.size();
  EXPECT_GE(asked, 3u);
  want_glyphs(name);
  EXPECT_EQ(ui.toolkit().extra_glyphs.size(), asked);
  ASSERT_TRUE(apply_pending_fonts());
  EXPECT_TRUE(has(u'我'));
  EXPECT_TRUE(has(u'歌'));
  EXPECT_TRUE(has(u'曲'));
  EXPECT_TRUE(has(u'ệ'));  // the language's own glyphs stay
  EXPECT_EQ(ui.toolkit().fonts.language, Language::En);
  want_glyphs(name);
  EXPECT_EQ(ui.toolkit().extra_glyphs.size(), asked);
  EXPECT_FALSE(apply_pending_fonts());
  // A switch keeps them.
  request_fonts(Language::Ko);
  ASSERT_TRUE(apply_pending_fonts());
  EXPECT_TRUE(has(u'歌'));
}

// In the program a switch returns at once: the new atlas bakes on a thread
// of its own (here its font files are held back until the test lets them
// go) while frames go on with the old atlas; the first apply after the bake
// puts the new one in place and frees the old one.
TEST(Fonts, ABackgroundSwitchReturnsWithoutWaitingForTheBake) {
  const LocalText t = {"Tiếng Việt", "English", "日本語", "简体中文", "한국어"};
  HeadlessUi ui(ImVec2(400, 300), Language::En, std::span(&t, 1));
  ImGui::SetCurrentContext(ui.context());
  ToolkitContext& tc = ui.toolkit();
  tc.bake_in_background = true;
  std::promise<void> go;
  std::shared_future<void> gate = go.get_future().share();
  const std::thread::id ui_thread = std::this_thread::get_id();
  auto read_on_ui_thread = std::make_shared<std::atomic<bool>>(false);
  tc.reader = [gate, ui_thread, read_on_ui_thread](const std::string& path) {
    if (std::this_thread::get_id() == ui_thread) {
      *read_on_ui_thread = true;
    }
    gate.wait_for(std::chrono::seconds(30));
    return read_font_file(path);
  };
  const ImFontAtlas* old_atlas = ImGui::GetIO().Fonts;

  request_fonts(Language::Zh);
  EXPECT_FALSE(apply_pending_fonts());
  EXPECT_FALSE(*read_on_ui_thread);
  EXPECT_TRUE(fonts_pending());
  EXPECT_TRUE(fonts_baking());
  EXPECT_EQ(tc.fonts.language, Language::En);
  ui.frame([](FrameInput&) { ImGui::TextUnformatted("still drawing"); });
  EXPECT_EQ(ImGui::GetIO().Fonts, old_atlas);

  go.set_value();
  ASSERT_TRUE(tc.bake.valid());
  tc.bake.wait();
  EXPECT_TRUE(apply_pending_fonts());
  EXPECT_FALSE(fonts_baking());
  EXPECT_FALSE(fonts_pending());
  EXPECT_EQ(tc.fonts.language, Language::Zh);
  EXPECT_NE(ImGui::GetIO().Fonts, old_atlas);
  const ImFont* f = font_for(FontFamily::Proportional, 12.5f);
  EXPECT_EQ(f->ContainerAtlas, ImGui::GetIO().Fonts);
  EXPECT_NE(f->FindGlyphNoFallback(u'简'), nullptr);
  ui.frame([](FrameInput&) { ImGui::TextUnformatted("简体中文"); });
}

// ImGui's allocations, counted, for the time an object lives.
class ImGuiAllocationCount {
 public:
  ImGuiAllocationCount() {
    ImGui::GetAllocatorFunctions(&alloc_, &free_, &user_);
    ImGui::SetAllocatorFunctions(
        [](std::size_t n, void* self) {
          static_cast<ImGuiAllocationCount*>(self)->count_.fetch_add(1);
          return std::malloc(n);
        },
        [](void* p, void*) { std::free(p); }, this);
  }
  ~ImGuiAllocationCount() { ImGui::SetAllocatorFunctions(alloc_, free_, user_); }
  int count() const { return count_.load(); }

 private:
  ImGuiMemAllocFunc alloc_ = nullptr;
  ImGuiMemFreeFunc free_ = nullptr;
  void* user_ = nullptr;
  std::atomic<int> count_{0};
};

// A bake runs beside the frames: it must not allocate through ImGui, whose
// allocator counts every allocation in the current context, unsynchronised.
TEST(FontBake, TouchesNoImGuiStateAndAssemblesOnTheUiThread) {
  const LocalText t = {"Tiếng Việt", "English", "日本語", "简体中文", "한국어"};
  HeadlessUi ui(ImVec2(400, 300), Language::En, std::span(&t, 1));
  ImGui::SetCurrentContext(ui.context());
  FontBakeRequest request{
      Language::Ja, {t}, read_font_file, {u'歌'}, builtin_font_source(), reserved_atlas_rects()};
  FontBake bake;
  {
    ImGuiAllocationCount during_bake;
    bake = bake_fonts(request);
    EXPECT_EQ(during_bake.count(), 0);
  }
  ASSERT_TRUE(bake.complete);
  EXPECT_EQ(bake.set.language, Language::Ja);
  EXPECT_GT(bake.atlas.width, 0);
  // Assembled on the UI thread, the atlas draws the language and the extra glyph.
  ImFontAtlas atlas;
  const FontSet fs = load_fonts(atlas, Language::Ja, std::span(&t, 1), read_font_file,
                                std::vector<ImWchar>{u'歌'});
  const ImFont* f = fs.font_for(FontFamily::Proportional, 12.5f);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ContainerAtlas, &atlas);
  EXPECT_NE(f->FindGlyphNoFallback(u'語'), nullptr);
  EXPECT_NE(f->FindGlyphNoFallback(u'歌'), nullptr);
  EXPECT_NE(f->FindGlyphNoFallback(u'A'), nullptr);
  EXPECT_TRUE(atlas.IsBuilt());
  EXPECT_GT(atlas.TexUvWhitePixel.x, 0.0f);
}

// Rasterised apart and assembled, an atlas is the one ImGui's own builder
// makes from the same fonts: same pixels, same glyphs, same metrics.
TEST(FontBake, TheAtlasIsTheOneImGuiBuildsItself) {
  ImGuiContext* ctx = ImGui::CreateContext();
  const auto latin = read_font_file(kDejaVu);
  const auto cjk = read_font_file(kNoto);
  ASSERT_TRUE(latin && cjk);
  CodepointSet wanted;
  for (unsigned c = 0x20; c < 0x180; ++c) {
    wanted.add(c);
  }
  for (const char16_t c : std::u16string_view(u"日本語简体中文한국어…")) {
    wanted.add(c);
  }
  const auto ranges = std::make_shared<const std::vector<ImWchar>>(wanted.ranges());
  struct Face {
    std::shared_ptr<const FontBytes> bytes;
    int face;
    float pixels;
  };
  const std::vector<std::vector<Face>> fonts{
      {{latin, 0, 13.0f}, {cjk, 0, 14.5f}}, {{latin, 0, 20.0f}}, {{cjk, 2, 9.0f}}};

  ImFontAtlas theirs;
  RasterAtlas raster;
  for (const auto& font : fonts) {
    RasterFont& rf = raster.fonts.emplace_back();
    for (std::size_t i = 0; i < font.size(); ++i) {
      ImFontConfig cfg;
      cfg.FontDataOwnedByAtlas = false;
      cfg.FontNo = font[i].face;
      cfg.OversampleH = 2;
      cfg.OversampleV = 1;
      cfg.MergeMode = i > 0;
      theirs.AddFontFromMemoryTTF(const_cast<unsigned char*>(font[i].bytes->data()),
                                  static_cast<int>(font[i].bytes->size()), font[i].pixels, &cfg,
                                  ranges->data());
      RasterSource& src = rf.sources.emplace_back();
      src.bytes = font[i].bytes;
      src.face_index = font[i].face;
      src.size_pixels = font[i].pixels;
      src.ranges = ranges;
    }
  }
  ASSERT_TRUE(theirs.Build());
  raster.reserved = reserved_atlas_rects();
  ASSERT_TRUE(rasterise_fonts(raster));
  ImFontAtlas ours;
  const std::vector<ImFont*> leads = assemble_atlas(ours, raster);

  ASSERT_EQ(ours.TexWidth, theirs.TexWidth);
  ASSERT_EQ(ours.TexHeight, theirs.TexHeight);
  EXPECT_EQ(std::memcmp(ours.TexPixelsAlpha8, theirs.TexPixelsAlpha8,
                        static_cast<std::size_t>(ours.TexWidth) * ours.TexHeight),
            0);
  EXPECT_EQ(ours.TexUvWhitePixel.x, theirs.TexUvWhitePixel.x);
  EXPECT_EQ(ours.TexUvWhitePixel.y, theirs.TexUvWhitePixel.y);
  EXPECT_EQ(ours.TexUvLines[7].x, theirs.TexUvLines[7].x);
  ASSERT_EQ(ours.Fonts.Size, theirs.Fonts.Size);
  for (int f = 0; f < ours.Fonts.Size; ++f) {
    const ImFont& a = *ours.Fonts[f];
    const ImFont& b = *theirs.Fonts[f];
    EXPECT_EQ(leads[static_cast<std::size_t>(f)], &a);
    EXPECT_EQ(a.FontSize, b.FontSize);
    EXPECT_EQ(a.Ascent, b.Ascent);
    EXPECT_EQ(a.Descent, b.Descent);
    EXPECT_EQ(a.EllipsisChar, b.EllipsisChar);
    EXPECT_EQ(a.FallbackChar, b.FallbackChar);
    ASSERT_EQ(a.Glyphs.Size, b.Glyphs.Size) << f;
    for (int g = 0; g < a.Glyphs.Size; ++g) {
      const ImFontGlyph& x = a.Glyphs[g];
      const ImFontGlyph& y = b.Glyphs[g];
      EXPECT_TRUE(x.Codepoint == y.Codepoint && x.AdvanceX == y.AdvanceX && x.X0 == y.X0 &&
                  x.Y0 == y.Y0 && x.X1 == y.X1 && x.Y1 == y.Y1 && x.U0 == y.U0 && x.V0 == y.V0 &&
                  x.U1 == y.U1 && x.V1 == y.V1 && x.Visible == y.Visible)
          << "font " << f << " glyph " << g << " U+" << std::hex << y.Codepoint;
    }
  }
  ImGui::DestroyContext(ctx);
}

TEST(FontBake, AStoppedBakeIsIncomplete) {
  const LocalText t = {"Tiếng Việt", "English", "日本語", "简体中文", "한국어"};
  HeadlessUi ui(ImVec2(400, 300), Language::En, std::span(&t, 1));
  ImGui::SetCurrentContext(ui.context());
  std::stop_source stop;
  stop.request_stop();
  const FontBake bake = bake_fonts(
      FontBakeRequest{
          Language::Zh, {t}, read_font_file, {}, builtin_font_source(), reserved_atlas_rects()},
      stop.get_token());
  EXPECT_FALSE(bake.complete);
}

// The program's way: a bake on its own thread while frames go on, language
// after language, then the window closes while a bake runs. Run under the
// sanitizers, this shows that the bake shares nothing with the frames and
// that nothing of it outlives the ImGui context.
TEST(FontBake, SwitchesWhileFramesRunThenQuitDuringABake) {
  const LocalText t = {"Tiếng Việt", "English", "日本語", "简体中文", "한국어"};
  auto ui = std::make_unique<HeadlessUi>(ImVec2(400, 300), Language::En, std::span(&t, 1));
  ImGui::SetCurrentContext(ui->context());
  ui->toolkit().bake_in_background = true;
  int window = 0;
  // A new window each frame: the frames allocate through ImGui while the
  // bake runs.
  auto frame = [&] {
    ui->frame([&](FrameInput&) {
      ImGui::PushID(window++);
      ImGui::BeginChild("pane", ImVec2(100, 50));
      ImGui::TextUnformatted("日本語 简体中文 한국어");
      ImGui::EndChild();
      ImGui::PopID();
    });
  };
  for (const Language lang : {Language::Ja, Language::Ko, Language::Vi}) {
    request_fonts(lang);
    frame();
    EXPECT_TRUE(fonts_baking());
    while (fonts_pending()) {
      frame();
    }
    EXPECT_EQ(ui->toolkit().fonts.language, lang);
  }

  std::promise<void> reading;
  auto read_once = std::make_shared<std::once_flag>();
  ui->toolkit().reader = [&reading, read_once](const std::string& path) {
    std::call_once(*read_once, [&] { reading.set_value(); });
    return read_font_file(path);
  };
  request_fonts(Language::Zh);
  frame();
  ASSERT_TRUE(fonts_baking());
  reading.get_future().wait();
  ui.reset();  // the window closes mid-bake
  EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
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
