/*
 * Rewrites the macOS key symbols in a shortcut hint into the Ctrl+/Alt+/Shift+ spelling. It works
 * on a copy of the text and applies each replacement pair in table order.
 */
#include "ui/widgets/shortcut_text.hpp"

#include <array>
#include <utility>

namespace vorlane::ui::widgets {

namespace {

// The pairs go first so that "⇧⌘Z" reads Ctrl+Shift+Z, not Shift+Ctrl+Z.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kReplacements{{
    {"⇧⌘", "Ctrl+Shift+"},
    {"⌥⌘", "Ctrl+Alt+"},
    {"⌘", "Ctrl+"},
    {"⌃", "Ctrl+"},
    {"⌥", "Alt+"},
    {"⇧", "Shift+"},
    {"⌫", "Backspace"},
}};

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // Scanning resumes after the inserted text, so a replacement is never matched again.
    pos += to.size();
  }
}

}  // namespace

std::string platform_shortcut_text(std::string_view text) {
  std::string out(text);
  for (const auto& [from, to] : kReplacements) {
    replace_all(out, from, to);
  }
  return out;
}

}  // namespace vorlane::ui::widgets
