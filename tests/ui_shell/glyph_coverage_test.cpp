// Glyph coverage: every text the program can draw has its glyphs in the atlas
// of the language that draws it. The atlas bakes only the glyphs of the
// registered text tables (all_ui_texts) and the panels' symbols, so a table
// left out of the list, or a drawn literal outside every table, shows "?";
// the source scan below finds those by reading the string literals of the
// user-interface sources.

#include <gtest/gtest.h>

#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ui/shell/frame/ui_texts.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::shell {
namespace {

using toolkit::FontFamily;
using toolkit::Language;
using toolkit::LocalText;

constexpr Language kLanguages[] = {Language::Vi, Language::En, Language::Ja,
                                   Language::Zh, Language::Ko, Language::Unset};

std::vector<unsigned int> code_points(std::string_view s) {
  std::vector<unsigned int> out;
  const char* p = s.data();
  const char* end = s.data() + s.size();
  while (p < end) {
    unsigned int c = 0;
    p += ImTextCharFromUtf8(&c, p, end);
    out.push_back(c);
  }
  return out;
}

/// The variants an atlas of `lang` must draw: its own; both Latin ones for a
/// Latin language (a switch between them keeps the fonts); all of them when
/// no language is chosen.
std::vector<std::string_view> drawn_variants(Language lang, const LocalText& t) {
  if (lang == Language::Unset) {
    return {t.begin(), t.end()};
  }
  if (!toolkit::is_cjk(lang)) {
    return {toolkit::tr(Language::Vi, t), toolkit::tr(Language::En, t)};
  }
  return {toolkit::tr(lang, t)};
}

// Every variant of every registered table, in the atlas its language builds
// from the real Debian fonts, in every baked font of both families.
TEST(GlyphCoverage, EveryTextInItsLanguagesAtlas) {
  const std::vector<LocalText> texts = all_ui_texts();
  ASSERT_FALSE(texts.empty());
  for (Language lang : kLanguages) {
    SCOPED_TRACE(static_cast<int>(lang));
    toolkit::HeadlessUi ui(ImVec2(400, 300), lang, texts);
    const toolkit::FontSet& fonts = ui.toolkit().fonts;
    for (FontFamily fam : {FontFamily::Proportional, FontFamily::Monospace}) {
      const auto& row = fonts.fonts[static_cast<std::size_t>(fam)];
      ASSERT_EQ(row.size(), toolkit::baked_sizes(fam).size());
      for (const ImFont* f : row) {
        ASSERT_NE(f, nullptr);
        for (const LocalText& t : texts) {
          for (std::string_view s : drawn_variants(lang, t)) {
            EXPECT_FALSE(s.empty());
            for (unsigned int c : code_points(s)) {
              EXPECT_NE(f->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
                  << "U+" << std::hex << c << " of \"" << s << "\" at " << f->FontSize;
            }
          }
        }
      }
    }
  }
}

// ---- the source scan ---------------------------------------------------------------

struct Literal {
  std::string file;
  int line = 0;
  std::string text;  // adjacent literals joined, simple escapes decoded
};

/// The string literals of a C++ source, comments and character literals
/// skipped; adjacent literals are joined as the compiler joins them.
std::vector<Literal> string_literals(const std::string& file, const std::string& src) {
  std::vector<Literal> out;
  bool joinable = false;  // only blanks and comments since the last literal
  int line = 1;
  std::size_t i = 0;
  const std::size_t n = src.size();
  auto at = [&](std::size_t k) { return k < n ? src[k] : '\0'; };
  while (i < n) {
    const char c = src[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == '/' && at(i + 1) == '/') {
      while (i < n && src[i] != '\n') {
        ++i;
      }
    } else if (c == '/' && at(i + 1) == '*') {
      i += 2;
      while (i < n && !(src[i] == '*' && at(i + 1) == '/')) {
        line += src[i] == '\n' ? 1 : 0;
        ++i;
      }
      i += 2;
    } else if (c == '\'') {
      // A character literal, or a digit separator (1'000): both end here.
      ++i;
      while (i < n && src[i] != '\'' && src[i] != '\n') {
        i += src[i] == '\\' ? 2 : 1;
      }
      if (i < n && src[i] == '\'') {
        ++i;
      }
      joinable = false;
    } else if (c == 'R' && at(i + 1) == '"') {
      const std::size_t open = src.find('(', i + 2);
      const std::string close = ")" + src.substr(i + 2, open - (i + 2)) + "\"";
      const std::size_t end = src.find(close, open);
      std::string body = src.substr(open + 1, end - open - 1);
      if (joinable && !out.empty()) {
        out.back().text += body;
      } else {
        out.push_back({file, line, body});
      }
      for (char b : body) {
        line += b == '\n' ? 1 : 0;
      }
      i = end + close.size();
      joinable = true;
    } else if (c == '"') {
      std::string body;
      ++i;
      while (i < n && src[i] != '"') {
        if (src[i] == '\\' && i + 1 < n) {
          const char e = src[i + 1];
          body += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          i += 2;
        } else {
          body += src[i++];
        }
      }
      ++i;
      if (joinable && !out.empty()) {
        out.back().text += body;
      } else {
        out.push_back({file, line, body});
      }
      joinable = true;
    } else {
      if (c != ' ' && c != '\t' && c != '\r') {
        joinable = false;
      }
      ++i;
    }
  }
  return out;
}

bool is_ascii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) {
      return false;
    }
  }
  return true;
}

// Files whose literals are never drawn: the font file candidates.
const std::set<std::string> kNotDrawn = {"src/ui/toolkit/fonts.cpp"};

// Every literal of the user interface that holds a character beyond ASCII is
// a variant of a registered text or made only of glyphs every atlas bakes
// (Latin and the panels' symbols): a table missing from all_ui_texts fails
// here, with its file and line.
TEST(GlyphCoverage, EveryDrawnLiteralIsARegisteredText) {
  const std::filesystem::path root = VORLANE_SOURCE_DIR;
  std::set<std::string, std::less<>> registered;
  for (const LocalText& t : all_ui_texts()) {
    registered.insert(t.begin(), t.end());
  }
  const std::vector<ImWchar> base = toolkit::build_glyph_ranges(Language::En, {});
  std::size_t scanned = 0;
  for (const char* dir : {"src/ui", "app"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / dir)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) {
        continue;
      }
      const std::string rel = std::filesystem::relative(entry.path(), root).generic_string();
      if (kNotDrawn.contains(rel)) {
        continue;
      }
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream buf;
      buf << in.rdbuf();
      for (const Literal& lit : string_literals(rel, buf.str())) {
        if (is_ascii(lit.text)) {
          continue;
        }
        ++scanned;
        if (registered.contains(lit.text)) {
          continue;
        }
        for (unsigned int c : code_points(lit.text)) {
          if (c >= 0x20 && !toolkit::ranges_contain(base, static_cast<ImWchar>(c))) {
            ADD_FAILURE() << lit.file << ":" << lit.line << ": \"" << lit.text << "\" draws U+"
                          << std::hex << c
                          << ", which no atlas bakes: add its text table to all_ui_texts()";
            break;
          }
        }
      }
    }
  }
  EXPECT_GT(scanned, 100u);  // the scan found the tables
}

TEST(GlyphCoverage, TheScanJoinsAndSkipsAsTheCompilerDoes) {
  const std::string src =
      "// \"not a literal\" 語\n"
      "const char* a = \"音\" /* \"no\" */ \"声\"\n"
      "    \"ファイル\";\n"
      "char q = '\"'; int big = 1'000;\n"
      "auto b = R\"x(生\"の)x\"; auto c = \"\\\"esc\\n\";\n";
  const std::vector<Literal> lits = string_literals("f.cpp", src);
  ASSERT_EQ(lits.size(), 3u);
  EXPECT_EQ(lits[0].text, "音声ファイル");
  EXPECT_EQ(lits[0].line, 2);
  EXPECT_EQ(lits[1].text, "生\"の");
  EXPECT_EQ(lits[1].line, 5);
  EXPECT_EQ(lits[2].text, "\"esc\n");
}

}  // namespace
}  // namespace vorlane::ui::shell
