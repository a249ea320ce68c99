#pragma once
// What the shell hands the open tool window's content each frame, all of it
// valid for this one frame. Read-only: a window edits only its copy of the
// modal's parameters and raises requests in its ToolWindowReport; the shell
// acts on them after the window.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/audio_engine.hpp"
#include "model/timeline.hpp"
#include "plugins/plugin_catalogue.hpp"
#include "ui/toolkit/frame_input.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"
#include "ui/tools/project_measures.hpp"

namespace vorlane::ui::tools {

struct ToolWindowContext {
  const toolkit::ThemePalette& palette;  ///< this frame's copy of the theme
  toolkit::Language language;
  toolkit::FrameInput* input = nullptr;  ///< this frame's keys (none: no input)
  const model::Timeline& project;
  const engine::AudioEngine& engine;
  /// The last plug-in scan's catalogue; none: never scanned.
  const std::optional<std::vector<plugins::AuComponent>>& plugin_list;
  bool plugin_scan_running = false;
  std::uint8_t keymap_preset = 0;
  /// The silence levels and the loudness measured for the project as it
  /// stands; null while not measured.
  const media::SilenceEnvelope* silence_levels = nullptr;
  const LoudnessResult* loudness = nullptr;
};

}  // namespace vorlane::ui::tools
