// The plug-in browser's list: counts over the whole catalogue, the filters
// and the order of the rows, and the footer's target line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/tools/plugin_browser_window.hpp"

namespace vorlane::ui::tools {
namespace {

using toolkit::Language;

constexpr std::uint32_t code(const char (&c)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c[3]));
}

/// Two third-party units and two of the platform maker's.
std::vector<plugins::AuComponent> catalogue() {
  return {
      {"Pro-Q Space", "FabFilter", code("aufx"), code("FQ3p"), code("FabF")},
      {"AUMatrixReverb", "Apple", code("aufx"), code("mrev"), code("appl")},
      {"Vintage Comp", "\u0110\u1ee9c Audio", code("aufx"), code("VCmp"), code("DucA")},
      {"AUDynamicsProcessor", "Apple", code("aufx"), code("dcmp"), code("appl")},
  };
}

std::vector<std::string> names(const std::vector<plugins::PluginListEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) {
    out.push_back(e.component->name);
  }
  return out;
}

TEST(PluginCounts, OverTheWholeCatalogue) {
  const auto c = plugin_counts(catalogue());
  EXPECT_EQ(c.total, 4u);
  EXPECT_EQ(c.third_party, 2u);
  EXPECT_EQ(c.platform, 2u);
  const auto none = plugin_counts({});
  EXPECT_EQ(none.total + none.third_party + none.platform, 0u);
}

TEST(PluginListEntries, FilteredThenSortedByTierThenName) {
  using V = std::vector<std::string>;
  const auto cat = catalogue();
  AudioUnitBrowserModal w;
  // Third-party units (tier 0) first by lower-cased name; then the platform
  // maker's units: both tier 1.
  EXPECT_EQ(names(plugin_list_entries(cat, w, Language::En)),
            (V{"Pro-Q Space", "Vintage Comp", "AUDynamicsProcessor", "AUMatrixReverb"}));
  w.source_filter = 2;
  EXPECT_EQ(names(plugin_list_entries(cat, w, Language::En)),
            (V{"AUDynamicsProcessor", "AUMatrixReverb"}));
  w.source_filter = 1;
  w.purpose_filter = 2;  // dynamics
  EXPECT_EQ(names(plugin_list_entries(cat, w, Language::En)), (V{"Vintage Comp"}));
  w.purpose_filter = 0;
  w.source_filter = 0;
  // The search is trimmed (Unicode white space too) and lower-cased by
  // Unicode rules: a capital Vietnamese letter matches.
  w.search = "\u3000 \u0110\u1ee8C ";
  EXPECT_EQ(names(plugin_list_entries(cat, w, Language::En)), (V{"Vintage Comp"}));
  w.search = "REVERB";  // the category of the platform maker's reverb
  EXPECT_EQ(names(plugin_list_entries(cat, w, Language::En)), (V{"AUMatrixReverb"}));
}

TEST(PluginListEntries, PrefixFirstAndBytewise) {
  using V = std::vector<std::string>;
  const std::vector<plugins::AuComponent> cat{
      {"abc", "x", 0, 0, 1}, {"Ab", "x", 0, 0, 1}, {"ábc", "x", 0, 0, 1}, {"ABD", "x", 0, 0, 1}};
  EXPECT_EQ(names(plugin_list_entries(cat, AudioUnitBrowserModal{}, Language::En)),
            (V{"Ab", "abc", "ABD", "ábc"}));
}

TEST(FormatTargetTrack, FiveLanguagesAndTheNameAsAValue) {
  EXPECT_EQ(format_target_track(Language::En, "Vox"), "Target: Track \"Vox\"");
  EXPECT_EQ(format_target_track(Language::Vi, "Vox"), "Đích: Track \"Vox\"");
  EXPECT_EQ(format_target_track(Language::Ja, "Vox"), "追加先: トラック「Vox」");
  EXPECT_EQ(format_target_track(Language::Zh, "Vox"), "目标：轨道「Vox」");
  EXPECT_EQ(format_target_track(Language::Ko, "Vox"), "대상: 트랙 \"Vox\"");
  EXPECT_EQ(format_target_track(Language::En, "##x%s%n {}"), "Target: Track \"##x%s%n {}\"");
}

}  // namespace
}  // namespace vorlane::ui::tools
