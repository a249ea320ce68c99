#pragma once
// Our texts with braces, filled with values. The template is always one of
// our own texts; outside text (a name, a path, a server's version) only ever
// fills a brace, so it can never act as a format.

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>

#include "ui/toolkit/language.hpp"

namespace vorlane::ui::toolkit {

/// `ours` with its braces filled by `args`.
template <typename... Args>
std::string fill_text(std::string_view ours, Args&&... args) {
  return fmt::format(fmt::runtime(ours), std::forward<Args>(args)...);
}

/// `text` in `language` with its braces filled by `args`.
template <typename... Args>
std::string tr_format(Language language, const LocalText& text, Args&&... args) {
  return fill_text(tr(language, text), std::forward<Args>(args)...);
}

}  // namespace vorlane::ui::toolkit
