#include "ui/shell/operations/key_actions.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/fake_device_layer.hpp"
#include "engine/output_stream.hpp"
#include "model/asset.hpp"
#include "ui/shell/commands/menu_ids.hpp"
#include "ui/shell/commands/menu_model.hpp"
#include "ui/shell/commands/shortcuts.hpp"
#include "ui/shell/operations/apply_command.hpp"

namespace vorlane::ui::shell {
namespace {

using C = KeyActionCode;
using toolkit::Language;

// An App whose engine has (or has not) an output stream on a fake device
// and no mixer thread, with names for the pieces the actions work on.
struct Rig {
  std::shared_ptr<engine::FakeDeviceLayer> layer = std::make_shared<engine::FakeDeviceLayer>();
  App app;
  model::Timeline& project = app.doc.project;
  timeline::TimelineViewState& view = app.ui.view;
  engine::AudioEngine& engine = app.audio.engine;
  bool& fx_open = app.ui.fx_panel_open;
  bool& fx_master = app.ui.fx_panel_master_tab;
  std::string& status = app.jobs.status_text;
  std::uint8_t& kind = app.jobs.status_kind;
  Language& language = app.settings.language;

  explicit Rig(bool with_stream) {
    project = model::new_project();
    project.tracks.reserve(8);
    language = Language::En;
    layer->add_output("Speakers", 48000, 2);
    layer->default_output = 0;
    engine.devices = layer;
    if (with_stream) {
      engine::open_output(engine, std::nullopt, project);
    }
  }
  void run(KeyAction a) { run_key_action(app, a); }
  void run(C code, std::uint8_t arg = 0) { run(KeyAction{code, arg, 0.0, 0}); }
  std::uint64_t playhead() { return engine.shared()->playhead.load(); }
  bool playing() { return engine.shared()->playing.load(); }
  model::Track& add_track(const std::string& name, std::vector<std::uint64_t> starts,
                          std::uint64_t len = 48000) {
    model::Track t;
    t.id = model::next_id();
    t.name = name;
    for (std::uint64_t s : starts) {
      model::Clip c;
      c.name = name + " clip";
      c.id = model::next_id();
      c.timeline_start = s;
      c.length = len;
      t.clips.push_back(std::move(c));
    }
    project.tracks.push_back(std::move(t));
    return project.tracks.back();
  }
};

TEST(KeyActions, TransportKeysNeedAnOutputStream) {
  Rig rig(false);
  rig.add_track("A", {0});
  rig.project.selection = {model::SelectionKind::AllTracks, 0, 96000, 192000};
  const auto rev = rig.project.revision;
  for (C code : {C::PlayFromSelectionStart, C::ShuttleRewind, C::ShuttleForward, C::JumpToStart,
                 C::JumpToEnd, C::ScrubPlayhead, C::JumpToClipEdge, C::JumpToMarker}) {
    rig.run(code, 1);
    EXPECT_EQ(rig.project.revision, rev) << int(code);
    EXPECT_FALSE(rig.project.selection_loop_range.has_value()) << int(code);
  }
  EXPECT_EQ(playhead_position(rig.engine), 0u);
}

TEST(KeyActions, PlaybackOnTheStream) {
  Rig rig(true);
  ASSERT_TRUE(output_stream_open(rig.engine));
  rig.add_track("A", {0}, 480000);  // 10 s
  // Space plays and pauses.
  rig.run(C::TogglePlayback);
  EXPECT_TRUE(rig.playing());
  rig.run(C::TogglePlayback);
  EXPECT_FALSE(rig.playing());
  // Shift+Space plays from the selection start and hands the range over.
  rig.project.selection = {model::SelectionKind::AllTracks, 0, 96000, 192000};
  rig.run(C::PlayFromSelectionStart);
  EXPECT_TRUE(rig.playing());
  EXPECT_EQ(rig.playhead(), 96000u);
  EXPECT_EQ(rig.project.selection_loop_range, (model::LoopRange{96000, 192000}));
  rig.run(C::ShuttleStop);
  EXPECT_FALSE(rig.playing());
  // Left at 0.4 s seeks to 0, not below; Shift+Right moves 5 s.
  rig.engine.seek(19200);
  rig.run(KeyAction{C::ScrubPlayhead, 0, -1.0, 0});
  EXPECT_EQ(rig.playhead(), 0u);
  rig.run(KeyAction{C::ScrubPlayhead, 0, 5.0, 0});
  EXPECT_EQ(rig.playhead(), 240000u);
  rig.run(C::JumpToEnd);
  EXPECT_EQ(rig.playhead(), 480000u);
  rig.run(C::JumpToStart);
  EXPECT_EQ(rig.playhead(), 0u);
  rig.run(C::JumpToClipEdge, 1);
  EXPECT_EQ(rig.playhead(), 480000u);
}

TEST(KeyActions, TogglePlaybackStartingPoints) {
  Rig rig(true);
  rig.add_track("A", {0}, 240000);  // 5 s
  // At the end with looping off: from 0.
  rig.engine.seek(240000);
  rig.run(C::TogglePlayback);
  EXPECT_EQ(rig.playhead(), 0u);
  rig.run(C::TogglePlayback);
  // With looping on it starts where it is.
  rig.project.loop_enabled = true;
  rig.engine.seek(240000);
  rig.run(C::TogglePlayback);
  EXPECT_EQ(rig.playhead(), 240000u);
  rig.run(C::TogglePlayback);
  // A selection from 2 s to 4 s with the playhead at 4.5 s: from 2 s.
  rig.project.selection = {model::SelectionKind::AllTracks, 0, 96000, 192000};
  rig.engine.seek(216000);
  rig.run(C::TogglePlayback);
  EXPECT_EQ(rig.playhead(), 96000u);
  EXPECT_EQ(rig.project.selection_loop_range, (model::LoopRange{96000, 192000}));
}

TEST(KeyActions, TrackSelectionAndSwitches) {
  Rig rig(false);
  const auto a = rig.add_track("A", {}).id;
  const auto b = rig.add_track("B", {}).id;
  rig.run(C::SelectAdjacentTrack, 0);  // none selected counts as the first
  EXPECT_EQ(rig.view.selected_track, a);
  rig.run(C::SelectAdjacentTrack, 1);
  rig.run(C::SelectAdjacentTrack, 1);
  EXPECT_EQ(rig.view.selected_track, b);
  rig.run(C::ToggleMute);
  EXPECT_TRUE(rig.project.tracks[1].muted);
  EXPECT_EQ(rig.status, "B: Muted");
  rig.run(C::ToggleSolo);
  EXPECT_EQ(rig.status, "B: Solo ON");
  rig.language = Language::Ja;
  rig.run(C::ToggleArm);
  EXPECT_EQ(rig.status, "B: 録音待機オン");
  const auto rev = rig.project.revision;
  rig.run(C::CycleViewMode);
  EXPECT_EQ(rig.status, "Track view mode: Spectrogram");
  EXPECT_EQ(rig.project.revision, rev);
  rig.run(C::ShowFxPanelTab, 1);
  EXPECT_TRUE(rig.fx_open && rig.fx_master);
  rig.run(C::NewAudioTrack);
  EXPECT_EQ(rig.project.tracks.back().name, "Audio 3");
  EXPECT_EQ(rig.view.selected_track, rig.project.tracks.back().id);
}

TEST(KeyActions, NudgeFallsBackToTheFirstClip) {
  Rig rig(false);
  auto& t = rig.add_track("A", {1000, 100000});
  const auto first = t.clips[0].id;
  // Playhead 0 lies on no clip of the track (the first starts at 1000).
  rig.run(KeyAction{C::NudgeClip, 0, 0.0, 500});
  EXPECT_EQ(rig.project.tracks[0].clips[0].timeline_start, 25000u);
  EXPECT_EQ(rig.view.selected_clip, (timeline::ClipRef{t.id, first}));
  EXPECT_EQ(rig.status, "Nudged clip +500ms.");
  rig.run(KeyAction{C::NudgeClip, 0, 0.0, -100});
  EXPECT_EQ(rig.project.tracks[0].clips[0].timeline_start, 20200u);
  EXPECT_EQ(rig.status, "Nudged clip -100ms.");
}

TEST(KeyActions, MarksClipsAndDeletion) {
  Rig rig(false);
  auto& t = rig.add_track("A", {0, 96000});
  const auto tid = t.id;
  // Playhead 0 without a stream: mark in at 0, mark out at 0 gives 0..0.
  rig.run(C::SetMarkIn);
  EXPECT_EQ(rig.status, "Set Mark In (00:00.000) — press O for Mark Out.");
  EXPECT_EQ(rig.project.selection.kind, model::SelectionKind::AllTracks);
  rig.run(C::SelectClipAtPlayhead);
  EXPECT_EQ(rig.status, "Selected clip 'A clip'.");
  EXPECT_EQ(rig.project.selection,
            (model::Selection{model::SelectionKind::OneTrack, tid, 0, 48000}));
  rig.run(C::SetMarkOut);  // playhead 0 is not after the start: 0..0
  EXPECT_EQ(rig.status, "Selected 00:00.000 → 00:00.000 (0.00s).");
  rig.run(C::SelectNone);
  rig.run(C::DeleteSelectionOrClip, 0);  // no selection: the selected clip goes
  EXPECT_EQ(rig.status, "Deleted clip.");
  EXPECT_FALSE(rig.view.selected_clip.has_value());
  EXPECT_EQ(rig.project.tracks[0].clips.size(), 1u);
  rig.project.selection = {model::SelectionKind::AllTracks, 0, 0, 48000};
  rig.run(C::DeleteSelectionOrClip, 1);
  EXPECT_EQ(rig.status, "Ripple deleted selection.");
  EXPECT_EQ(rig.project.tracks[0].clips[0].timeline_start, 48000u);
  rig.run(C::Undo);
  EXPECT_EQ(rig.status, "Undo");
  // Silence without a range is the one action that reports it.
  rig.project.selection = {};
  rig.run(C::SilenceSelection);
  EXPECT_EQ(rig.status, "Select an audio range before applying Silence.");
  EXPECT_EQ(rig.kind, 1);
}

TEST(KeyActions, ShellOperationsAndZoom) {
  Rig rig(false);
  // The devices window gets a fresh listing; the App's lists stay as they were.
  rig.layer->add_input("Mic", 48000, 1);
  rig.run(C::OpenAudioDevices);
  const auto* devices = std::get_if<AudioDevicesModal>(&rig.app.overlay.modal);
  ASSERT_NE(devices, nullptr);
  EXPECT_EQ(devices->outputs.size(), 1u);
  EXPECT_EQ(devices->inputs.size(), 1u);
  EXPECT_TRUE(rig.app.audio.output_devices.empty());
  EXPECT_TRUE(rig.app.audio.input_devices.empty());
  // New project, and the recording that the keyboard starts and finishes.
  rig.add_track("A", {0});
  rig.run(C::NewProject);
  EXPECT_TRUE(rig.project.tracks.empty());
  EXPECT_EQ(rig.status, "Created new project.");
  rig.layer->default_input = 0;
  rig.run(C::ToggleRecording);
  ASSERT_TRUE(rig.engine.recording.has_value()) << rig.status;
  EXPECT_EQ(rig.project.tracks.size(), 1u);
  EXPECT_EQ(rig.view.selected_track, rig.project.tracks[0].id);
  rig.layer->last_stream(engine::DeviceDirection::Input)
      ->pump_input(std::vector<float>(4800, 0.25f));
  rig.run(C::ToggleRecording);
  EXPECT_FALSE(rig.engine.recording.has_value());
  ASSERT_EQ(rig.project.tracks[0].clips.size(), 1u);
  EXPECT_EQ(rig.status, "Recording finished (0.10s).");
  rig.view.px_per_s = 20000.0;
  rig.run(C::ZoomIn);
  EXPECT_EQ(rig.view.px_per_s, 24000.0);
  rig.view.px_per_s = 0.2;
  rig.run(C::ZoomOut);
  EXPECT_EQ(rig.view.px_per_s, 0.15);
  EXPECT_EQ(rig.view.scroll_s, 0.0);
  rig.view.px_per_s = 100.0;
  rig.view.scroll_s = 5.5;  // lane centre (900 / 2 / 100 = 4.5 s in) at 10 s
  rig.run(C::ZoomIn);
  EXPECT_NEAR(rig.view.scroll_s + 450.0 / rig.view.px_per_s, 10.0, 1e-9);
}

TEST(KeyActions, MarkerAndAutomationTextsInEveryLanguage) {
  for (int lang = 0; lang < 5; ++lang) {
    Rig rig(false);
    rig.language = static_cast<Language>(lang);
    rig.add_track("Vox", {0});
    rig.run(C::AddMarker);
    EXPECT_EQ(rig.project.markers.at(0).name, "M1");
    EXPECT_NE(rig.status.find("00:00.000"), std::string::npos) << lang;
    EXPECT_NE(rig.status.find("M1"), std::string::npos) << lang;
    rig.run(C::ToggleVolumeAutomation);
    EXPECT_NE(rig.status.find("Vox"), std::string::npos) << lang;
    rig.run(KeyAction{C::NudgeClip, 0, 0.0, 500});
    EXPECT_NE(rig.status.find("+500"), std::string::npos) << lang;
    rig.run(C::SetMarkIn);
    rig.run(C::SetMarkOut);
    EXPECT_NE(rig.status.find("0.00"), std::string::npos) << lang;
  }
}

TEST(KeyActionHelpers, FormattingAndLookUps) {
  EXPECT_EQ(format_minutes_seconds(0, 48000), "00:00.000");
  EXPECT_EQ(format_minutes_seconds(3132000, 48000), "01:05.250");
  EXPECT_EQ(format_minutes_seconds(178824000, 48000), "62:05.500");
  EXPECT_EQ(format_minutes_seconds(2879981, 48000), "01:00.000");  // rounded first
  EXPECT_EQ(platform_shortcut_text("⇧⌘Z"), "Ctrl+Shift+Z");
  EXPECT_EQ(platform_shortcut_text("⌥⇧X"), "Alt+Shift+X");
  EXPECT_EQ(platform_shortcut_text("Ctrl+S"), "Ctrl+S");
  EXPECT_EQ(platform_shortcut_text("⌥⌘I ⌫"), "Ctrl+Alt+I Backspace");

  Rig rig(false);
  const auto a = rig.add_track("A", {0, 100}, 100).id;
  const auto b = rig.add_track("B", {50}, 10).id;
  const auto hit = find_clip_at(rig.project.tracks, 100);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->track_id, a);
  EXPECT_EQ(hit->clip_id, rig.project.tracks[0].clips[0].id);  // both ends included
  EXPECT_EQ(find_clip_at(rig.project.tracks, 60, b)->track_id, b);
  EXPECT_FALSE(find_clip_at(rig.project.tracks, 201).has_value());
}

void collect_menu_commands(const std::vector<MenuEntry>& entries, std::set<CommandCode>& out) {
  for (const MenuEntry& e : entries) {
    if (e.kind == MenuEntry::Kind::Item) {
      out.insert(command_for_menu(e.command).code);
    }
    collect_menu_commands(e.children, out);
  }
}

// What the tables are for: every command the shell carries out is reached
// from a menu entry or a key binding of some preset (or, for the few below,
// from a button of the bars), and every binding reaches a command.
TEST(CommandTables, EveryCommandIsReachedFromTheMenuOrAKey) {
  using CC = CommandCode;
  std::set<CC> reached;
  MenuInputs inputs;
  inputs.output_device_names = {"Speakers"};
  inputs.input_device_names = {"Microphone"};
  collect_menu_commands(build_menu_tree(inputs), reached);
  for (const KeymapPreset preset : {KeymapPreset::Vorlane, KeymapPreset::Premiere,
                                    KeymapPreset::Logic, KeymapPreset::Audacity}) {
    for (const auto bindings : {common_bindings(), preset_bindings(preset)}) {
      for (const KeyBinding& b : bindings) {
        // A binding to no action only keeps its key from the widgets (Ctrl+P).
        const Command c = command_for_key_action(b.action);
        EXPECT_EQ(c.code == CC::NoAction, b.action.code == KeyActionCode::NoAction)
            << "binding " << int{b.number};
        reached.insert(c.code);
      }
    }
  }
  // The bars' own buttons, the M4A exports of a selection or of stems and
  // the plug-in browser (offered by the effects panel, not the menu).
  const std::set<CC> elsewhere = {
      CC::CloseModal,     CC::StopTransport,        CC::ResetLoudnessMeters,
      CC::SetMasterGain,  CC::ToggleQuickTour,      CC::ExportSelectionM4a,
      CC::ExportStemsM4a, CC::OpenAudioUnitBrowser, CC::NoAction};
  for (std::uint8_t code = 0; code < kCommandCodeCount; ++code) {
    const auto c = static_cast<CC>(code);
    if (code == 4 || code == 5 || elsewhere.contains(c)) {
      continue;  // 4 and 5 are unused
    }
    EXPECT_TRUE(reached.contains(c)) << "command " << int{code} << " is out of reach";
  }
}

// Where a binding does a menu command differently, the difference travels
// as the command's payload; the menu's flags never come from the payload.
TEST(CommandTables, PayloadsOfTheKeyboardAndTheMenu) {
  using CC = CommandCode;
  struct Row {
    KeyAction key;
    Command command;
  };
  const Row rows[] = {
      {{C::SaveProject, 0}, {CC::SaveProject}},
      {{C::SaveProject, 1}, {CC::SaveProjectAs}},
      {{C::ZoomIn}, {CC::ZoomIn, 0, 0, kKeyZoomFactor}},
      {{C::ToggleSmartSnap}, {CC::ToggleSmartSnap, kAnnounce}},
      {{C::OpenAudioDevices}, {CC::OpenAudioDevices, kKeepDeviceLists}},
      {{C::TrimClipStart, 1}, {CC::TrimClipStartToPlayhead, 1}},
      {{C::ShowFxPanelTab, 1}, {CC::ShowFxPanelTab, 1}},
      {{C::ScrubPlayhead, 0, -0.05, 0}, {CC::ScrubPlayhead, 0, 0, -0.05}},
      {{C::NudgeClip, 0, 0.0, -100}, {CC::NudgeClip, 0, 0, -100.0}},
      {{C::DeleteSelectionOrClip, 1}, {CC::DeleteSelectionOrClip, 1}},
      {{C::ToggleRecording, 1}, {CC::ToggleRecording}},  // no argument passes
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.key.code));
    EXPECT_EQ(command_for_key_action(r.key), r.command);
  }
  EXPECT_EQ(command_for_menu(menu_command(MenuCode::ZoomIn)),
            (Command{CC::ZoomIn, 0, 0, kMenuZoomFactor}));
  EXPECT_EQ(command_for_menu(MenuCommand{73, 1, 0}), (Command{CC::ToggleSmartSnap}));
  EXPECT_EQ(command_for_menu(menu_command(MenuCode::SetLanguage, 3)),
            (Command{CC::SetLanguage, 3}));
  EXPECT_EQ(command_for_menu(menu_command(MenuCode::SelectOutputDevice, 0, 5)),
            (Command{CC::SelectOutputDevice, 0, 5}));
  EXPECT_EQ(command_for_menu(MenuCommand{200, 0, 0}).code, CC::NoAction);
}

// The toasts that only the keyboard's form of a command shows.
TEST(CommandTables, TheKeyboardsFormAnnouncesTheMenusStaysQuiet) {
  Rig rig(false);
  rig.run(C::NewAudioTrack);
  EXPECT_EQ(rig.status, "Created track Audio 1.");
  rig.status.clear();
  run_menu_command(rig.app, menu_command(MenuCode::NewAudioTrack));
  EXPECT_EQ(rig.project.tracks.size(), 2u);
  EXPECT_EQ(rig.status, "");
  run_menu_command(rig.app, menu_command(MenuCode::ToggleSmartSnap));
  EXPECT_EQ(rig.status, "");
  rig.run(C::ToggleSmartSnap);
  EXPECT_EQ(rig.status, "Magnetic Smart Snap enabled.");
  rig.status.clear();
  run_menu_command(rig.app, menu_command(MenuCode::ToggleMonoMonitor));
  EXPECT_EQ(rig.status, "");
  rig.run(C::ToggleMonoMonitor);
  EXPECT_EQ(rig.status, "MONO Check disabled (Stereo).");
}

}  // namespace
}  // namespace vorlane::ui::shell
