#include "ui/shell/frame/smoke_script.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vorlane::ui::shell {
namespace {

EnvLookup env_of(const std::map<std::string, std::string>& vars) {
  return [&vars](const char* name) -> const char* {
    const auto it = vars.find(name);
    return it != vars.end() ? it->second.c_str() : nullptr;
  };
}

TEST(SmokeScript, AUsersStartAsksForNothing) {
  const std::map<std::string, std::string> none;
  const SmokeScript s = read_smoke_script(env_of(none));
  platform::WindowOptions options;
  apply_smoke_window_options(s, options);
  EXPECT_FALSE(options.screenshot || options.resize_after_first_frame || options.scripted_click);
  EXPECT_TRUE(s.marker_seconds.empty() && s.languages.empty() && s.menu_ids.empty());
  EXPECT_FALSE(s.demo || s.scale || s.plugins || s.master || s.selection_seconds || s.open_menu ||
               s.jobs);
  EXPECT_EQ(s.fx, SmokeFx::None);
}

TEST(SmokeScript, ReadsEveryStepTheSmokeTestWrites) {
  const std::map<std::string, std::string> vars{
      {"VORLANE_SCREENSHOT", "/tmp/shot.png"},
      {"VORLANE_SCREENSHOT_FRAMES", "0"},
      {"VORLANE_SMOKE_RESIZE", "900x600"},
      {"VORLANE_SMOKE_CLICK", "12.5,40@6 r"},
      {"VORLANE_SMOKE_MARKERS", "1,3.5"},
      {"VORLANE_SMOKE_DEMO", "1"},
      {"VORLANE_SMOKE_SCALE", "16384,4,0"},
      {"VORLANE_SMOKE_FX", "play"},
      {"VORLANE_SMOKE_PLUGINS", "1"},
      {"VORLANE_SMOKE_MASTER", "1"},
      {"VORLANE_SMOKE_LANGUAGES", "ja,xx,vi"},
      {"VORLANE_SMOKE_SELECTION", "2,6"},
      {"VORLANE_SMOKE_MENU_ID", "302,103@0,303@90"},
      {"VORLANE_SMOKE_OPEN_MENU", "3"},
      {"VORLANE_SMOKE_JOBS", "1"},
  };
  const SmokeScript s = read_smoke_script(env_of(vars));
  platform::WindowOptions options;
  apply_smoke_window_options(s, options);
  ASSERT_TRUE(options.screenshot);
  EXPECT_EQ(options.screenshot->path, "/tmp/shot.png");
  EXPECT_EQ(options.screenshot->after_frames, 1);
  EXPECT_EQ(options.resize_after_first_frame, std::make_pair(900, 600));
  ASSERT_TRUE(options.scripted_click);
  EXPECT_FLOAT_EQ(options.scripted_click->x, 12.5f);
  EXPECT_EQ(options.scripted_click->frame, 6);
  EXPECT_EQ(options.scripted_click->button, 1);
  EXPECT_EQ(s.marker_seconds, (std::vector<double>{1.0, 3.5}));
  EXPECT_TRUE(s.demo && s.plugins && s.master && s.jobs);
  ASSERT_TRUE(s.scale);
  EXPECT_EQ(s.scale->tracks, 16384U);
  EXPECT_EQ(s.scale->clips, 4U);
  EXPECT_EQ(s.fx, SmokeFx::CardsPlaying);
  EXPECT_EQ(s.languages,
            (std::vector<toolkit::Language>{toolkit::Language::Ja, toolkit::Language::Vi}));
  EXPECT_EQ(s.selection_seconds, std::make_pair(2.0, 6.0));
  // A menu id is queued on the second frame at the earliest: the menu is
  // published at the end of the first.
  EXPECT_EQ(s.menu_ids, (std::vector<std::pair<std::int32_t, int>>{{302, 2}, {103, 2}, {303, 90}}));
  EXPECT_EQ(s.open_menu, std::size_t{3});
}

TEST(SmokeScript, MalformedValuesAreIgnored) {
  const std::map<std::string, std::string> vars{
      {"VORLANE_SCREENSHOT", ""},         {"VORLANE_SMOKE_RESIZE", "0x600"},
      {"VORLANE_SMOKE_CLICK", "10,10@1"}, {"VORLANE_SMOKE_MARKERS", "x,1"},
      {"VORLANE_SMOKE_DEMO", "yes"},      {"VORLANE_SMOKE_SCALE", "1,2"},
      {"VORLANE_SMOKE_FX", "2"},          {"VORLANE_SMOKE_SELECTION", "6,2"},
      {"VORLANE_SMOKE_MENU_ID", "abc"},   {"VORLANE_SMOKE_JOBS", ""},
  };
  const SmokeScript s = read_smoke_script(env_of(vars));
  EXPECT_FALSE(s.screenshot || s.resize || s.click || s.scale || s.selection_seconds);
  EXPECT_TRUE(s.marker_seconds.empty() && s.menu_ids.empty());
  EXPECT_FALSE(s.demo || s.jobs);
  EXPECT_EQ(s.fx, SmokeFx::None);
}

}  // namespace
}  // namespace vorlane::ui::shell
