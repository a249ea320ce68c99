// Feeds arbitrary bytes to the update manifest reader, then builds the check
// result from whatever it accepted: every input must end in a manifest or an
// error text, never a crash.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/update_check.hpp"
#include "core/update_manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto manifest = vorlane::core::read_update_manifest(std::span(data, size));
  if (manifest) {
    const auto result = vorlane::core::make_update_check_result(*manifest);
    // A required update is always an available one.
    if (result.update_required && !result.update_available) {
      __builtin_trap();
    }
  } else if (manifest.error().empty()) {
    __builtin_trap();
  }
  return 0;
}
