#pragma once
// A font atlas rasterised without ImGui, and ImGui's atlas assembled from
// the result.
//
// Design notes:
// - `rasterise_fonts` is the slow part of a bake (finding, packing and
//   rendering every glyph) and uses stb_truetype and stb_rect_pack alone. It
//   touches no ImGui state, so it may run on any thread while the UI thread
//   draws: every allocation through ImGui bumps a counter in the current
//   context, unsynchronised, so a bake through ImGui's own builder on another
//   thread would race with every frame.
// - `assemble_atlas` runs on the UI thread: it makes ImGui's fonts and glyph
//   tables from the result and copies the pixels in (a few milliseconds).
// - The steps and their arithmetic are those of ImGui's own stb_truetype
//   builder, so a font looks the same whichever way it was baked.
// - What ImGui keeps in every atlas for itself (the white pixel, its mouse
//   cursors, the anti-aliased line strips) is packed here as rectangles of
//   the sizes the UI thread asked ImGui for (`reserved_atlas_rects`), and
//   drawn by ImGui when the atlas is assembled.

#include <cstdint>
#include <memory>
#include <stop_token>
#include <vector>

#include <imgui.h>

namespace vorlane::ui::toolkit {

using FontBytes = std::vector<unsigned char>;

/// A set of the code points ImGui can draw (0 to 0xFFFF), without ImGui.
class CodepointSet {
 public:
  static constexpr unsigned kMax = IM_UNICODE_CODEPOINT_MAX;
  CodepointSet() : bits_(kMax / 32 + 1, 0) {}
  bool has(unsigned c) const { return c <= kMax && ((bits_[c >> 5] >> (c & 31)) & 1u) != 0; }
  void add(unsigned c) {
    if (c <= kMax) {
      bits_[c >> 5] |= 1u << (c & 31);
    }
  }
  /// The set as ImGui's zero-terminated pairs of first and last code point.
  std::vector<ImWchar> ranges() const;

 private:
  std::vector<std::uint32_t> bits_;
};

/// One glyph as rasterised: its quad in pixels from the pen at the line's
/// top, its place in the atlas, its advance in pixels.
struct RasterGlyph {
  ImWchar codepoint = 0;
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
  float advance_x = 0.0f;
};

/// One source of a font: a face of a font file at a pixel size. The first
/// source leads (its metrics are the font's); later ones add only the glyphs
/// the sources before them lack.
struct RasterSource {
  // ---- what to rasterise ----
  std::shared_ptr<const FontBytes> bytes;
  int face_index = 0;
  float size_pixels = 0.0f;
  int oversample_h = 2;
  int oversample_v = 1;
  bool pixel_snap_h = false;
  float glyph_offset_y = 0.0f;  ///< in pixels
  /// The font's ellipsis character; -1 lets ImGui pick one.
  ImWchar ellipsis = static_cast<ImWchar>(-1);
  /// The code points wanted, as ImGui's zero-terminated pairs.
  std::shared_ptr<const std::vector<ImWchar>> ranges;
  // ---- what came out ----
  float ascent = 0.0f;  ///< in pixels, rounded as ImGui rounds them
  float descent = 0.0f;
  std::vector<RasterGlyph> glyphs;
};

struct RasterFont {
  std::vector<RasterSource> sources;
};

/// A rectangle of the atlas: its size in, its place out.
struct AtlasRect {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
};

struct RasterAtlas {
  std::vector<RasterFont> fonts;
  /// ImGui's own rectangles (`reserved_atlas_rects`), packed first.
  std::vector<AtlasRect> reserved;
  int width = 0;                      ///< in pixels
  int height = 0;                     ///< in pixels
  std::vector<unsigned char> pixels;  ///< Alpha8, width x height
};

/// Rasterises every source of `atlas.fonts` into `atlas`'s pixels and packs
/// `atlas.reserved`. Any thread. A source whose data is no font adds no
/// glyph. False (and the atlas unusable) when `stop` was asked for first.
bool rasterise_fonts(RasterAtlas& atlas, const std::stop_token& stop = {});

/// UI thread: replaces the fonts of `atlas` with the rasterised ones, pixels
/// included, and builds their glyph tables. The lead ImFont of each font, in
/// order. The result's input data is not kept.
std::vector<ImFont*> assemble_atlas(ImFontAtlas& atlas, const RasterAtlas& raster);

/// UI thread: the rectangles ImGui keeps for itself in every atlas.
std::vector<AtlasRect> reserved_atlas_rects();

/// UI thread: ImGui's built-in font as a source template (its file and how
/// ImGui bakes it, at no size yet), for when no font file can be read.
RasterSource builtin_font_source();

/// The built-in font's source at `size_pixels`.
RasterSource builtin_font_at(const RasterSource& builtin, float size_pixels);

}  // namespace vorlane::ui::toolkit
