// Fuzz target: manifest bytes through the strict JSON reader. Any input gives
// a manifest or an error; a manifest that reads is written again and must
// read back, so every file the program saves can be opened.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "project/project_manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto manifest = vorlane::project::read_project_manifest(bytes);
  if (!manifest) {
    // Every error names its position.
    if (manifest.error().message.empty() || manifest.error().line == 0) {
      std::abort();
    }
    return 0;
  }
  const std::string written = vorlane::project::write_project_manifest(*manifest);
  auto again = vorlane::project::read_project_manifest(written);
  if (!again) {
    std::abort();
  }
  if (vorlane::project::write_project_manifest(*again).size() == 0) {
    std::abort();
  }
  return 0;
}
