#pragma once
// Every text table the program draws from, gathered for the glyph ranges of
// the font atlas and for the glyph-coverage test.

#include "ui/toolkit/language.hpp"

#include <vector>

namespace vorlane::ui::shell {

/// Every UI text table of every layer. A layer with texts adds its table here.
std::vector<toolkit::LocalText> all_ui_texts();

}  // namespace vorlane::ui::shell
