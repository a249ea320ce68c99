#pragma once
// Shortcut hints are written with the macOS key symbols; this platform shows
// them in the "Ctrl+" form.

#include <string>
#include <string_view>

namespace vorlane::ui::widgets {

/// Replaces, in this order: "⇧⌘" by "Ctrl+Shift+", "⌥⌘" by "Ctrl+Alt+", then
/// every "⌘" and "⌃" by "Ctrl+", "⌥" by "Alt+", "⇧" by "Shift+" and "⌫" by
/// "Backspace". Text without those symbols comes back unchanged.
std::string platform_shortcut_text(std::string_view text);

}  // namespace vorlane::ui::widgets
