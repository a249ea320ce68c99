#pragma once
// The one error type of the project model, the sample cache, import,
// rendering, recording and the project file. The variant follows the kind of
// failure, not the subsystem that met it.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vorlane::core {

class CoreError {
 public:
  enum class Kind : std::uint8_t { Io, Decode, Encode, NoFrames, InvalidEdit, Serialization };

  /// An operating-system I/O failure; `os_errno` is 0 when none applies.
  static CoreError io(std::string message, int os_errno = 0);
  /// An I/O failure from errno: the message is the system's text for it.
  static CoreError io_errno(int os_errno);
  /// The same after what failed, in words: "{what}: {system text} (os error
  /// N)", for a failure the system's text alone does not place.
  static CoreError io_errno(std::string_view what, int os_errno);
  static CoreError decode(std::string text) { return {Kind::Decode, std::move(text), 0}; }
  static CoreError encode(std::string text) { return {Kind::Encode, std::move(text), 0}; }
  static CoreError no_frames() { return {Kind::NoFrames, {}, 0}; }
  static CoreError invalid_edit(std::string text) {
    return {Kind::InvalidEdit, std::move(text), 0};
  }
  static CoreError serialization(std::string text) {
    return {Kind::Serialization, std::move(text), 0};
  }

  Kind kind() const noexcept { return kind_; }
  /// The payload text (empty for NoFrames).
  const std::string& text() const noexcept { return text_; }
  /// errno of an Io error, 0 otherwise.
  int os_errno() const noexcept { return errno_; }
  /// The display form shown to the user after the action's name.
  std::string display() const;

  bool operator==(const CoreError&) const = default;

 private:
  CoreError(Kind kind, std::string text, int err)
      : kind_(kind), text_(std::move(text)), errno_(err) {}
  Kind kind_;
  std::string text_;
  int errno_;
};

template <typename T>
using CoreResult = std::expected<T, CoreError>;

}  // namespace vorlane::core
