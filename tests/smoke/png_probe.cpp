// Prints a PNG's size and the colour of a few pixels, for the window smoke
// test: "<width> <height>" then "<x> <y> RRGGBB" per point asked for, and
// "#RRGGBB <count>" per colour asked for (pixels of exactly that colour).
//   png_probe shot.png [x y | #RRGGBB]...

#include "ui/platform/app_icon.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: png_probe file.png [x y]... [#RRGGBB]...\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  const auto img = vorlane::ui::platform::decode_png(bytes);
  if (!img) {
    std::fprintf(stderr, "png_probe: %s is not a readable PNG\n", argv[1]);
    return 1;
  }
  std::printf("%d %d\n", img->width, img->height);
  for (int i = 2; i + 1 < argc && argv[i][0] != '#'; i += 2) {
    const int x = std::atoi(argv[i]);
    const int y = std::atoi(argv[i + 1]);
    if (x < 0 || y < 0 || x >= img->width || y >= img->height) {
      std::printf("%d %d outside\n", x, y);
      continue;
    }
    const std::uint8_t* p = &img->pixels[(static_cast<std::size_t>(y) * img->width + x) * 4];
    std::printf("%d %d %02X%02X%02X\n", x, y, p[0], p[1], p[2]);
  }
  for (int i = 2; i < argc; ++i) {
    if (argv[i][0] != '#') {
      continue;
    }
    const unsigned long want = std::strtoul(argv[i] + 1, nullptr, 16);
    std::size_t count = 0;
    for (std::size_t p = 0; p + 3 < img->pixels.size(); p += 4) {
      const unsigned long rgb = (static_cast<unsigned long>(img->pixels[p]) << 16) |
                                (static_cast<unsigned long>(img->pixels[p + 1]) << 8) |
                                img->pixels[p + 2];
      count += rgb == want ? 1 : 0;
    }
    std::printf("%s %zu\n", argv[i], count);
  }
  return 0;
}
