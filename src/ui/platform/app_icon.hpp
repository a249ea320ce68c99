#pragma once
// The window icon built into the executable (a 256 x 256 PNG with alpha) and
// the PNG helpers the window needs: decoding the icon, writing screenshots.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorlane::ui::platform {

extern const unsigned char kAppIconPng[];
extern const std::size_t kAppIconPngSize;

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // rows top to bottom, 4 bytes per pixel
};

/// Decodes PNG bytes to RGBA; none when they are not a PNG it can read.
std::optional<RgbaImage> decode_png(std::span<const std::uint8_t> bytes);

/// The built-in icon, decoded.
std::optional<RgbaImage> app_icon();

/// Writes `image` as a PNG file; false on failure.
bool write_png(const std::string& path, const RgbaImage& image);

}  // namespace vorlane::ui::platform
