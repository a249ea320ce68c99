#pragma once
// The error of every fallible engine operation, and its display text. The
// engine keeps the display text of its last failed open; the shell shows it.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "core/error.hpp"

namespace vorlane::engine {

class EngineError {
 public:
  enum class Kind : std::uint8_t { Core, NoOutputDevice, NoInputDevice, Stream };

  static EngineError core(core::CoreError e) { return EngineError(Kind::Core, std::move(e), {}); }
  static EngineError no_output_device() { return EngineError(Kind::NoOutputDevice, {}, {}); }
  static EngineError no_input_device() { return EngineError(Kind::NoInputDevice, {}, {}); }
  /// A failure of the device layer or of a thread start, with its text.
  static EngineError stream(std::string text) {
    return EngineError(Kind::Stream, std::nullopt, std::move(text));
  }

  Kind kind() const noexcept { return kind_; }
  /// The wrapped error of a `Core` failure.
  const std::optional<core::CoreError>& core_error() const noexcept { return core_; }
  /// The carried text of a `Stream` failure (empty otherwise).
  const std::string& text() const noexcept { return text_; }

  bool operator==(const EngineError&) const = default;

 private:
  EngineError(Kind kind, std::optional<core::CoreError> core, std::string text)
      : kind_(kind), core_(std::move(core)), text_(std::move(text)) {}
  Kind kind_;
  std::optional<core::CoreError> core_;
  std::string text_;
};

template <typename T>
using EngineResult = std::expected<T, EngineError>;

/// The display text: "Core error: " + the core error's text, "No CoreAudio
/// output device available", "No CoreAudio input device available", or
/// "Audio stream error: " + the carried text.
std::string engine_error_text(const EngineError& e);

}  // namespace vorlane::engine
