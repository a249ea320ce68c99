// The effects panel inside the running shell: a click in the panel reaches
// the sound through the next frame's snapshot and the mixer's next block, a
// Render request replaces the selected audio, and the App's spectrogram
// view settings outlive the project.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <optional>

#include "engine/mixer_thread.hpp"
#include "model/asset.hpp"
#include "shell_fixture.hpp"
#include "ui/bars/bottom_toolbar.hpp"
#include "ui/fx/eq_response_graph.hpp"
#include "ui/fx/master_meters.hpp"
#include "ui/shell/frame/app_update.hpp"
#include "ui/shell/frame/fx_panel_hook.hpp"
#include "ui/shell/frame/panel_layout.hpp"
#include "ui/shell/frame/ui_texts.hpp"
#include "ui/shell/jobs/job_messages.hpp"
#include "ui/shell/operations/app_keyboard.hpp"
#include "ui/shell/operations/menu_commands.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::shell::testing {
namespace {

constexpr std::uint32_t kRate = 48000;

/// The stream's mixer arguments, handed over by a mixer body that returns at
/// once, so the test can run the passes itself.
struct CapturedMixer {
  std::mutex m;
  std::condition_variable cv;
  std::optional<engine::MixerThreadArgs> args;

  engine::MixerThreadArgs wait() {
    std::unique_lock lock(m);
    cv.wait(lock, [this] { return args.has_value(); });
    return std::move(*args);
  }
};

/// A sine of five whole periods per 512-frame block: every block reaches its
/// peak.
model::AssetHandle sine_asset(float amplitude, std::size_t frames) {
  constexpr double kHz = 5.0 * kRate / 512.0;
  std::vector<float> s(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    s[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * kHz * t));
  }
  auto a = model::write_sample_cache("tone", kRate, s, s);
  EXPECT_TRUE(a.has_value());
  return *a;
}

model::Track& add_clip_track(model::Timeline& p, const std::string& name,
                             const model::AssetHandle& asset) {
  model::Track t;
  t.id = model::next_id();
  t.name = name;
  model::Clip c;
  c.name = name;
  c.asset = asset;
  c.id = model::next_id();
  c.length = asset->total_frames();
  t.clips.push_back(std::move(c));
  p.tracks.push_back(std::move(t));
  return p.tracks.back();
}

class FxPanelFlow : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    skip_first_run();
    ui.emplace(ImVec2(1400.0f, 860.0f), toolkit::Language::En, all_ui_texts());
  }
  void TearDown() override {
    app.reset();
    ui.reset();
  }

  /// The App with the effects panel and the offline effects installed, and
  /// a stream whose mixer the test steps by hand.
  void start(bool with_stream) {
    StartupEnv env;
    env.args = {"vorlane"};
    env.start_instant = clock.now;
    env.devices = devices;
    env.clock = clock.clock();
    env.mixer = [cap = mixer](engine::MixerThreadArgs a) {
      std::lock_guard lock(cap->m);
      cap->args = std::move(a);
      cap->cv.notify_all();
    };
    install_fx_panel(env.hooks);
    install_keyboard_and_effects(env.hooks);
    env.hooks.setup_fonts = [](std::uint8_t) {};
    env.hooks.spawn_update_check = [](App&, bool) {};
    app = create_app(std::move(env));
    if (with_stream) {
      args.emplace(mixer->wait());
      state.emplace(args->device_rate, args->target, 0);
      links.emplace(engine::MixerLinks{*args->shared, *args->snapshot_lock, args->registry.get(),
                                       args->producer});
    }
  }

  void body() {
    FrameContext fc;
    app_update(*app, fc);
  }
  void frame() {
    ui->bare_frame([this](toolkit::FrameInput&) { body(); });
  }
  void click(const std::string& name) {
    frame();
    const ImRect* r = ui->rect_of(name);
    ASSERT_NE(r, nullptr) << name;
    ui->click(r->GetCenter(), [this](toolkit::FrameInput&) { body(); });
  }

  /// One fill cycle; every frame the output callback then takes, interleaved.
  std::vector<float> render_block() {
    engine::mixer_pass(*state, *links);
    const std::size_t queued = static_cast<std::size_t>(ring_queued(args->producer));
    std::vector<float> out(queued * 2);
    devices->last_stream(engine::DeviceDirection::Output)->pump_output(out);
    return out;
  }

  /// One fill cycle, then the output callback takes every queued frame; the
  /// peak of the left channel over the first `first` frames it played (all
  /// when 0).
  double render_peak(std::size_t first) {
    engine::mixer_pass(*state, *links);
    const std::size_t queued = static_cast<std::size_t>(ring_queued(args->producer));
    EXPECT_GE(queued, first);
    std::vector<float> out(queued * 2);
    engine::FakeStream* s = devices->last_stream(engine::DeviceDirection::Output);
    s->pump_output(out);
    const std::size_t n = first == 0 ? queued : first;
    double peak = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      peak = std::max(peak, std::fabs(static_cast<double>(out[2 * i])));
    }
    return peak;
  }

  std::optional<toolkit::HeadlessUi> ui;
  std::unique_ptr<App> app;
  std::shared_ptr<CapturedMixer> mixer = std::make_shared<CapturedMixer>();
  std::optional<engine::MixerThreadArgs> args;
  std::optional<engine::MixerState> state;
  std::optional<engine::MixerLinks> links;
};

TEST_F(FxPanelFlow, SwitchingTheCompressorOnIsHeardInTheNextBlock) {
  add_default_output("Speakers");
  start(true);
  model::Timeline& p = app->doc.project;
  model::Track& t =
      add_clip_track(p, "Tone", sine_asset(std::pow(10.0f, -12.0f / 20.0f), kRate * 4));
  t.fx.compressor.enabled = false;
  t.fx.compressor.threshold_db = 0.0f;  // a -12 dBFS sine never reaches it
  t.fx.compressor.makeup_gain_db = 6.0f;
  p.mark_edited();
  sync_engine_snapshot(*app);
  app->audio.engine.play();

  render_peak(0);  // past the fade-in of the start
  const double before = render_peak(0);
  ASSERT_GT(before, 0.1);

  click("Compressor/switch");
  const model::Track& shown = app->doc.project.tracks[0];
  EXPECT_TRUE(shown.fx.compressor.enabled);
  EXPECT_TRUE(app->ui.fx_panel_sections[static_cast<std::size_t>(fx::FxSection::Compressor)]);
  // The edit raised the revision in that frame; the next frame publishes it.
  EXPECT_NE(app->audio.engine.output->published_revision, app->doc.project.revision);
  frame();
  EXPECT_EQ(app->audio.engine.output->published_revision, app->doc.project.revision);

  const double after = render_peak(engine::kMixerBlockFrames);
  EXPECT_NEAR(20.0 * std::log10(after / before), 6.0, 0.05);  // the make-up gain
}

TEST_F(FxPanelFlow, AKnobTurnIsHeardInTheNextBlockAndTheMeterReadsTheShownTrack) {
  add_default_output("Speakers");
  start(true);
  model::Timeline& p = app->doc.project;
  const float amplitude = std::pow(10.0f, -12.0f / 20.0f);
  model::Track& t = add_clip_track(p, "Tone", sine_asset(amplitude, kRate * 8));
  t.fx.compressor.enabled = true;
  t.fx.compressor.threshold_db = 0.0f;  // a -12 dBFS sine never reaches it
  p.mark_edited();
  sync_engine_snapshot(*app);
  app->audio.engine.play();
  app->ui.view.selected_track.reset();
  fx::section_flag(app->ui.fx_panel_sections, fx::FxSection::Compressor) = true;

  render_peak(0);  // past the fade-in of the start
  const double before = render_peak(0);
  ASSERT_NEAR(before, amplitude, 0.01);

  frame();
  const ImRect* makeup = ui->rect_of("knob:MAKEUP");
  ASSERT_NE(makeup, nullptr);
  const ImVec2 c = makeup->GetCenter();
  ui->drag(c, ImVec2(c.x, c.y - 20.0f), 1, [this](toolkit::FrameInput&) { body(); });
  const float makeup_db = app->doc.project.tracks[0].fx.compressor.makeup_gain_db;
  EXPECT_GT(makeup_db, 0.5f);
  frame();
  EXPECT_EQ(app->audio.engine.output->published_revision, app->doc.project.revision);
  const double after = render_peak(engine::kMixerBlockFrames);
  EXPECT_NEAR(20.0 * std::log10(after / before), makeup_db, 0.01);

  // The meter under the card follows the track the rack shows.
  app->doc.project.tracks[0].fx.compressor.threshold_db = -30.0f;
  app->doc.project.mark_edited();
  for (int i = 0; i < 4; ++i) {
    frame();
    render_peak(0);
  }
  frame();
  const float gr = analyser_snapshot(app->audio.engine).track_comp_gr_db();
  EXPECT_LT(gr, -1.0f);
  EXPECT_NE(ui->text_drawn(fx::gain_reduction_text(gr)), nullptr) << gr;
}

TEST_F(FxPanelFlow, RenderInTheEqHeaderAppliesTheShownTracksEq) {
  start(false);
  model::Timeline& p = app->doc.project;
  model::Track& t = add_clip_track(p, "Voice", sine_asset(0.25f, kRate));
  t.fx.eq.enabled = true;
  t.fx.eq.mid_gain_db = 6.0f;
  p.selection = {model::SelectionKind::OneTrack, t.id, 0, kRate / 2};
  p.mark_edited();

  click("Parametric EQ/Render");
  EXPECT_EQ(app->jobs.status_text, "Applied 'Parametric EQ'.");
  const model::Track& after = app->doc.project.tracks[0];
  ASSERT_FALSE(after.clips.empty());
  EXPECT_EQ(after.clips[0].asset->name(), "Voice (FX)");
}

TEST_F(FxPanelFlow, SpectrogramSettingsOutliveTheProject) {
  start(false);
  dsp::SpectrogramSettings& s = app->ui.spectrogram_settings;
  s.fft_size = 4096;
  s.floor_db = -100.0f;
  s.ceiling_db = -20.0f;
  s.color_map = dsp::ColorMap::Mono;
  s.log_frequency = false;
  const dsp::SpectrogramSettings chosen = s;
  auto same = [&] {
    const dsp::SpectrogramSettings& n = app->ui.spectrogram_settings;
    return n.fft_size == chosen.fft_size && n.floor_db == chosen.floor_db &&
           n.ceiling_db == chosen.ceiling_db && n.color_map == chosen.color_map &&
           n.log_frequency == chosen.log_frequency;
  };
  new_project(*app);
  EXPECT_TRUE(same());
  apply_app_message(*app,
                    ProjectLoaded{std::make_unique<model::Timeline>(model::new_project()), 1.0});
  EXPECT_TRUE(same());
}

TEST_F(FxPanelFlow, ANewOrOpenedProjectDropsTheOldDelayCompensationFigure) {
  // The mixer publishes the figure only while it renders, so a stopped
  // engine kept showing the old project's "PDC" after New Project or Open.
  add_default_output("Speakers");
  start(true);
  for (const bool opened : {false, true}) {
    SCOPED_TRACE(opened ? "opened" : "new");
    model::Timeline& p = app->doc.project;
    add_clip_track(p, "Tone", sine_asset(0.5f, kRate));
    p.master_fx.limiter.enabled = true;  // its look-ahead is compensated
    p.mark_edited();
    sync_engine_snapshot(*app);
    app->audio.engine.play();
    render_block();
    app->audio.engine.pause();
    const auto readout = [&] {
      return std::string(
          bars::readout_text(bars::readout_values(1.0, 1.0, engine_view_of(app->audio.engine))));
    };
    ASSERT_THAT(readout(), ::testing::HasSubstr("PDC"));
    if (opened) {
      apply_app_message(
          *app, ProjectLoaded{std::make_unique<model::Timeline>(model::new_project()), 1.0});
    } else {
      new_project(*app);
    }
    EXPECT_EQ(engine_view_of(app->audio.engine).meters.latency_ms, 0.0f);
    EXPECT_EQ(analyser_snapshot(app->audio.engine).latency_ms(), 0.0f);
    EXPECT_THAT(readout(), ::testing::Not(::testing::HasSubstr("PDC")));
  }
}

/// A tone on the left channel only.
model::AssetHandle left_only_asset(std::size_t frames) {
  std::vector<float> left(frames);
  std::vector<float> right(frames, 0.0f);
  for (std::size_t i = 0; i < frames; ++i) {
    left[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * i / kRate));
  }
  auto a = model::write_sample_cache("left", kRate, left, right);
  EXPECT_TRUE(a.has_value());
  return *a;
}

TEST_F(FxPanelFlow, MasterTabEndsTheMonoCheckAndShowsTheMixsMeters) {
  add_default_output("Speakers");
  start(true);
  app->ui.fx_panel_open = true;
  app->ui.fx_panel_master_tab = true;
  model::Timeline& p = app->doc.project;
  add_clip_track(p, "Left", left_only_asset(kRate * 4));
  p.master_fx.mono_monitor = true;
  p.mark_edited();
  sync_engine_snapshot(*app);
  app->audio.engine.play();
  frame();

  // Mono check: both channels carry the fold of the left.
  render_block();  // past the fade-in of the start
  std::vector<float> out = render_block();
  ASSERT_FALSE(out.empty());
  double left_peak = 0.0;
  for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
    ASSERT_EQ(out[i], out[i + 1]) << i;
    left_peak = std::max(left_peak, std::fabs(static_cast<double>(out[i])));
  }
  ASSERT_GT(left_peak, 0.05);

  click("Stereo Field & Loudness/mono");
  EXPECT_FALSE(app->doc.project.master_fx.mono_monitor);
  frame();  // publishes the edit
  out = render_block();
  ASSERT_FALSE(out.empty());
  for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
    ASSERT_EQ(out[i + 1], 0.0f) << i;
  }

  // About a second of blocks: loudness reads a number and the scope draws
  // the left-only trace on the upper-left diagonal.
  for (std::size_t n = 0; n * engine::kMixerBlockFrames < kRate; ++n) {
    render_block();
  }
  frame();
  const fx::AnalyserSnapshot snap = analyser_snapshot(app->audio.engine);
  const fx::MasterMeterLook look = fx::master_meter_look(app->settings.palette, snap);
  EXPECT_NE(look.integrated, "--.-");
  EXPECT_NE(look.short_term, "ST --.-");
  ASSERT_TRUE(fx::scope_has_trace(snap.scope_points));
  for (const auto& pair : snap.scope_points) {
    const ImVec2 at = fx::scope_point(pair[0], pair[1], ImVec2(0, 0), 40.0f);
    EXPECT_NEAR(at.x, at.y, 1e-3f);  // side = -mid: the left diagonal
  }

  click("chip:Reset Meters");
  EXPECT_EQ(app->jobs.status_text, "Reset LUFS & True Peak Hold meters.");
  const fx::AnalyserSnapshot reset = analyser_snapshot(app->audio.engine);
  EXPECT_EQ(fx::master_meter_look(app->settings.palette, reset).integrated, "--.-");
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
