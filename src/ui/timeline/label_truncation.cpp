/*
 * Steps over n UTF-8 characters from the start; if bytes remain, returns that prefix plus an
 * ellipsis, otherwise the whole text.
 */
#include "ui/timeline/label_truncation.hpp"

#include "core/utf8.hpp"

namespace vorlane::ui::timeline {

std::string truncate_label(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t count = 0; count < n && pos < text.size(); ++count) {
    const std::size_t len = core::utf8_sequence_length(text.substr(pos));
    // A zero length still steps one byte, so the loop always ends.
    pos += len == 0 ? 1 : len;
  }
  if (pos >= text.size()) {
    return std::string(text);
  }
  std::string out(text.substr(0, pos));
  out += "…";
  return out;
}

}  // namespace vorlane::ui::timeline
