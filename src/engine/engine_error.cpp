#include "engine/engine_error.hpp"

namespace vorlane::engine {

std::string engine_error_text(const EngineError& e) {
  switch (e.kind()) {
    case EngineError::Kind::Core:
      return "Core error: " + (e.core_error() ? e.core_error()->display() : std::string());
    case EngineError::Kind::NoOutputDevice:
      // The wording names another platform's audio system everywhere; it is
      // the text users and logs know.
      return "No CoreAudio output device available";
    case EngineError::Kind::NoInputDevice:
      return "No CoreAudio input device available";
    case EngineError::Kind::Stream:
      return "Audio stream error: " + e.text();
  }
  return e.text();
}

}  // namespace vorlane::engine
