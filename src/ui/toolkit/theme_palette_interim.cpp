/*
 * Builds the same two palettes as positional aggregates in ThemePalette's field order, with a
 * local hex helper that splits 0xRRGGBB into bytes at alpha 255.
 */
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::toolkit {

namespace {
constexpr Color32 hex(std::uint32_t v) {
  // Each cast keeps only the low byte of its shift, so 0xAABBCC gives AA, BB, CC in that order.
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v), 255};
}
}  // namespace

ThemePalette theme_palette(bool dark) {
  if (dark) {
    // Positional: the 22 colours follow the struct's declaration order and the trailing bool is
    // dark, so any change to the field order must be made here too.
    return {hex(0x18191C), hex(0x1C1D21), hex(0x222428), hex(0x1E2024), hex(0x2A2C32),
            hex(0x141518), hex(0x34373E), hex(0x3C4048), hex(0x34373F), hex(0x484C56),
            hex(0x22242A), hex(0x2E3138), hex(0xECEDF0), hex(0xA8ACB4), hex(0x70757E),
            hex(0xEA580C), hex(0x3B82F6), hex(0x22C55E), hex(0xEAB308), hex(0xEF4444),
            hex(0x3B82F6), hex(0xF4722B), true};
  }
  return {hex(0xFAFAF9), hex(0xF4F4F1), hex(0xEBEBE8), hex(0xF2F2EF), hex(0xFFFFFF), hex(0xE1E1DC),
          hex(0xE8E8E4), hex(0xDEDED9), hex(0xD4D4CE), hex(0xB8B8B1), hex(0xE8E8E3), hex(0xD6D6D0),
          hex(0x18181B), hex(0x52525B), hex(0x84848C), hex(0xD9480F), hex(0x1D63ED), hex(0x16A34A),
          hex(0xD97706), hex(0xDC2626), hex(0x2563EB), hex(0xD9480F), false};
}

}  // namespace vorlane::ui::toolkit
