/*
 * Runs the shell's start-up against every combination of language file state, command-line switch
 * and tour marker, and checks the resulting language, font request, onboarding modal and tour.
 * Each case builds its settings files or environment first, then calls make_app once. The later
 * tests cover three things: how plan_startup reads switches, how the project adopts the default
 * output device and the saved output choice, and how start-up sweeps leftover cache and settings
 * files. They also pin the start-up status texts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "model/asset.hpp"
#include "support/test_env.hpp"

#include "shell_fixture.hpp"
#include "ui/shell/frame/startup.hpp"

namespace vorlane::ui::shell::testing {
namespace {

using toolkit::Language;

// Valid writes " JA\n" (padded and upper case, yet still expected to yield Japanese), Bad writes
// "japanese", and Missing writes no file.
enum class LangFile { Valid, Missing, Bad };
// Present writes tour_seen_v1.txt. Missing writes nothing. NoFolder unsets APPDATA, USERPROFILE,
// XDG_CONFIG_HOME and HOME, so neither settings file can exist.
enum class TourSeen { Present, Missing, NoFolder };

// One row of expected outcomes. fonts is the single value font_calls must hold after start-up, and
// in every row where onboarding is true it is 255.
struct StartupCase {
  LangFile lang_file;
  const char* switch_arg;  // nullptr: none
  TourSeen tour_seen;
  Language language;
  std::uint8_t fonts;
  bool onboarding;
  std::uint8_t dismiss_result;  // onboarding's Escape result and tour follow-up
  bool tour;
};

// The environment names Korean; language.txt (when valid) names Japanese.
constexpr Language J = Language::Ja;
constexpr Language K = Language::Ko;
// The rows are grouped by language file state. A switch is only exact text: "--tour" is the one
// switch that suppresses the onboarding when the file is missing or bad.
const StartupCase kStartupCases[] = {
    // valid language file: only a switch opens the onboarding; --tour wins
    {LangFile::Valid, nullptr, TourSeen::Present, J, 2, false, 0, false},
    {LangFile::Valid, nullptr, TourSeen::Missing, J, 2, false, 0, true},
    {LangFile::Valid, "--tour", TourSeen::Present, J, 2, false, 0, true},
    {LangFile::Valid, "--tour", TourSeen::Missing, J, 2, false, 0, true},
    {LangFile::Valid, "--onboarding", TourSeen::Present, J, 255, true, 0, false},
    {LangFile::Valid, "--onboarding", TourSeen::Missing, J, 255, true, 0, false},
    {LangFile::Valid, "--choose-language", TourSeen::Present, J, 255, true, 0, false},
    {LangFile::Valid, "--choose-language", TourSeen::Missing, J, 255, true, 0, false},
    // missing or bad language file: the onboarding opens unless --tour
    {LangFile::Missing, nullptr, TourSeen::Present, K, 255, true, 1, false},
    {LangFile::Missing, nullptr, TourSeen::Missing, K, 255, true, 1, false},
    {LangFile::Missing, "--tour", TourSeen::Missing, K, 4, false, 0, true},
    {LangFile::Missing, "--onboarding", TourSeen::Missing, K, 255, true, 1, false},
    {LangFile::Missing, "--choose-language", TourSeen::Present, K, 255, true, 1, false},
    {LangFile::Bad, nullptr, TourSeen::Present, K, 255, true, 1, false},
    {LangFile::Bad, nullptr, TourSeen::Missing, K, 255, true, 1, false},
    {LangFile::Bad, "--tour", TourSeen::Present, K, 4, false, 0, true},
    {LangFile::Bad, "--onboarding", TourSeen::Present, K, 255, true, 1, false},
    {LangFile::Bad, "--choose-language", TourSeen::Missing, K, 255, true, 1, false},
    // no settings folder at all: no language file either
    {LangFile::Missing, nullptr, TourSeen::NoFolder, K, 255, true, 1, false},
    {LangFile::Missing, "--tour", TourSeen::NoFolder, K, 4, false, 0, true},
    {LangFile::Missing, "--onboarding", TourSeen::NoFolder, K, 255, true, 1, false},
    {LangFile::Missing, "--choose-language", TourSeen::NoFolder, K, 255, true, 1, false},
};

// The gtest fixture ShellTest, parameterised by one StartupCase per instance.
class StartupTable : public ShellTest, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(StartupTable, LanguageFontsOnboardingAndTour) {
  const StartupCase& c = GetParam();
  // Both locale variables are pinned for every case, so the host's own locale cannot change which
  // language the fallback rows expect.
  vorlane::test::ScopedEnv lc_all("LC_ALL", "C");
  vorlane::test::ScopedEnv lang("LANG", "ko_KR.UTF-8");
  // These are held in optionals so that the folder variables are overridden only in the NoFolder
  // rows, and only for this test's scope.
  std::optional<vorlane::test::ScopedEnv> appdata, profile, xdg, home;
  if (c.tour_seen == TourSeen::NoFolder) {
    appdata.emplace("APPDATA", std::nullopt);
    profile.emplace("USERPROFILE", std::nullopt);
    xdg.emplace("XDG_CONFIG_HOME", std::nullopt);
    home.emplace("HOME", std::nullopt);
  } else {
    // Settings files are written only when a settings folder is meant to exist. In NoFolder rows
    // the lang_file field is always Missing.
    if (c.lang_file == LangFile::Valid) {
      write_setting_file("language.txt", " JA\n");
    } else if (c.lang_file == LangFile::Bad) {
      write_setting_file("language.txt", "japanese");
    }
    if (c.tour_seen == TourSeen::Present) {
      write_setting_file("tour_seen_v1.txt", "1");
    }
  }
  // Every case has one default output device, so device start-up does not vary between rows.
  add_default_output("Speakers");
  std::vector<std::string> args{"vorlane"};
  if (c.switch_arg != nullptr) {
    args.emplace_back(c.switch_arg);
  }
  auto app = make_app(args);

  EXPECT_EQ(app->settings.language, c.language);
  // Exactly one font request is expected at start-up, with the case's value.
  EXPECT_EQ(font_calls, std::vector<std::uint8_t>{c.fonts});
  const auto* onboarding = std::get_if<LanguageOnboardingModal>(&app->overlay.modal);
  // ASSERT rather than EXPECT, so the modal's fields below are read only when the variant really
  // holds the onboarding.
  ASSERT_EQ(onboarding != nullptr, c.onboarding);
  if (onboarding != nullptr) {
    EXPECT_EQ(onboarding->state.dismiss_result, c.dismiss_result);
    // follow_with_tour is checked against the same value as dismiss_result: 1 in every onboarding
    // row of a missing or bad file, 0 when a valid file exists.
    EXPECT_EQ(onboarding->state.follow_with_tour, c.dismiss_result);
    // The picker opens on the language that was resolved, and language_at_open records that same
    // starting choice.
    EXPECT_EQ(onboarding->state.language, static_cast<std::uint8_t>(c.language));
    EXPECT_EQ(onboarding->state.language_at_open, static_cast<std::uint8_t>(c.language));
    EXPECT_EQ(onboarding->state.system_language, 4);
    EXPECT_EQ(onboarding->state.step, 0);
  }
  // The tour state and the demo call count move together: a running tour means exactly one demo
  // call.
  EXPECT_EQ(app->overlay.tour_state, c.tour ? kTourRunning : kTourOff);
  EXPECT_EQ(demo_calls, c.tour ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Startup, StartupTable, ::testing::ValuesIn(kStartupCases));

// Default StartupSettings stand for no language file, no folder and no tour marker. The plan falls
// back to Vietnamese and opens the onboarding.
TEST(PlanStartup, NoLanguageAnywhereIsVietnamese) {
  StartupSettings s;
  const StartupPlan plan = plan_startup(s, {"vorlane"});
  EXPECT_EQ(plan.language, Language::Vi);
  EXPECT_TRUE(plan.onboarding_at_start);
  EXPECT_EQ(plan.font_language, 255);
  // A switch must equal the argument exactly.
  s.language_file = Language::En;
  s.settings_folder = true;
  s.tour_seen = true;
  const StartupPlan exact = plan_startup(s, {"vorlane", "--tour=1", "-tour", "--Onboarding"});
  EXPECT_FALSE(exact.tour_switch);
  EXPECT_FALSE(exact.onboarding_switch);
  EXPECT_FALSE(exact.start_tour);
}

// The device's 44100 Hz replaces the empty project's rate. Revision ends one above a fresh
// Timeline's, and the project counts as modified.
TEST_F(ShellTest, DeviceAt44100MakesTheEmptyProjectAModified44100Project) {
  skip_first_run();
  add_default_output("Speakers", 44100);
  auto app = make_app();
  const model::Timeline fresh;
  EXPECT_EQ(app->doc.project.sample_rate, 44100u);
  EXPECT_EQ(app->doc.project.revision, fresh.revision + 1);
  EXPECT_TRUE(app->doc.project.modified);
  EXPECT_EQ(app->jobs.status_text, "WASAPI · Speakers · 44.1 kHz");
  EXPECT_EQ(app->jobs.status_kind, kStatusInfo);
  EXPECT_TRUE(app->audio.engine.follow_default_output);
  ASSERT_EQ(app->audio.output_devices.size(), 1u);
  EXPECT_TRUE(app->audio.output_devices[0].is_default);
  // The first snapshot is of the adopted project.
  EXPECT_EQ(app->audio.engine.output->published_revision, app->doc.project.revision);
}

// Without any output device the stream stays closed, and the project keeps 48000 Hz unmodified.
// The status text reports why.
TEST_F(ShellTest, NoOutputDeviceKeeps48000AndSaysWhy) {
  write_setting_file("language.txt", "en");
  auto app = make_app();
  EXPECT_FALSE(output_stream_open(app->audio.engine));
  EXPECT_EQ(app->doc.project.sample_rate, 48000u);
  EXPECT_FALSE(app->doc.project.modified);
  EXPECT_EQ(app->jobs.status_text, "WASAPI: No CoreAudio output device available");
  EXPECT_EQ(app->jobs.status_kind, kStatusInfo);
  EXPECT_FALSE(app->audio.engine.output_device_name);
  EXPECT_FALSE(app->audio.engine.input_device_name);
  EXPECT_TRUE(app->audio.engine.follow_default_output);
}

// "@default", blank, empty or unknown names fall back to the default "Speakers" and keep following
// the default. An existing name, even with surrounding whitespace, is opened and stops following
// it.
TEST_F(ShellTest, SavedOutputChoiceNamesADeviceOnlyWhenItExists) {
  struct Case {
    const char* file;
    const char* opened;
    bool follows_default;
  };
  const Case cases[] = {
      {"@default", "Speakers", true}, {"  \t\n", "Speakers", true},
      {"", "Speakers", true},         {"Gone Device", "Speakers", true},
      {"USB DAC", "USB DAC", false},  {" USB DAC\n", "USB DAC", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The fixture's SetUp is run again for every case, before that case's file and devices are
    // added.
    SetUp();
    skip_first_run();
    write_setting_file("audio_output.txt", c.file);
    add_default_output("Speakers");
    // A second output at 96000 Hz gives the saved choice a device other than the default to name.
    devices->add_output("USB DAC", 96000);
    devices->add_input("Mic");
    devices->default_input = 0;
    auto app = make_app();
    EXPECT_EQ(app->audio.engine.output_device_name, c.opened);
    EXPECT_EQ(app->audio.engine.follow_default_output, c.follows_default);
    EXPECT_EQ(app->audio.engine.input_device_name, "Mic");
  }
}

// " Dark " is padded and still selects the dark theme. "logic" is expected to give keymap preset
// 2.
TEST_F(ShellTest, StartValuesOfTheApp) {
  write_setting_file("language.txt", "vi");
  write_setting_file("tour_seen_v1.txt", "1");
  write_setting_file("theme.txt", " Dark ");
  write_setting_file("keymap.txt", "logic");
  auto app = make_app();
  EXPECT_TRUE(app->settings.dark_theme);
  EXPECT_TRUE(app->settings.palette.dark);
  EXPECT_EQ(app->settings.keymap_preset, 2);
  EXPECT_EQ(app->ui.view.px_per_s, 120.0);
  EXPECT_EQ(app->ui.view.lane_width, 900.0f);
  EXPECT_TRUE(app->ui.fx_panel_open);
  EXPECT_FALSE(app->ui.fx_panel_master_tab);
  EXPECT_EQ(app->ui.fx_panel_sections, fx::kFxPanelSectionsAtStart);
  const timeline::SpectrogramSettings& spec = app->ui.spectrogram_settings;
  EXPECT_EQ(spec.fft_size, 1024u);
  EXPECT_EQ(spec.floor_db, -90.0f);
  EXPECT_EQ(spec.ceiling_db, -5.0f);
  EXPECT_EQ(spec.color_map, timeline::ColorMap::Magma);
  EXPECT_TRUE(spec.log_frequency);
  EXPECT_EQ(app->ui.spectrogram_cache.ready_count(), 0u);
  EXPECT_EQ(app->ui.spectrogram_cache.pending_count(), 0u);
  EXPECT_FALSE(app->ui.menu_cache);
  EXPECT_EQ(app->overlay.tour_state, kTourOff);
  EXPECT_EQ(app->doc.project.name, "Untitled Project");
  // All three chore timers start at the fake clock's current time.
  EXPECT_EQ(app->chores.memory_timer, clock.now);
  EXPECT_EQ(app->chores.device_watch_timer, clock.now);
  EXPECT_EQ(app->chores.chore_timer, clock.now);
  EXPECT_GT(app->chores.memory_mb, 0.0);
  EXPECT_EQ(app->chores.startup_ms, 0.0);  // the fake clock did not move
  EXPECT_FALSE(app->update.update_check_started);
}

TEST_F(ShellTest, StartUpRemovesTheCacheFilesOfRunsThatAreGone) {
  // A killed run's 5 GB cache stayed in the temporary folder for good. Those
  // of a live process (here, an asset of this one) stay, and so do other
  // programs' files that look much like ours: start-up once deleted them.
  skip_first_run();
  const std::filesystem::path dir = test::temp_dir();
  // These names carry ".vorlane" and belong to no live process, so start-up is expected to delete
  // them.
  std::ofstream(dir / ".tmpK1lled.vorlane.sf32") << "samples of a killed run";
  std::ofstream(dir / ".tmpK1lled.vorlane.wav") << "render of a killed export";
  // These lack the ".vorlane" part, so they must survive even though they share the ".tmp" prefix
  // and the extensions.
  const char* foreign[] = {".tmpAbc123.wav", ".tmpXyZ789.sf32"};
  for (const char* name : foreign) {
    std::ofstream(dir / name) << "another program's";
  }
  const std::vector<float> zeros(64, 0.0f);
  // A cache written by this process before make_app stands for a live run's file, and it must not
  // be swept.
  auto live = model::write_sample_cache("live", 48000, zeros, zeros);
  ASSERT_TRUE(live);
  auto app = make_app();
  EXPECT_FALSE(std::filesystem::exists(dir / ".tmpK1lled.vorlane.sf32"));
  EXPECT_FALSE(std::filesystem::exists(dir / ".tmpK1lled.vorlane.wav"));
  EXPECT_TRUE(std::filesystem::exists((*live)->cache_file().path()));
  for (const char* name : foreign) {
    EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    // Start-up leaves the foreign files in place, so the test removes them itself.
    std::filesystem::remove(dir / name);
  }
}

TEST_F(ShellTest, StartUpSweepsTheSettingsFilesLeftHalfWritten) {
  // Each crash between writing a setting and renaming it left a temporary
  // file in the settings folder for good (5 crashes: 5 files). Other files
  // there stay.
  skip_first_run();
  const auto dir = core::app_data_dir();
  ASSERT_TRUE(dir);
  const char* stale[] = {"language.txt.a1B2c3.tmp", "theme.txt.Qq0000.tmp", "keymap.txt.zZ9yY8.tmp",
                         "tour_seen_v1.txt.abcdef.tmp", "audio_output.txt.ABCDEF.tmp"};
  for (const char* name : stale) {
    write_setting_file(name, "half");
    // Each leftover is made two minutes old before start-up runs.
    ASSERT_TRUE(test::backdate_file(*dir / name, std::chrono::minutes(2)));
  }
  // It has the same temporary suffix, but its prefix is not a settings file name, so it must stay.
  write_setting_file("notes.txt.a1B2c3.tmp", "someone else's");
  auto app = make_app();
  for (const char* name : stale) {
    EXPECT_FALSE(std::filesystem::exists(*dir / name)) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(*dir / "notes.txt.a1B2c3.tmp"));
  // The real language setting must survive the sweep of its half-written siblings.
  EXPECT_TRUE(std::filesystem::exists(*dir / "language.txt"));
}

// With no device name or rate, the text shows "Default" at 48.0 kHz. An error replaces the device
// and rate entirely.
TEST(StartupStatus, Texts) {
  EXPECT_EQ(startup_status_text(std::nullopt, std::nullopt, std::nullopt),
            "WASAPI · Default · 48.0 kHz");
  EXPECT_EQ(startup_status_text(std::nullopt, "Out", 96000u), "WASAPI · Out · 96.0 kHz");
  EXPECT_EQ(startup_status_text("Audio stream error: busy", "Out", 96000u),
            "WASAPI: Audio stream error: busy");
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
