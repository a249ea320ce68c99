#pragma once
// Strict decoding of the standard Base64 alphabet, as used for the saved state
// of a plug-in slot. Anything that is not well-formed is refused as a whole;
// nothing is guessed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::plugins {

/// The text without ASCII white space (space, tab, line feed, form feed,
/// carriage return).
std::string strip_ascii_whitespace(std::string_view text);

/// Decodes standard Base64 ("A-Z", "a-z", "0-9", "+", "/") with "=" padding.
/// The length must be a multiple of four; "=" may only end the text, once or
/// twice. Gives nothing for any other text. White space is not skipped here.
std::optional<std::vector<std::byte>> decode_base64_strict(std::string_view text);

}  // namespace vorlane::plugins
