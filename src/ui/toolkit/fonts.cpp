// Fonts, in this order: the font files of each platform and the plan of the
// families; the glyph ranges; the bake (reading and rasterising, on any
// thread) and its installation in ImGui's atlas (UI thread); the toolkit
// context and the switch of fonts between frames; drawing and measuring
// text; text helpers (counting, truncating, wrapping).

#include "ui/toolkit/fonts.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <spdlog/spdlog.h>
// As the stb library was built: stb_truetype over stb_rect_pack's types.
#include <stb_rect_pack.h>
#include <stb_truetype.h>

namespace vorlane::ui::toolkit {

// ---- font files and plan --------------------------------------------------------

namespace {

struct Candidate {
  const char* path;
  int face;
};

// The system fonts of the other platforms come first; Debian's packaged
// fonts (fonts-dejavu-core, fonts-noto-cjk) are appended so this system
// finds real fonts too. NotoSansCJK-Regular.ttc faces: 0 JP, 1 KR, 2 SC.
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr int kNotoFaceJp = 0;
constexpr int kNotoFaceKr = 1;
constexpr int kNotoFaceSc = 2;
constexpr const char* kArialUnicode = "/System/Library/Fonts/Supplemental/Arial Unicode.ttf";

constexpr Candidate kProportional[] = {
    {"/System/Library/Fonts/SFNS.ttf", 0},
    {"/System/Library/Fonts/SFCompact.ttf", 0},
    {"/System/Library/Fonts/HelveticaNeue.ttc", 0},
    {"C:\\Windows\\Fonts\\segoeui.ttf", 0},
    {kDejaVuSans, 0},
};
constexpr Candidate kMonospace[] = {
    {"/System/Library/Fonts/SFNSMono.ttf", 0},
    {"/System/Library/Fonts/Menlo.ttc", 0},
    {"C:\\Windows\\Fonts\\CascadiaMono.ttf", 0},
    {"C:\\Windows\\Fonts\\consola.ttf", 0},
    {kDejaVuMono, 0},
};
constexpr Candidate kProportionalStrong[] = {
    {"C:\\Windows\\Fonts\\segoeuib.ttf", 0},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0},
};
constexpr Candidate kMonospaceStrong[] = {
    {"C:\\Windows\\Fonts\\consolab.ttf", 0},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", 0},
};
constexpr Candidate kJapanese[] = {
    {"/System/Library/Fonts/ヒラギノ角ゴシック W3.ttc", 0},
    {"/System/Library/Fonts/Hiragino Sans GB.ttc", 0},
    {kArialUnicode, 0},
    {"C:\\Windows\\Fonts\\YuGothM.ttc", 0},
    {"C:\\Windows\\Fonts\\meiryo.ttc", 0},
    {"C:\\Windows\\Fonts\\msgothic.ttc", 0},
    {kNotoCjk, kNotoFaceJp},
};
constexpr Candidate kChinese[] = {
    {"/System/Library/Fonts/Hiragino Sans GB.ttc", 0},
    {"/System/Library/Fonts/STHeiti Light.ttc", 0},
    {kArialUnicode, 0},
    {"C:\\Windows\\Fonts\\msyh.ttc", 0},
    {"C:\\Windows\\Fonts\\simsun.ttc", 0},
    {kNotoCjk, kNotoFaceSc},
};
constexpr Candidate kKorean[] = {
    {"/System/Library/Fonts/AppleSDGothicNeo.ttc", 0},
    {kArialUnicode, 0},
    {"C:\\Windows\\Fonts\\malgun.ttf", 0},
    {kNotoCjk, kNotoFaceKr},
};
constexpr Candidate kAnyScript[] = {
    {kArialUnicode, 0},
    {"/System/Library/Fonts/Hiragino Sans GB.ttc", 0},
    {"C:\\Windows\\Fonts\\msyh.ttc", 0},
    {kNotoCjk, kNotoFaceSc},
};
constexpr Candidate kWindowsKorean[] = {
    {"C:\\Windows\\Fonts\\malgun.ttf", 0},
    {kNotoCjk, kNotoFaceKr},
};

std::optional<FontSource> first_readable(std::string key, std::span<const Candidate> list,
                                         const FontFileProbe& can_read) {
  for (const Candidate& c : list) {
    if (can_read(c.path)) {
      return FontSource{std::move(key), c.path, c.face};
    }
  }
  return std::nullopt;
}

}  // namespace

const FontSource* FontPlan::find(std::string_view key) const {
  for (const FontSource& s : sources) {
    if (s.key == key) {
      return &s;
    }
  }
  return nullptr;
}

FontPlan plan_fonts(Language lang, const FontFileProbe& can_read) {
  FontPlan plan;
  // Each family's own face, the first of its candidates that can be read.
  const auto base_face = [&](const char* key, std::span<const Candidate> list,
                             std::vector<std::string>& family) {
    if (auto s = first_readable(key, list, can_read)) {
      plan.sources.push_back(*s);
      family.emplace_back(key);
    }
  };
  base_face("sf_pro", kProportional, plan.proportional);
  base_face("sf_mono", kMonospace, plan.monospace);
  base_face("sf_pro_bold", kProportionalStrong, plan.proportional_strong);
  base_face("sf_mono_bold", kMonospaceStrong, plan.monospace_strong);

  std::span<const Candidate> cjk;
  switch (lang) {
    case Language::Ja:
      cjk = kJapanese;
      break;
    case Language::Zh:
      cjk = kChinese;
      break;
    case Language::Ko:
      cjk = kKorean;
      break;
    case Language::Unset:
      cjk = kAnyScript;
      break;
    case Language::Vi:
    case Language::En:
      break;
  }
  if (cjk.empty()) {
    // A Latin UI still shows the other languages' own names (the language
    // menus) and names from outside in any script: a general CJK font comes
    // last, for the glyphs the Latin fonts lack.
    if (auto s = first_readable("macos_cjk", kAnyScript, can_read)) {
      plan.sources.push_back(*s);
      plan.proportional.push_back("macos_cjk");
    }
  }
  if (!cjk.empty()) {
    if (auto s = first_readable("macos_cjk", cjk, can_read)) {
      plan.sources.push_back(*s);
      // Right after the Latin font, first when the family is empty.
      auto insert_second = [](std::vector<std::string>& family) {
        family.insert(family.begin() + std::min<std::ptrdiff_t>(1, std::ssize(family)),
                      "macos_cjk");
      };
      insert_second(plan.proportional);
      insert_second(plan.monospace);
    }
  }

  if (lang == Language::Unset) {
    if (!can_read(kArialUnicode)) {
      const Candidate apple_ko[] = {{"/System/Library/Fonts/AppleSDGothicNeo.ttc", 0}};
      if (auto s = first_readable("macos_ko", apple_ko, can_read)) {
        plan.sources.push_back(*s);
        plan.proportional.push_back("macos_ko");
      }
    }
    if (auto s = first_readable("win_ko", kWindowsKorean, can_read)) {
      plan.sources.push_back(*s);
      plan.proportional.push_back("win_ko");
    }
  }
  return plan;
}

std::span<const float> baked_sizes(FontFamily family) {
  switch (family) {
    case FontFamily::Monospace:
      return kMonospaceSizes;
    case FontFamily::ProportionalStrong:
    case FontFamily::MonospaceStrong:
      return kStrongSizes;
    case FontFamily::Proportional:
      break;
  }
  return kProportionalSizes;
}

// ---- glyph ranges ---------------------------------------------------------------

namespace {

// Latin for names from outside (Latin-1 and Extended-A: the European
// languages), the Vietnamese letters with their horned and combining forms
// (decomposed in some file names) and Romanian's comma letters. Every glyph
// is baked at every size, so the rest of Extended-B stays out.
constexpr ImWchar kLatinRanges[] = {
    0x0020, 0x017F,  // Basic Latin, Latin-1, Latin Extended-A
    0x01A0, 0x01A1,  // Ơ ơ
    0x01AF, 0x01B0,  // Ư ư
    0x0218, 0x021B,  // Ș ș Ț ț
    0x0300, 0x0301,  // combining grave and acute
    0x0303, 0x0303,  // combining tilde
    0x0309, 0x0309,  // combining hook above
    0x0323, 0x0323,  // combining dot below
    0x1EA0, 0x1EFF,  // Vietnamese letters
    0,
};

// Symbols that single-language texts, readouts and templates draw in every
// language (quotes, dashes, bullets, arrows, shortcut keys, marks) and
// ImGui's own ellipsis. A text table brings its own characters.
constexpr const char* kPanelSymbols = "‘’“”–—•…←↑→↓⇧−∞⌃⌘⌥⌫⏎▶▾◆■●✓✕";

// Adds the code points of UTF-8 `text` as ImGui decodes them.
void add_utf8(CodepointSet& set, std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    unsigned int c = 0;
    const int len = ImTextCharFromUtf8(&c, p, end);
    if (len == 0) {
      break;
    }
    p += len;
    set.add(c);
  }
}

}  // namespace

std::vector<ImWchar> build_glyph_ranges(Language lang, std::span<const LocalText> texts,
                                        std::span<const ImWchar> extra) {
  // A plain set rather than ImGui's ranges builder: a bake thread runs this.
  CodepointSet set;
  for (const ImWchar c : extra) {
    set.add(c);
  }
  for (const ImWchar* r = kLatinRanges; r[0] != 0; r += 2) {
    for (unsigned c = r[0]; c <= r[1]; ++c) {
      set.add(c);
    }
  }
  add_utf8(set, kPanelSymbols);
  // The two Latin languages share one atlas (a switch between them keeps the
  // fonts); no language chosen draws every variant.
  auto drawn = [lang](Language variant) {
    if (lang == Language::Unset) {
      return true;
    }
    if (!is_cjk(lang)) {
      return !is_cjk(variant);
    }
    return variant == lang;
  };
  for (const LocalText& t : texts) {
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (drawn(static_cast<Language>(i))) {
        add_utf8(set, t[i]);
      }
    }
  }
  return set.ranges();
}

bool ranges_contain(std::span<const ImWchar> ranges, ImWchar c) {
  for (std::size_t i = 0; i + 1 < ranges.size() && ranges[i] != 0; i += 2) {
    if (c >= ranges[i] && c <= ranges[i + 1]) {
      return true;
    }
  }
  return false;
}

std::shared_ptr<const FontBytes> read_font_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    return nullptr;
  }
  const std::streamoff size = in.tellg();
  if (size <= 0) {
    return nullptr;
  }
  auto bytes = std::make_shared<FontBytes>(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes->data()), size);
  if (!in) {
    return nullptr;
  }
  return bytes;
}

ImFont* FontSet::font_for(FontFamily family, float size) const {
  const std::vector<ImFont*>& row = fonts[static_cast<std::size_t>(family)];
  const std::span<const float> sizes = baked_sizes(family);
  // The largest baked size not above `size`; the smallest below them all.
  ImFont* best = nullptr;
  for (std::size_t i = 0; i < row.size() && i < sizes.size(); ++i) {
    if (row[i] == nullptr) {
      continue;
    }
    if (best == nullptr || sizes[i] <= size + 0.01f) {
      best = row[i];
    }
  }
  return best;
}

// ---- bake and load --------------------------------------------------------------

namespace {

/// The font's line height (ascent - descent, which ImGui scales to the
/// requested pixel size) in units of its em; 0 when the data is unreadable.
float line_height_in_em(const FontBytes& bytes, int face) {
  const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), face);
  stbtt_fontinfo info;
  if (offset < 0 || stbtt_InitFont(&info, bytes.data(), offset) == 0) {
    return 0.0f;
  }
  const float per_pixel_height = stbtt_ScaleForPixelHeight(&info, 1.0f);
  const float per_em = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
  return per_pixel_height > 0.0f ? per_em / per_pixel_height : 0.0f;
}

}  // namespace

FontBake bake_fonts(const FontBakeRequest& request, const std::stop_token& stop) {
  const auto started = std::chrono::steady_clock::now();
  FontBake bake;
  FontSet& set = bake.set;
  set.language = request.language;
  set.extra_glyphs = request.extra.size();
  // Each file is read once per bake, even when several keys use it.
  std::unordered_map<std::string, std::shared_ptr<const FontBytes>> files;
  auto get = [&](const std::string& path) -> std::shared_ptr<const FontBytes> {
    auto it = files.find(path);
    if (it == files.end()) {
      it = files.emplace(path, request.reader(path)).first;
    }
    return it->second;
  };
  set.plan = plan_fonts(request.language, [&](const std::string& p) { return get(p) != nullptr; });
  set.ranges = build_glyph_ranges(request.language, request.texts, request.extra);
  if (stop.stop_requested()) {
    return bake;
  }
  const auto ranges = std::make_shared<const std::vector<ImWchar>>(set.ranges);

  // Glyphs the monospace fonts lack (some Vietnamese letters in DejaVu Sans
  // Mono) come from the proportional family rather than a replacement box.
  std::vector<std::string> mono_keys = set.plan.monospace;
  mono_keys.insert(mono_keys.end(), set.plan.proportional.begin(), set.plan.proportional.end());
  // A strong face leads its family's regular fonts, which fill in the glyphs
  // it lacks (Vietnamese, CJK).
  std::vector<std::string> strong_keys = set.plan.proportional_strong;
  strong_keys.insert(strong_keys.end(), set.plan.proportional.begin(), set.plan.proportional.end());
  std::vector<std::string> mono_strong_keys = set.plan.monospace_strong;
  mono_strong_keys.insert(mono_strong_keys.end(), mono_keys.begin(), mono_keys.end());
  const std::array<const std::vector<std::string>*, kFontFamilyCount> family_keys{
      &set.plan.proportional, &mono_keys, &strong_keys, &mono_strong_keys};
  for (std::size_t fam = 0; fam < kFontFamilyCount; ++fam) {
    for (const float size : baked_sizes(static_cast<FontFamily>(fam))) {
      RasterFont& font = bake.atlas.fonts.emplace_back();
      float lead_height_em = 0.0f;
      for (const std::string& key : *family_keys[fam]) {
        const FontSource* src = set.plan.find(key);
        auto bytes = src != nullptr ? get(src->path) : nullptr;
        if (!bytes) {
          continue;
        }
        // Same point size, same em: ImGui sizes a font by its line height,
        // which is a larger share of the em in a CJK font than in a Latin
        // one, so a merged font is sized to the leading font's em (else CJK
        // text draws a fifth smaller than the Latin text around it).
        const float height_em = line_height_in_em(*bytes, src->face_index);
        float pixels = size;
        if (font.sources.empty()) {
          lead_height_em = height_em;
        } else if (lead_height_em > 0.0f && height_em > 0.0f) {
          pixels = size * height_em / lead_height_em;
        }
        RasterSource& r = font.sources.emplace_back();
        r.bytes = std::move(bytes);
        r.face_index = src->face_index;
        r.size_pixels = pixels;
        r.ranges = ranges;
      }
      // ImGui's built-in font stands in when no file was readable.
      if (font.sources.empty()) {
        font.sources.push_back(builtin_font_at(request.builtin, size));
      }
    }
  }
  bake.atlas.reserved = request.reserved;
  bake.complete = rasterise_fonts(bake.atlas, stop);
  // The glyphs are baked: the files are let go.
  for (RasterFont& font : bake.atlas.fonts) {
    for (RasterSource& src : font.sources) {
      src.bytes.reset();
    }
  }
  bake.took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  return bake;
}

namespace {

/// What a bake of `lang` for the toolkit context reads: its copies, and
/// ImGui's part taken here on the UI thread.
FontBakeRequest bake_request(const ToolkitContext& tc, Language lang) {
  return FontBakeRequest{
      lang, tc.ui_texts, tc.reader, tc.extra_glyphs, builtin_font_source(), reserved_atlas_rects()};
}

/// UI thread: makes `atlas` from a complete bake; the font set to draw with.
FontSet install_fonts(ImFontAtlas& atlas, FontBake bake) {
  const std::vector<ImFont*> leads = assemble_atlas(atlas, bake.atlas);
  FontSet set = std::move(bake.set);
  std::size_t i = 0;
  for (std::size_t fam = 0; fam < kFontFamilyCount; ++fam) {
    for (std::size_t k = 0; k < baked_sizes(static_cast<FontFamily>(fam)).size(); ++k) {
      set.fonts[fam].push_back(i < leads.size() ? leads[i] : nullptr);
      ++i;
    }
  }
  return set;
}

}  // namespace

FontSet load_fonts(ImFontAtlas& atlas, Language lang, std::span<const LocalText> texts,
                   const FontFileReader& reader, std::span<const ImWchar> extra) {
  FontBakeRequest request{lang,
                          std::vector<LocalText>(texts.begin(), texts.end()),
                          reader,
                          std::vector<ImWchar>(extra.begin(), extra.end()),
                          builtin_font_source(),
                          reserved_atlas_rects()};
  return install_fonts(atlas, bake_fonts(request));
}

// ---- toolkit context and font switch --------------------------------------------

void attach_toolkit_context(ToolkitContext& ctx) {
  ImGui::GetIO().UserData = &ctx;
}

ToolkitContext* toolkit_context() {
  if (ImGui::GetCurrentContext() == nullptr) {
    return nullptr;
  }
  return static_cast<ToolkitContext*>(ImGui::GetIO().UserData);
}

ToolkitContext::~ToolkitContext() {
  stop_font_bake(*this);
}

void request_fonts(Language lang) {
  if (ToolkitContext* tc = toolkit_context()) {
    tc->pending_fonts = lang;
  }
}

namespace {

bool atlas_built(const ToolkitContext& tc) {
  return !tc.fonts.fonts[0].empty() && ImGui::GetIO().Fonts->IsBuilt();
}

void log_bake(Language lang, const ImFontAtlas& atlas, std::chrono::milliseconds took) {
  int glyphs = 0;
  for (const ImFont* f : atlas.Fonts) {
    glyphs += f->Glyphs.Size;
  }
  spdlog::info("fonts for language {}: {} glyphs baked into {}x{} in {} ms", static_cast<int>(lang),
               glyphs, atlas.TexWidth, atlas.TexHeight, took.count());
}

std::chrono::milliseconds since(std::chrono::steady_clock::time_point started) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               started);
}

/// Puts a finished bake's atlas, assembled here, in place of the context's,
/// which is freed.
void swap_in(ToolkitContext& tc, FontBake bake) {
  const auto started = std::chrono::steady_clock::now();
  const std::chrono::milliseconds took = bake.took;
  ImFontAtlas* fresh = IM_NEW(ImFontAtlas)();
  const Language lang = bake.set.language;
  FontSet set = install_fonts(*fresh, std::move(bake));
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImFontAtlas* old = g.IO.Fonts;
  const bool old_owned = g.FontAtlasOwnedByContext;
  g.IO.Fonts = fresh;
  g.FontAtlasOwnedByContext = true;  // freed with the context, as its first one
  tc.fonts = std::move(set);
  g.IO.FontDefault = tc.fonts.font_for(kTextBody.family, kTextBody.size);
  if (old_owned) {
    IM_DELETE(old);
  }
  log_bake(lang, *fresh, took + since(started));
#if defined(__GLIBC__)
  // The old atlas's glyphs and the bake thread's arena go back to the system.
  malloc_trim(0);
#endif
}

}  // namespace

bool fonts_pending() {
  const ToolkitContext* tc = toolkit_context();
  return tc != nullptr && tc->pending_fonts &&
         (tc->fonts.language != *tc->pending_fonts || !atlas_built(*tc));
}

bool fonts_baking() {
  const ToolkitContext* tc = toolkit_context();
  return tc != nullptr && tc->bake.valid();
}

void stop_font_bake(ToolkitContext& ctx) {
  if (ctx.bake.valid()) {
    ctx.bake_stop.request_stop();
    ctx.bake.wait();
    ctx.bake = {};
  }
}

bool apply_pending_fonts() {
  ToolkitContext* tc = toolkit_context();
  if (tc == nullptr) {
    return false;
  }
  bool changed = false;
  if (tc->bake.valid() && tc->bake.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    FontBake done = tc->bake.get();  // get() leaves the future empty
    if (done.complete) {
      swap_in(*tc, std::move(done));
      changed = true;
    }
  }
  const bool built = atlas_built(*tc);
  if (!tc->pending_fonts && !built) {
    return changed;  // no fonts asked for yet
  }
  const Language lang = tc->pending_fonts.value_or(tc->fonts.language);
  if (built && tc->fonts.language == lang && tc->fonts.extra_glyphs == tc->extra_glyphs.size()) {
    tc->pending_fonts.reset();
    return changed;
  }
  if (tc->bake.valid()) {
    return changed;  // one bake at a time: the next starts once this one is in
  }
  if (tc->bake_in_background && built) {
    tc->bake_stop = std::stop_source();
    tc->bake = std::async(std::launch::async,
                          [request = bake_request(*tc, lang), stop = tc->bake_stop.get_token()] {
                            return bake_fonts(request, stop);
                          });
    return changed;
  }
  // Clearing the atlas releases the old glyphs and pixels first.
  ImGuiIO& io = ImGui::GetIO();
  const auto started = std::chrono::steady_clock::now();
  tc->fonts = {};
  tc->fonts = load_fonts(*io.Fonts, lang, tc->ui_texts, tc->reader, tc->extra_glyphs);
  io.FontDefault = tc->fonts.font_for(kTextBody.family, kTextBody.size);
  tc->pending_fonts.reset();
  log_bake(lang, *io.Fonts, since(started));
  return true;
}

void want_glyphs(std::string_view text) {
  ToolkitContext* tc = toolkit_context();
  if (tc == nullptr) {
    return;
  }
  const ImFont* font = tc->fonts.font_for(FontFamily::Proportional, kTextBody.size);
  if (font == nullptr) {
    return;
  }
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;  // ASCII: always baked
      continue;
    }
    unsigned int c = 0;
    p += std::max(ImTextCharFromUtf8(&c, p, end), 1);
    if (c == 0 || c > IM_UNICODE_CODEPOINT_MAX) {
      continue;
    }
    const auto glyph = static_cast<ImWchar>(c);
    // Each asked for once: a glyph no font has stays missing without
    // another bake for it.
    if (font->FindGlyphNoFallback(glyph) == nullptr &&
        std::find(tc->extra_glyphs.begin(), tc->extra_glyphs.end(), glyph) ==
            tc->extra_glyphs.end()) {
      tc->extra_glyphs.push_back(glyph);
    }
  }
}

// ---- widget rectangles, drawing and measuring -----------------------------------

void record_widget_rect(std::string_view name, const ImRect& rect) {
  if (ToolkitContext* tc = toolkit_context(); tc != nullptr && tc->rect_log != nullptr) {
    tc->rect_log->rects[std::string(name)] = rect;
  }
}

void record_widget_rect(std::string_view kind, std::string_view label, const ImRect& rect) {
  if (ToolkitContext* tc = toolkit_context(); tc != nullptr && tc->rect_log != nullptr) {
    std::string name(kind);
    name += ':';
    name += label;
    tc->rect_log->rects[std::move(name)] = rect;
  }
}

ImFont* font_for(FontFamily family, float size) {
  if (ToolkitContext* tc = toolkit_context()) {
    if (ImFont* f = tc->fonts.font_for(family, size)) {
      return f;
    }
  }
  return ImGui::GetFont();
}

ImVec2 measure_text(FontFamily family, float size, std::string_view text) {
  ImFont* f = font_for(family, size);
  return f->CalcTextSizeA(size, 1e30f, 0.0f, text.data(), text.data() + text.size());
}

void add_text(ImDrawList& dl, FontFamily family, float size, ImVec2 pos, ImU32 col,
              std::string_view text) {
  if (text.empty()) {
    return;
  }
  dl.AddText(font_for(family, size), size, pos, col, text.data(), text.data() + text.size());
  want_glyphs(text);
  if (ToolkitContext* tc = toolkit_context(); tc != nullptr && tc->rect_log != nullptr) {
    tc->rect_log->texts.push_back(DrawnText{std::string(text), pos, col, size, family});
  }
}

// ---- text helpers ---------------------------------------------------------------

namespace {
// Byte length of the UTF-8 sequence starting at s[i]; 1 for an invalid byte.
std::size_t seq_len(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = 1;
  if (c >= 0xF0 && c < 0xF8) {
    n = 4;
  } else if (c >= 0xE0) {
    n = c < 0xF0 ? 3 : 1;
  } else if (c >= 0xC2) {
    n = 2;
  }
  if (i + n > s.size()) {
    return 1;
  }
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
      return 1;
    }
  }
  return n;
}
constexpr std::string_view kEllipsis = "…";
}  // namespace

std::size_t codepoint_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += seq_len(text, i)) {
    ++n;
  }
  return n;
}

std::string truncate_codepoints(std::string_view text, std::size_t max_codepoints) {
  if (codepoint_count(text) <= max_codepoints) {
    return std::string(text);
  }
  if (max_codepoints == 0) {
    return {};
  }
  std::size_t i = 0;
  for (std::size_t n = 0; n + 1 < max_codepoints; ++n) {
    i += seq_len(text, i);
  }
  return std::string(text.substr(0, i)) + std::string(kEllipsis);
}

std::string truncate_to_width(std::string_view text, float max_width,
                              const std::function<float(std::string_view)>& measure) {
  if (measure(text) <= max_width) {
    return std::string(text);
  }
  // Code-point boundaries; binary search for the longest prefix that fits.
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < text.size(); i += seq_len(text, i)) {
    ends.push_back(i);
  }
  std::size_t lo = 0;  // prefix of ends[lo] bytes fits (0 = just the ellipsis)
  std::size_t hi = ends.size();
  auto fits = [&](std::size_t bytes) {
    return measure(std::string(text.substr(0, bytes)) + std::string(kEllipsis)) <= max_width;
  };
  if (!fits(0)) {
    return {};
  }
  std::size_t best = 0;
  while (lo + 1 < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (fits(ends[mid])) {
      best = ends[mid];
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return std::string(text.substr(0, best)) + std::string(kEllipsis);
}

namespace {

/// The code point of the `n`-byte sequence at `i`, as ImGui decodes it.
char32_t code_point_at(std::string_view s, std::size_t i, std::size_t n) {
  unsigned int c = 0;
  ImTextCharFromUtf8(&c, s.data() + i, s.data() + i + n);
  return static_cast<char32_t>(c);
}

/// Han, kana, their punctuation and the full-width forms: scripts that put no
/// spaces between words. Hangul is not among them: Korean breaks at spaces.
bool breaks_anywhere(char32_t c) {
  return (c >= 0x2E80 && c <= 0x303F) || (c >= 0x3040 && c <= 0x30FF) ||
         (c >= 0x31F0 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

bool one_of(char32_t c, std::u32string_view set) {
  return set.find(c) != std::u32string_view::npos;
}

/// Marks a line may not start with.
bool closes(char32_t c) {
  return one_of(
      c,
      U",.;:!?)]}%"
      U"、。，．：；！？）」』】〕〉》”’・ーぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々〜");
}

/// Marks a line may not end with.
bool opens(char32_t c) {
  return one_of(c, U"([{（「『【〔〈《“‘");
}

bool break_between(char32_t before, char32_t after) {
  if (after == U' ') {
    return false;
  }
  if (before == U' ') {
    return true;
  }
  if (closes(after) || opens(before)) {
    return false;
  }
  return breaks_anywhere(before) || breaks_anywhere(after);
}

}  // namespace

std::vector<std::string_view> wrap_to_width(std::string_view text, float max_width,
                                            const std::function<float(std::string_view)>& measure) {
  std::vector<std::string_view> lines;
  const auto skip_spaces = [&](std::size_t i) {
    while (i < text.size() && text[i] == ' ') {
      ++i;
    }
    return i;
  };
  std::size_t start = skip_spaces(0);
  while (start < text.size()) {
    std::size_t end = text.size();   // where this line's text ends
    std::size_t next = text.size();  // where the next line's text starts
    std::size_t last_break = 0;      // 0: no break found yet on this line
    float width = 0.0f;
    char32_t before = 0;
    for (std::size_t i = start; i < text.size();) {
      const std::size_t n = seq_len(text, i);
      const char32_t c = code_point_at(text, i, n);
      if (c == U'\n') {
        end = i;
        next = i + 1;
        break;
      }
      if (i > start && break_between(before, c)) {
        last_break = i;
      }
      width += measure(text.substr(i, n));
      if (width > max_width && c != U' ') {
        // Spaces past the edge are dropped at the break, so only a visible
        // character ends the line; the first one always stays on it.
        end = last_break != 0 ? last_break : std::max(i, start + seq_len(text, start));
        next = skip_spaces(end);
        break;
      }
      before = c;
      i += n;
    }
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && line.back() == ' ') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    start = next;
  }
  return lines;
}

}  // namespace vorlane::ui::toolkit
