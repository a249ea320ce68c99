// Feeds arbitrary bytes to the update package's ZIP reader: it must answer
// with an entry or an error text, never crash or read outside the input.

#include <cstddef>
#include <cstdint>
#include <span>

#include "update/zip_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto entry = vorlane::update::extract_zip_entry_by_suffix(bytes, "vorlane.exe");
  if (entry) {
    // Inflating stops one byte past the declared size, which is 32 bits.
    if (entry->size() > 0xFFFF'FFFFull) {
      __builtin_trap();
    }
  }
  return 0;
}
