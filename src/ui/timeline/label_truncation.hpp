#pragma once
// The timeline's label truncation: a clip or marker name cut to a number of
// characters inside the snap readouts.

#include <cstddef>
#include <string>
#include <string_view>

namespace vorlane::ui::timeline {

/// The first `n` characters of `text` followed by "…" when it has more than
/// `n` characters; otherwise `text` unchanged. Characters are whole UTF-8
/// sequences (a stray byte counts as one).
std::string truncate_label(std::string_view text, std::size_t n);

}  // namespace vorlane::ui::timeline
