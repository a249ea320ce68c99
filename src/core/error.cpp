/*
 * Makes CoreError values and the text the user sees: the errno builders take the system's message
 * and add the number, and display puts a label for each kind before the text.
 */
#include "core/error.hpp"

#include <fmt/format.h>

#include <cstring>
#include <system_error>

namespace vorlane::core {

CoreError CoreError::io(std::string message, int os_errno) {
  return {Kind::Io, std::move(message), os_errno};
}

CoreError CoreError::io_errno(int os_errno) {
  return {Kind::Io,
          fmt::format("{} (os error {})", std::system_category().message(os_errno), os_errno),
          os_errno};
}

CoreError CoreError::io_errno(std::string_view what, int os_errno) {
  // Builds the plain errno error first, then puts `what` before its text; kind and errno stay as
  // they are.
  CoreError e = io_errno(os_errno);
  e.text_ = fmt::format("{}: {}", what, e.text_);
  return e;
}

std::string CoreError::display() const {
  switch (kind_) {
    case Kind::Io:
      return "I/O error: " + text_;
    case Kind::Decode:
      return "Audio decode error: " + text_;
    case Kind::Encode:
      return "Audio encode error: " + text_;
    case Kind::NoFrames:
      return "Audio stream contains no frames";
    case Kind::InvalidEdit:
      return "Invalid edit operation: " + text_;
    case Kind::Serialization:
      return "Serialization error: " + text_;
  }
  // Reached only for a kind value outside the listed enumerators.
  return text_;
}

}  // namespace vorlane::core
