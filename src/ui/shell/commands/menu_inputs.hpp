#pragma once
// What the application menu is built from. The per-frame update gathers a
// fresh record every frame (gather_menu_inputs, app_update.hpp) and rebuilds
// the menu only when it differs from the one the published menu was built
// from.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::ui::shell {

struct MenuInputs {
  std::vector<std::string> output_device_names;
  std::vector<std::string> input_device_names;
  std::optional<std::string> current_output_device;  ///< chosen output device name
  std::optional<std::string> current_input_device;   ///< chosen input device name
  std::uint64_t marker_count = 0;
  bool can_undo = false;
  bool can_redo = false;
  bool has_time_selection = false;  ///< counts as in `sync_selection_range`
  bool has_tracks = false;
  bool has_noise_profile = false;
  bool fx_panel_open = false;
  bool follow_playhead = false;
  bool smart_snap = false;
  bool auto_crossfade = false;
  bool snap_zero_crossing = false;
  bool dark_theme = false;
  bool text_input_focused = false;  ///< a widget holds keyboard focus
  bool follow_default_output = false;
  bool mono_monitor = false;
  std::uint8_t keymap_preset = 0;
  std::uint8_t language = 0;
  /// A required update holds the program: only saving and quitting.
  bool only_save_and_quit = false;
  bool operator==(const MenuInputs&) const = default;
};

}  // namespace vorlane::ui::shell
