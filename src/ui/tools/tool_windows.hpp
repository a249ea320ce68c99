#pragma once
// Every tool window's content function: one overload of
// `show_tool_window_content` per parameter record. Each draws its window's
// rows into the current ImGui window, edits the record in place and reports
// what the shell should do after the window.

#include "ui/tools/audio_devices_window.hpp"
#include "ui/tools/generator_windows.hpp"
#include "ui/tools/level_tool_windows.hpp"
#include "ui/tools/marker_windows.hpp"
#include "ui/tools/plugin_browser_window.hpp"
#include "ui/tools/shortcuts_window.hpp"
#include "ui/tools/time_pitch_window.hpp"
