#pragma once
// The keymap presets as the shortcut window and the onboarding name and
// describe them: the display name (the same in every language) and a
// one-line description per language. Descriptions keep the macOS key
// symbols: they are shown as written, without the platform conversion.

#include <string_view>
#include <vector>

#include "ui/toolkit/keymap_preset.hpp"
#include "ui/toolkit/language.hpp"

namespace vorlane::ui::tools {

/// The preset's display name, the same in every language ("Vorlane Studio",
/// "Premiere / Audition", "Logic Pro", "Audacity").
toolkit::LocalText keymap_preset_label(toolkit::KeymapPreset preset);

/// The preset's one-line description in `language`.
std::string_view keymap_preset_description(toolkit::KeymapPreset preset,
                                           toolkit::Language language);

/// Every text above, for the font atlas.
std::vector<toolkit::LocalText> keymap_texts();

}  // namespace vorlane::ui::tools
