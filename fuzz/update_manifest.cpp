// Feeds arbitrary bytes to the update manifest reader, then builds the check
// result from whatever it accepted: every input must end in a manifest or an
// error text, never a crash.

#include <cstddef>
#include <cstdint>
#include <span>

#include "update/update_check.hpp"
#include "update/update_manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto manifest = vorlane::update::read_update_manifest(std::span(data, size));
  if (manifest) {
    const auto result = vorlane::update::make_update_check_result(*manifest);
    // A required update is always an available one.
    if (result.update_required && !result.update_available) {
      __builtin_trap();
    }
  } else if (manifest.error().empty()) {
    __builtin_trap();
  }
  return 0;
}
