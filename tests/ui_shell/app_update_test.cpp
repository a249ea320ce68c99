/*
 * The tests cover the shell's per-frame update: the process-wide menu-id queue, the sync from the
 * time selection to its loop range, dropped-file imports, the analyser's target, and the dispatch
 * of effects-panel and timeline actions. They also cover the repaint delay, glyph requests for
 * outside names, and when the menu model is rebuilt. Hooks assigned on the fixture before make_app
 * reach the new App, while other tests replace app->hooks after it is built. Most checks read
 * revision, undo-stack size and status text before and after one call, so each action's side
 * effects are counted exactly.
 */
#include <gtest/gtest.h>

#include "engine/output_stream.hpp"
#include "model/tracks.hpp"
#include "shell_fixture.hpp"
#include "ui/shell/commands/menu_ids.hpp"
#include "ui/shell/frame/app_update.hpp"
#include "ui/shell/frame/panel_requests.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::shell::testing {
namespace {

class UpdateTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    skip_first_run();
    (void)take_menu_ids();  // the queue is process-wide
  }
  // Each test builds its own App, because some must first add an output or set a hook.
  std::unique_ptr<App> app;
};

// ---- menu-id queue -----------------------------------------------------------

TEST(MenuIds, TableBothWays) {
  // A row with no command is an id that has to map to nothing.
  struct Row {
    std::int32_t id;
    std::optional<MenuCommand> command;
  };
  const Row rows[] = {
      {1, MenuCommand{0, 0, 0}},
      {2, MenuCommand{1, 0, 0}},
      {3, MenuCommand{2, 0, 0}},
      {6, MenuCommand{3, 0, 0}},
      {7, MenuCommand{6, 0, 0}},
      {10, MenuCommand{7, 0, 0}},
      {14, MenuCommand{7, 4, 0}},
      {23, MenuCommand{8, 3, 0}},
      {100, MenuCommand{9, 0, 0}},
      {118, MenuCommand{27, 0, 0}},
      {200, MenuCommand{28, 0, 0}},
      {217, MenuCommand{45, 0, 0}},
      {316, MenuCommand{62, 0, 0}},
      {403, MenuCommand{66, 0, 0}},
      {507, MenuCommand{74, 0, 0}},
      {600, MenuCommand{75, 0, 0}},
      {602, MenuCommand{77, 0, 0}},
      {603, MenuCommand{80, 0, 0}},
      {700, MenuCommand{78, 0, 0}},
      {763, MenuCommand{78, 0, 63}},
      {863, MenuCommand{79, 0, 63}},
      {0, std::nullopt},
      {-1, std::nullopt},
      {4, std::nullopt},
      {15, std::nullopt},
      {24, std::nullopt},
      {119, std::nullopt},
      {218, std::nullopt},
      {604, std::nullopt},
      {764, std::nullopt},
      {864, std::nullopt},
  };
  // Every id is looked up forward; only the mapped rows are looked up in reverse, so each mapped
  // id must survive the round trip unchanged.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(menu_command_for_id(r.id), r.command);
    if (r.command) {
      EXPECT_EQ(menu_id_for_command(*r.command), r.id);
    }
  }
}

TEST_F(UpdateTest, QueuedMenuCommandsRunNextFrameInOrder) {
  app = make_app();
  timeline::TimelineViewState& v = app->ui.view;
  app->doc.project = model::new_project();
  v.lane_width = 900.0f;
  const bool follow = v.follow_playhead;
  // Fit (0.85 x 900 / 2 s) then zoom in by the menu's 1.4: the order shows.
  queue_menu_id(503);
  queue_menu_id(4);  // no such id: dropped
  queue_menu_id(500);
  queue_menu_id(505);
  // The ids run in the order they were queued: 0.85 × 900 / 2 = 382.5 px/s after the fit, then ×
  // 1.4 = 535.5 px/s after the zoom.
  run_queued_menu_commands(*app);
  EXPECT_DOUBLE_EQ(v.px_per_s, 0.85 * 900.0 / 2.0 * 1.4);
  // The follow flag is compared only for change, so one toggle is all that is checked.
  EXPECT_NE(v.follow_playhead, follow);
  // The queue is empty afterwards.
  run_queued_menu_commands(*app);
  EXPECT_DOUBLE_EQ(v.px_per_s, 0.85 * 900.0 / 2.0 * 1.4);
  EXPECT_NE(v.follow_playhead, follow);
}

// ---- selection range -------------------------------------------------------------

TEST_F(UpdateTest, SelectionRangeFollowsTheTimeSelection) {
  app = make_app();
  model::Timeline& p = app->doc.project;
  struct Step {
    model::SelectionKind kind;
    std::uint64_t start, end;
    std::optional<model::LoopRange> range;
    std::uint64_t revision_rise;
  };
  // The revision rises only when the resulting range differs from the previous step's: repeating a
  // step adds nothing, and a zero-length selection (300 to 300) or kind None clears the range.
  const Step steps[] = {
      {model::SelectionKind::None, 0, 0, std::nullopt, 0},
      {model::SelectionKind::AllTracks, 100, 200, model::LoopRange{100, 200}, 1},
      {model::SelectionKind::AllTracks, 100, 200, model::LoopRange{100, 200}, 0},
      {model::SelectionKind::OneTrack, 100, 300, model::LoopRange{100, 300}, 1},
      {model::SelectionKind::AllTracks, 300, 300, std::nullopt, 1},  // empty
      {model::SelectionKind::AllTracks, 300, 300, std::nullopt, 0},
      {model::SelectionKind::AllTracks, 50, 60, model::LoopRange{50, 60}, 1},
      {model::SelectionKind::None, 50, 60, std::nullopt, 1},  // kind none
  };
  const bool modified = p.modified;
  for (const Step& s : steps) {
    p.selection = {s.kind, 0, s.start, s.end};
    const std::uint64_t rev = p.revision;
    sync_selection_range(*app);
    EXPECT_EQ(p.selection_loop_range, s.range);
    EXPECT_EQ(p.revision, rev + s.revision_rise);
  }
  // The sync never marks the project modified, never sets the user's loop range and never pushes
  // an undo step.
  EXPECT_EQ(p.modified, modified);
  EXPECT_FALSE(p.loop_range);
  EXPECT_TRUE(p.undo_stack.empty());
}

TEST_F(UpdateTest, SelectionRangeWaitsWhilePlayingWithoutLoop) {
  add_default_output("Speakers");
  app = make_app();
  model::Timeline& p = app->doc.project;
  // While playing with looping off, the selection range is held back; turning looping on lets the
  // same selection through in the next frame.
  app->audio.engine.play();
  p.selection = {model::SelectionKind::AllTracks, 0, 10, 20};
  FrameContext frame;
  frame_steps_before_panels(*app, frame);
  EXPECT_FALSE(p.selection_loop_range);
  p.loop_enabled = true;
  frame_steps_before_panels(*app, frame);
  EXPECT_EQ(p.selection_loop_range, (model::LoopRange{10, 20}));
  // The new revision reached the engine in the same frame.
  EXPECT_EQ(app->audio.engine.output->published_revision, p.revision);
}

TEST_F(UpdateTest, DroppedFilesMakeOneImportInOrder) {
  std::vector<std::vector<std::filesystem::path>> imports;
  // Set on the fixture before make_app, so the App built below uses it.
  hooks.spawn_import = [&](App&, std::vector<std::filesystem::path> paths) {
    imports.push_back(std::move(paths));
  };
  app = make_app();
  FrameContext frame;
  frame_steps_before_panels(*app, frame);
  EXPECT_TRUE(imports.empty());
  // Both dropped paths arrive in one import call, in drop order rather than sorted.
  frame.input.dropped_files = {"b.wav", "a.flac"};
  frame_steps_before_panels(*app, frame);
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0], (std::vector<std::filesystem::path>{"b.wav", "a.flac"}));
  // The same context is passed a third time, yet no second import is started.
  frame_steps_before_panels(*app, frame);
  EXPECT_EQ(imports.size(), 1u);
}

TEST_F(UpdateTest, AnalyserWatchesTheTrackTheEffectsPanelShows) {
  add_default_output("Speakers");
  app = make_app();
  const std::uint64_t first = model::add_default_track(app->doc.project, "Audio 1");
  const std::uint64_t second = model::add_default_track(app->doc.project, "Audio 2");
  struct Case {
    std::optional<std::uint64_t> selected;
    std::uint64_t analysed;
  };
  // The selected track; the first one without a selection or for a stale id.
  for (const Case c : {Case{second, second}, Case{std::nullopt, first}, Case{42, first}}) {
    app->ui.view.selected_track = c.selected;
    FrameContext frame;
    frame_steps_before_panels(*app, frame);
    EXPECT_EQ(app->audio.engine.shared()->analysed_track_id.load(), c.analysed);
  }
  EXPECT_FALSE(app->audio.engine.shared()->analyser_on_master.load());
  // The master tab moves the analyser to the master bus.
  app->ui.fx_panel_master_tab = true;
  FrameContext frame;
  frame_steps_before_panels(*app, frame);
  EXPECT_TRUE(app->audio.engine.shared()->analyser_on_master.load());
}

// ---- FxPanelAction ------------------------------------------------------------

dsp::AuPluginSlot slot(std::uint64_t id, std::string name) {
  dsp::AuPluginSlot s;
  s.id = id;
  s.name = std::move(name);
  return s;
}

std::vector<std::uint64_t> slot_ids(const std::vector<dsp::AuPluginSlot>& slots) {
  std::vector<std::uint64_t> ids;
  for (const auto& s : slots) {
    ids.push_back(s.id);
  }
  return ids;
}

fx::FxPanelAction fx_action(fx::FxPanelCode code) {
  fx::FxPanelAction a;
  // The code is stored as its underlying byte, the same field the unknown-code test later fills
  // directly.
  a.code = static_cast<std::uint8_t>(code);
  return a;
}

TEST_F(UpdateTest, MovePluginSlotClampsAndIgnoresNoMoves) {
  app = make_app();
  model::Timeline& p = app->doc.project;
  const std::uint64_t track = model::add_default_track(p, "Voice");
  p.find_track(track)->fx.au_plugins = {slot(1, "A"), slot(2, "B"), slot(3, "C")};
  p.undo_stack.clear();
  struct Case {
    std::uint64_t slot_id;
    std::int32_t delta;
    std::vector<std::uint64_t> after;
    bool edited;
  };
  // Traces: slot 1 at index 0 moved by +5 clamps to index 2, giving {3,2,1}; slot 2 at index 1
  // moved by −7 clamps to 0, giving {2,3,1}; a move to the slot's own place edits nothing.
  const Case cases[] = {
      {1, -1, {1, 2, 3}, false},  // first slot up: nothing
      {9, 1, {1, 2, 3}, false},   // missing slot: nothing
      {1, 5, {3, 2, 1}, true},    // clamped to the last: exchange first and last
      {2, -7, {2, 3, 1}, true},  {1, 0, {2, 3, 1}, false},
  };
  for (const Case& c : cases) {
    fx::FxPanelAction a = fx_action(fx::FxPanelCode::MovePluginSlot);
    a.target_id = c.slot_id;
    a.delta = c.delta;
    // on_track set to 1 addresses the chain of the track named by track_id instead of the master
    // bus.
    a.on_track = 1;
    a.track_id = track;
    const std::uint64_t rev = p.revision;
    const std::size_t undo = p.undo_stack.size();
    dispatch_fx_panel_action(*app, a, toolkit::Language::En);
    EXPECT_EQ(slot_ids(p.find_track(track)->fx.au_plugins), c.after);
    // Each real move adds exactly one revision and one undo step; a no-op adds neither.
    EXPECT_EQ(p.revision, rev + (c.edited ? 1 : 0));
    EXPECT_EQ(p.undo_stack.size(), undo + (c.edited ? 1 : 0));
  }
}

TEST_F(UpdateTest, RemovePluginSlotFromTheMasterBusIsUndoable) {
  app = make_app();
  model::Timeline& p = app->doc.project;
  p.master_fx.au_plugins = {slot(5, "Limiter X"), slot(6, "Glue")};
  fx::FxPanelAction a = fx_action(fx::FxPanelCode::RemovePluginSlot);
  a.target_id = 5;
  a.on_track = 2;  // only the low bit counts: the master bus
  // The removal is reported in a status naming the slot and marks the project modified.
  dispatch_fx_panel_action(*app, a, toolkit::Language::En);
  EXPECT_EQ(slot_ids(p.master_fx.au_plugins), std::vector<std::uint64_t>{6});
  EXPECT_EQ(app->jobs.status_text, "Removed Audio Unit 'Limiter X'.");
  EXPECT_TRUE(p.modified);
  // Undo puts the removed slot back at its old position, ahead of the other one.
  ASSERT_TRUE(model::undo(p));
  EXPECT_EQ(slot_ids(p.master_fx.au_plugins), (std::vector<std::uint64_t>{5, 6}));
  // A slot of a track that is gone: nothing.
  a.on_track = 1;
  a.track_id = 999;
  const std::uint64_t rev = p.revision;
  dispatch_fx_panel_action(*app, a, toolkit::Language::En);
  EXPECT_EQ(p.revision, rev);
}

TEST_F(UpdateTest, OfflineRendersNeedATrackExceptNoiseReduction) {
  std::vector<std::string> renders;
  std::optional<NoiseReductionRender> nr;
  // The hook records each render's name and keeps the noise-reduction payload, so the config
  // chosen by dispatch can be inspected.
  hooks.apply_offline_render = [&](App&, const OfflineRender& r, std::string_view name) {
    renders.emplace_back(name);
    if (const auto* n = std::get_if<NoiseReductionRender>(&r)) {
      nr = *n;
    }
  };
  app = make_app();
  model::Timeline& p = app->doc.project;
  dispatch_fx_panel_action(*app, fx_action(fx::FxPanelCode::RenderEq), toolkit::Language::En);
  dispatch_fx_panel_action(*app, fx_action(fx::FxPanelCode::ApplyNoiseReduction),
                           toolkit::Language::En);
  // Neither call reaches the hook: EQ has no track to render and noise reduction has no profile.
  EXPECT_TRUE(renders.empty());  // no tracks; no profile

  dsp::NoiseProfile profile;
  profile.fft_size = 2048;
  p.noise_profile = std::make_shared<const dsp::NoiseProfile>(profile);
  dispatch_fx_panel_action(*app, fx_action(fx::FxPanelCode::ApplyNoiseReduction),
                           toolkit::Language::En);
  ASSERT_TRUE(nr);
  // With a profile but no tracks, the render runs on a default config: 12 dB of reduction,
  // sensitivity 2 and 2 smoothing bins.
  EXPECT_EQ(nr->config, dsp::NoiseReductionConfig{});
  EXPECT_FALSE(nr->config.enabled);
  EXPECT_EQ(nr->config.reduction_db, 12.0f);
  EXPECT_EQ(nr->config.sensitivity, 2.0f);
  EXPECT_EQ(nr->config.freq_smoothing_bins, 2u);
  EXPECT_EQ(nr->profile.fft_size, 2048u);

  // With tracks: the selected one, else the first.
  const std::uint64_t first = model::add_default_track(p, "One");
  const std::uint64_t second = model::add_default_track(p, "Two");
  // The two reduction amounts, 3 dB and 7 dB, show which track's config each dispatch picked.
  p.find_track(first)->fx.noise_reduction.reduction_db = 3.0f;
  p.find_track(second)->fx.noise_reduction.reduction_db = 7.0f;
  dispatch_fx_panel_action(*app, fx_action(fx::FxPanelCode::ApplyNoiseReduction),
                           toolkit::Language::En);
  EXPECT_EQ(nr->config.reduction_db, 3.0f);
  app->ui.view.selected_track = second;
  dispatch_fx_panel_action(*app, fx_action(fx::FxPanelCode::ApplyNoiseReduction),
                           toolkit::Language::En);
  EXPECT_EQ(nr->config.reduction_db, 7.0f);
  app->ui.view.selected_track = 12345;  // gone: the first track
  dispatch_fx_panel_action(*app, fx_action(fx::FxPanelCode::ApplyNoiseReduction),
                           toolkit::Language::En);
  EXPECT_EQ(nr->config.reduction_db, 3.0f);

  renders.clear();
  // Each render code reaches the hook under its own effect name, in dispatch order.
  for (auto code : {fx::FxPanelCode::RenderEq, fx::FxPanelCode::RenderCompressor,
                    fx::FxPanelCode::RenderDelay, fx::FxPanelCode::RenderReverb}) {
    dispatch_fx_panel_action(*app, fx_action(code), toolkit::Language::En);
  }
  EXPECT_EQ(renders, (std::vector<std::string>{"Parametric EQ", "Compressor", "Stereo Delay",
                                               "Stereo Reverb"}));
}

TEST_F(UpdateTest, NoiseCaptureRenderChainAndMeterResetToasts) {
  add_default_output("Speakers");
  app = make_app();
  // Capturing with no selected region fails with an error status.
  dispatch_fx_panel_action(*app, fx_action(fx::FxPanelCode::CaptureNoiseProfile),
                           toolkit::Language::En);
  EXPECT_EQ(app->jobs.status_text, "Hãy bôi đen một vùng nhiễu trước!");
  EXPECT_EQ(app->jobs.status_kind, kStatusError);

  fx::FxPanelAction chain = fx_action(fx::FxPanelCode::RenderPluginChain);
  chain.target_id = 77;
  // With no stream behind it, the chain render fails; the status starts with this English prefix
  // even though Japanese was passed.
  dispatch_fx_panel_action(*app, chain, toolkit::Language::Ja);
  EXPECT_EQ(app->jobs.status_text.rfind("Render Audio Units: ", 0), 0u);
  EXPECT_EQ(app->jobs.status_kind, kStatusError);

  const std::uint64_t resets = app->audio.engine.shared()->meter_reset_count.load();
  // The meter reset bumps the shared counter by exactly one and reports an info toast.
  dispatch_fx_panel_action(*app, fx_action(fx::FxPanelCode::ResetMeters), toolkit::Language::Ko);
  EXPECT_EQ(app->audio.engine.shared()->meter_reset_count.load(), resets + 1);
  EXPECT_EQ(app->jobs.status_text, "LUFS 및 트루피크 홀드 미터를 초기화했습니다.");
  EXPECT_EQ(app->jobs.status_kind, kStatusInfo);

  int cleared = 0;
  app->hooks.clear_spectrogram_cache = [&](App&) { ++cleared; };
  dispatch_fx_panel_action(*app, fx_action(fx::FxPanelCode::ClearSpectrogramCache),
                           toolkit::Language::En);
  // Both the None code and the unknown code 14 are ignored, so the cache hook counts only the one
  // clear request.
  dispatch_fx_panel_action(*app, fx_action(fx::FxPanelCode::None), toolkit::Language::En);
  fx::FxPanelAction unknown;
  unknown.code = 14;
  dispatch_fx_panel_action(*app, unknown, toolkit::Language::En);
  EXPECT_EQ(cleared, 1);
}

// ---- TimelineAction ------------------------------------------------------------

TEST_F(UpdateTest, AddTrackNamesItAfterTheCountAndSelectsIt) {
  app = make_app();
  model::Timeline& p = app->doc.project;
  for (const char* n : {"a", "b", "c"}) {
    model::add_default_track(p, n);
  }
  app->ui.fx_panel_open = false;
  // The new track is named after the count once it is added: three tracks make "Audio 4", and the
  // new track is selected.
  dispatch_timeline_action(*app, {timeline::TimelineActionCode::AddTrack, 0});
  ASSERT_EQ(p.tracks.size(), 4u);
  EXPECT_EQ(p.tracks.back().name, "Audio 4");
  EXPECT_EQ(app->ui.view.selected_track, p.tracks.back().id);

  app->ui.fx_panel_master_tab = true;
  // Selecting a track opens the effects panel and leaves the master tab.
  dispatch_timeline_action(*app, {timeline::TimelineActionCode::SelectTrack, p.tracks[1].id});
  EXPECT_EQ(app->ui.view.selected_track, p.tracks[1].id);
  EXPECT_TRUE(app->ui.fx_panel_open);
  EXPECT_FALSE(app->ui.fx_panel_master_tab);
}

TEST_F(UpdateTest, TheRowsRequestsAreCarriedOutBeforeTheCode) {
  // The timeline hands its rows' requests back with its code; the track
  // deleted by the rows is gone before the code (which selects it) runs.
  app = make_app();
  model::Timeline& p = app->doc.project;
  for (const char* n : {"a", "b"}) {
    model::add_default_track(p, n);
  }
  const std::uint64_t a = p.tracks[0].id;
  const std::uint64_t b = p.tracks[1].id;
  const std::size_t undo_steps = p.undo_stack.size();
  timeline::TimelineAction action{timeline::TimelineActionCode::SelectTrack, a};
  action.rows.delete_track = a;
  action.rows.arm = b;
  // The rows run first: track a is deleted (one undo step) and b is armed; then SelectTrack still
  // selects a's id, even though that track is gone.
  dispatch_timeline_action(*app, action);
  ASSERT_EQ(p.tracks.size(), 1u);
  EXPECT_EQ(p.tracks[0].id, b);
  EXPECT_TRUE(p.tracks[0].armed);
  EXPECT_EQ(p.undo_stack.size(), undo_steps + 1);
  EXPECT_EQ(app->ui.view.selected_track, a) << "the code ran after";
}

TEST_F(UpdateTest, SeekOnlyWithAStreamOpen) {
  add_default_output("Speakers");
  app = make_app();
  engine::EngineShared& s = *app->audio.engine.shared();
  const std::uint64_t gen = s.generation.load();
  // A seek stores the frame as the playhead and raises the generation by one.
  dispatch_timeline_action(*app, {timeline::TimelineActionCode::Seek, 4800});
  EXPECT_EQ(s.playhead.load(), 4800u);
  EXPECT_EQ(s.generation.load(), gen + 1);
  // The stream is gone (its block stays): the request is ignored.
  engine::stop_output_stream(*app->audio.engine.output);
  dispatch_timeline_action(*app, {timeline::TimelineActionCode::Seek, 9600});
  EXPECT_EQ(s.playhead.load(), 4800u);
  EXPECT_EQ(s.generation.load(), gen + 1);
}

TEST_F(UpdateTest, EditMarkerOpensTheEditorOnACopy) {
  app = make_app();
  model::Marker m;
  m.id = 31;
  m.frame = 900;
  m.name = "Chorus";
  app->doc.project.markers.push_back(m);
  // No marker has id 30, so no modal opens.
  dispatch_timeline_action(*app, {timeline::TimelineActionCode::EditMarker, 30});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app->overlay.modal));
  dispatch_timeline_action(*app, {timeline::TimelineActionCode::EditMarker, 31});
  // The modal holds its own copy of the name, id and frame of the marker found.
  EXPECT_EQ(app->overlay.modal, ModalState{(EditMarkerModal{"Chorus", 31, 900})});
}

// ---- repaint and menu model ------------------------------------------------------

TEST_F(UpdateTest, RepaintFastOnlyWhileSomethingMoves) {
  app = make_app();
  // With no stream and no jobs, the delay is idle; one job in flight is enough for the busy rate.
  EXPECT_EQ(repaint_delay(*app), kRepaintIdle);  // no stream at all
  app->jobs.jobs_in_flight = 1;
  EXPECT_EQ(repaint_delay(*app), kRepaintBusy);
  // The App is dropped before the output is added, so the next App is built with the device.
  app.reset();

  add_default_output("Speakers");
  app = make_app();
  engine::EngineShared& s = *app->audio.engine.shared();
  EXPECT_EQ(repaint_delay(*app), kRepaintIdle);
  s.out_peak_right.store(1e-4f);
  // A peak of exactly 1e-4 still counts as silence; only a peak above it, such as 1.001e-4,
  // selects the busy rate.
  EXPECT_EQ(repaint_delay(*app), kRepaintIdle);
  s.out_peak_right.store(1.001e-4f);
  EXPECT_EQ(repaint_delay(*app), kRepaintBusy);
  s.out_peak_right.store(0.0f);
  // Playback alone is enough for the busy rate, even with the peak back at zero.
  app->audio.engine.play();
  EXPECT_EQ(repaint_delay(*app), kRepaintBusy);
}

// Names from outside in a script the UI's texts lack (a Chinese track name,
// a Korean marker in the English UI) draw their own characters, not "?": the
// frame asks for their glyphs and the atlas after it has them.
TEST_F(UpdateTest, NamesFromOutsideGetTheirGlyphs) {
  app = make_app();
  model::add_default_track(app->doc.project, "我的歌曲");
  model::Marker m;
  m.name = "사랑";
  app->doc.project.markers.push_back(m);
  toolkit::HeadlessUi ui;
  // Two frames are run: the first asks for the missing glyphs, and the atlas built after it has
  // them.
  for (int i = 0; i < 2; ++i) {
    ui.bare_frame([this](toolkit::FrameInput& in) {
      FrameContext fc;
      fc.input = std::move(in);
      app_update(*app, fc);
    });
  }
  ImGui::SetCurrentContext(ui.context());
  const ImFont* f = toolkit::font_for(toolkit::FontFamily::Proportional, 12.5f);
  for (const ImWchar c : {u'我', u'歌', u'曲', u'사', u'랑'}) {
    EXPECT_NE(f->FindGlyphNoFallback(c), nullptr) << static_cast<int>(c);
  }
}

TEST_F(UpdateTest, MenuRebuiltOnlyWhenItsInputsChange) {
  int builds = 0;
  hooks.build_app_menu = [&](App&, const MenuInputs&) { ++builds; };
  app = make_app();
  // The first call builds the menu; an unchanged second call does not; a new language or keymap
  // preset rebuilds it, and passing true forces a build, making four in all.
  EXPECT_TRUE(refresh_menu_model(*app, false));
  EXPECT_FALSE(refresh_menu_model(*app, false));
  app->settings.language = toolkit::Language::Ko;
  EXPECT_TRUE(refresh_menu_model(*app, false));
  EXPECT_FALSE(refresh_menu_model(*app, false));
  app->settings.keymap_preset = 3;
  EXPECT_TRUE(refresh_menu_model(*app, false));
  EXPECT_TRUE(refresh_menu_model(*app, true));
  EXPECT_EQ(builds, 4);
  // The cache keeps the language as its numeric value, 4 here after switching to Ko.
  EXPECT_EQ(app->ui.menu_cache->language, 4);
}

}  // namespace
}  // namespace vorlane::ui::shell::testing

namespace vorlane::ui::shell::testing {
namespace {

TEST(ShellTexts, EveryVariantPresentAndPlaceholdersAgree) {
  for (const toolkit::LocalText& t : panel_request_texts()) {
    const auto braces = [](std::string_view s) {
      std::size_t n = 0;
      // Counts non-overlapping "{}" pairs, stepping past each match, so a lone brace is not
      // counted.
      for (std::size_t i = s.find("{}"); i != std::string_view::npos; i = s.find("{}", i + 2)) {
        ++n;
      }
      return n;
    };
    for (std::string_view v : t) {
      EXPECT_FALSE(v.empty()) << t[1];
      EXPECT_EQ(braces(v), braces(t[1])) << v;
    }
  }
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
