/*
 * Decodes PNG bytes to RGBA through stb_image, which includes the icon built into the executable,
 * and writes RGBA images out as PNG files through stb_image_write.
 */
#include "ui/platform/app_icon.hpp"

#include <climits>

#include <stb_image.h>
#include <stb_image_write.h>

namespace vorlane::ui::platform {

std::optional<RgbaImage> decode_png(std::span<const std::uint8_t> bytes) {
  // stb_image takes the length as int, so longer input is turned away before the cast.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    return std::nullopt;
  }
  int w = 0;
  int h = 0;
  int channels = 0;
  // The last argument asks for 4 channels whatever the file holds. channels gets the file's own
  // count, which is then not used.
  stbi_uc* data =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (data == nullptr) {
    return std::nullopt;
  }
  RgbaImage img;
  img.width = w;
  img.height = h;
  // The w*h*4 bytes are copied before stbi_image_free, so the image owns its pixels.
  img.pixels.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(data);
  return img;
}

std::optional<RgbaImage> app_icon() {
  return decode_png(std::span(kAppIconPng, kAppIconPngSize));
}

bool write_png(const std::string& path, const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
    return false;
  }
  // The stride is width*4 because the rows are packed with no padding.
  return stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(),
                        image.width * 4) != 0;
}

}  // namespace vorlane::ui::platform
