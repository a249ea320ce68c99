/*
 * Bakes fonts into a one-channel glyph atlas with stb_truetype and then turns the result into an
 * ImFontAtlas. rasterise_fonts picks each source's glyphs and measures them. It packs ImGui's
 * reserved rectangles first and the glyphs after them, into a width chosen from their total area.
 * It then renders them and records each glyph's quad and the source's metrics in the RasterAtlas;
 * a stop request can end it early. assemble_atlas then builds ImGui fonts from that result without
 * reading any font file, and reuses the positions of the reserved rectangles. reserved_atlas_rects
 * and builtin_font_source take their inputs from a scratch ImFontAtlas.
 */
#include "ui/toolkit/font_raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <imgui_internal.h>
// stb_truetype packs through stb_rect_pack's types when it sees them first,
// as the library ImGui and we link was built.
#include <stb_rect_pack.h>
#include <stb_truetype.h>

namespace vorlane::ui::toolkit {

namespace {

// Padding between glyphs, in pixels (ImGui's default).
constexpr int kGlyphPadding = 1;
// The packer's working height, far above any atlas we bake.
constexpr int kPackHeightMax = 1024 * 32;

// What packing a source needs besides its description.
struct SourceWork {
  // Points into atlas.fonts. choose_glyphs builds the work list in the same font and source order
  // that rasterise_fonts walks again at the end, so work[i] is the i-th source.
  RasterSource* source = nullptr;
  stbtt_fontinfo info{};
  // False when the source lacks bytes or ranges or stb_truetype cannot read the face; such a
  // source gets no glyphs and keeps its old metrics.
  bool usable = false;
  // rects and packed are indexed the same way as codepoints.
  std::vector<int> codepoints;  // ascending
  std::vector<stbrp_rect> rects;
  std::vector<stbtt_packedchar> packed;
};

unsigned upper_power_of_two(unsigned v) {
  // The smallest power of two at least v: 0 and 1 give 1, and 300 gives 512.
  unsigned p = 1;
  while (p < v) {
    p <<= 1;
  }
  return p;
}

// ImGui moves a font's ascent and descent one pixel away from zero, then
// cuts the fraction off (towards zero).
float rounded_metric(int unscaled, float scale) {
  // Ascent 1850 at scale 0.01 gives 18.5 + 1 = 19.5, cut to 19. Descent -450 gives -4.5 - 1 =
  // -5.5, cut to -5. Zero takes the negative branch and gives -1.
  return std::trunc(static_cast<float>(unscaled) * scale + (unscaled > 0 ? 1.0f : -1.0f));
}

// Finds the glyphs each source brings (those no source before it in the
// same font brings), in ascending code point order.
void choose_glyphs(std::vector<RasterFont>& fonts, std::vector<SourceWork>& work) {
  for (RasterFont& font : fonts) {
    // taken is kept per font, so each code point comes from the first source of the font whose
    // face has it; later sources only fill gaps.
    CodepointSet taken;
    for (RasterSource& src : font.sources) {
      SourceWork& w = work.emplace_back();
      w.source = &src;
      // Cleared even for sources skipped below, so a bake never keeps glyphs from an earlier one.
      src.glyphs.clear();
      if (!src.bytes || src.bytes->empty() || !src.ranges) {
        continue;
      }
      const int offset = stbtt_GetFontOffsetForIndex(src.bytes->data(), src.face_index);
      w.usable = offset >= 0 && stbtt_InitFont(&w.info, src.bytes->data(), offset) != 0;
      if (!w.usable) {
        continue;
      }
      CodepointSet mine;
      const std::vector<ImWchar>& r = *src.ranges;
      // Ranges are (first, last) pairs ended by a 0. The loop stops at the terminator or at an
      // unpaired trailing value.
      for (std::size_t i = 0; i + 1 < r.size() && r[i] != 0 && r[i + 1] != 0; i += 2) {
        for (unsigned c = r[i]; c <= r[i + 1]; ++c) {
          // Glyph index 0 means the face lacks the code point, so it is left for a later source.
          if (!taken.has(c) && stbtt_FindGlyphIndex(&w.info, static_cast<int>(c)) != 0) {
            taken.add(c);
            mine.add(c);
          }
        }
      }
      // Walking the set from 0 upward sorts the code points and drops duplicates, however the
      // ranges were ordered.
      for (unsigned c = 0; c <= CodepointSet::kMax; ++c) {
        if (mine.has(c)) {
          w.codepoints.push_back(static_cast<int>(c));
        }
      }
    }
  }
}

// The size of each glyph's rectangle (oversampled, padded); their total area.
std::size_t measure_glyphs(std::vector<SourceWork>& work) {
  std::size_t surface = 0;
  for (SourceWork& w : work) {
    const RasterSource& src = *w.source;
    // Sized even for empty sources, so later loops can skip a source by testing rects.empty().
    w.rects.assign(w.codepoints.size(), stbrp_rect{});
    w.packed.assign(w.codepoints.size(), stbtt_packedchar{});
    if (w.codepoints.empty()) {
      continue;
    }
    const float scale = stbtt_ScaleForPixelHeight(&w.info, src.size_pixels);
    for (std::size_t i = 0; i < w.codepoints.size(); ++i) {
      int x0 = 0;
      int y0 = 0;
      int x1 = 0;
      int y1 = 0;
      const int glyph = stbtt_FindGlyphIndex(&w.info, w.codepoints[i]);
      // The box is taken at the oversampled scale, because the bitmap is rendered that large.
      stbtt_GetGlyphBitmapBoxSubpixel(&w.info, glyph, scale * static_cast<float>(src.oversample_h),
                                      scale * static_cast<float>(src.oversample_v), 0.0f, 0.0f, &x0,
                                      &y0, &x1, &y1);
      // The extra oversample - 1 pixels are the room stb_truetype's oversampling filter widens a
      // glyph by. A 10-pixel box at oversample 2 with padding 1 gives 10 + 1 + 2 - 1 = 12.
      w.rects[i].w = static_cast<stbrp_coord>(x1 - x0 + kGlyphPadding + src.oversample_h - 1);
      w.rects[i].h = static_cast<stbrp_coord>(y1 - y0 + kGlyphPadding + src.oversample_v - 1);
      surface += static_cast<std::size_t>(w.rects[i].w) * static_cast<std::size_t>(w.rects[i].h);
    }
  }
  return surface;
}

// ImGui's choice of width for the expected surface.
int atlas_width_for(std::size_t surface) {
  // The square root is cut to a whole number first, as ImGui does.
  const int side = static_cast<int>(std::sqrt(static_cast<float>(surface))) + 1;
  for (const int w : {4096, 2048, 1024}) {
    if (static_cast<float>(side) >= static_cast<float>(w) * 0.7f) {
      return w;
    }
  }
  return 512;
}

// The glyphs' places in pixels and atlas coordinates, and the source's
// ascent and descent; `lead_ascent` is the font's (its first source's).
void place_glyphs(SourceWork& w, int width, int height, float lead_ascent) {
  RasterSource& src = *w.source;
  // Each glyph moves down by the font's lead ascent rounded to nearest, plus the source's own
  // offset. Merged sources use the lead's ascent rather than their own, so they share the lead's
  // line.
  const float off_y = src.glyph_offset_y + static_cast<float>(static_cast<int>(lead_ascent + 0.5f));
  src.glyphs.reserve(w.codepoints.size());
  for (std::size_t i = 0; i < w.codepoints.size(); ++i) {
    stbtt_aligned_quad q{};
    float x = 0.0f;
    float y = 0.0f;
    // The pen starts at 0 and no alignment is asked for, so the quad stays relative to the glyph's
    // origin.
    stbtt_GetPackedQuad(w.packed.data(), width, height, static_cast<int>(i), &x, &y, &q, 0);
    src.glyphs.push_back(RasterGlyph{static_cast<ImWchar>(w.codepoints[i]), q.x0, q.y0 + off_y,
                                     q.x1, q.y1 + off_y, q.s0, q.t0, q.s1, q.t1,
                                     w.packed[i].xadvance});
  }
}

void set_metrics(SourceWork& w) {
  RasterSource& src = *w.source;
  if (!w.usable) {
    return;
  }
  const float scale = stbtt_ScaleForPixelHeight(&w.info, src.size_pixels);
  int ascent = 0;
  int descent = 0;
  int gap = 0;
  stbtt_GetFontVMetrics(&w.info, &ascent, &descent, &gap);
  src.ascent = rounded_metric(ascent, scale);
  src.descent = rounded_metric(descent, scale);
}

}  // namespace

// Turns runs of consecutive code points into (first, last) pairs ended by a 0; {65, 66, 67, 70}
// gives 65, 67, 70, 70, 0. The inner loop leaves c on the run's last member, and the for loop's
// ++c steps past it.
std::vector<ImWchar> CodepointSet::ranges() const {
  std::vector<ImWchar> out;
  for (unsigned c = 0; c <= kMax; ++c) {
    if (has(c)) {
      out.push_back(static_cast<ImWchar>(c));
      while (c < kMax && has(c + 1)) {
        ++c;
      }
      out.push_back(static_cast<ImWchar>(c));
    }
  }
  out.push_back(0);
  return out;
}

bool rasterise_fonts(RasterAtlas& atlas, const std::stop_token& stop) {
  std::vector<SourceWork> work;
  choose_glyphs(atlas.fonts, work);
  const std::size_t surface = measure_glyphs(work);
  // Checked before any packing starts, so a stop at this point costs only the measuring.
  if (stop.stop_requested()) {
    return false;
  }

  atlas.width = atlas_width_for(surface);
  atlas.height = 0;
  stbtt_pack_context spc{};
  // The packer gets a far larger height than any bake needs and no pixels yet. The real height is
  // known only after packing, and the buffer is made to fit it.
  if (stbtt_PackBegin(&spc, nullptr, atlas.width, kPackHeightMax, 0, kGlyphPadding, nullptr) == 0) {
    return false;
  }
  // Using the stb_rect_pack context directly puts the reserved rectangles and every source's
  // rectangles in one packer before anything is rendered.
  auto* packer = static_cast<stbrp_context*>(spc.pack_info);
  // ImGui's own rectangles first, in the top left corner.
  std::vector<stbrp_rect> reserved(atlas.reserved.size(), stbrp_rect{});
  for (std::size_t i = 0; i < reserved.size(); ++i) {
    reserved[i].w = static_cast<stbrp_coord>(atlas.reserved[i].width);
    reserved[i].h = static_cast<stbrp_coord>(atlas.reserved[i].height);
  }
  if (!reserved.empty()) {
    stbrp_pack_rects(packer, reserved.data(), static_cast<int>(reserved.size()));
  }
  for (std::size_t i = 0; i < reserved.size(); ++i) {
    // A reserved rectangle that does not fit keeps its old position and does not count towards the
    // height.
    if (reserved[i].was_packed) {
      atlas.reserved[i].x = reserved[i].x;
      atlas.reserved[i].y = reserved[i].y;
      atlas.height = std::max(atlas.height, reserved[i].y + reserved[i].h);
    }
  }
  for (SourceWork& w : work) {
    if (w.rects.empty()) {
      continue;
    }
    // Each call continues in the same packer, so no two sources overlap.
    stbrp_pack_rects(packer, w.rects.data(), static_cast<int>(w.rects.size()));
    for (const stbrp_rect& r : w.rects) {
      if (r.was_packed) {
        atlas.height = std::max(atlas.height, r.y + r.h);
      }
    }
  }

  // A packed height of 300 becomes 512, and an atlas with nothing packed becomes 1 pixel high.
  atlas.height = static_cast<int>(upper_power_of_two(static_cast<unsigned>(atlas.height)));
  // Zeroed, so any pixel no glyph covers is transparent.
  atlas.pixels.assign(static_cast<std::size_t>(atlas.width) * atlas.height, 0);
  spc.pixels = atlas.pixels.data();
  // Rendering writes through spc.pixels with the stride set at PackBegin, which is the width, so
  // only the buffer and the real height change here.
  spc.height = atlas.height;
  bool stopped = false;
  for (SourceWork& w : work) {
    if (w.rects.empty()) {
      continue;
    }
    // The longest step of a bake: the one place worth looking for a stop.
    if (stop.stop_requested()) {
      stopped = true;
      break;
    }
    const RasterSource& src = *w.source;
    stbtt_pack_range range{};
    range.font_size = src.size_pixels;
    range.array_of_unicode_codepoints = w.codepoints.data();
    range.num_chars = static_cast<int>(w.codepoints.size());
    range.chardata_for_range = w.packed.data();
    range.h_oversample = static_cast<unsigned char>(src.oversample_h);
    range.v_oversample = static_cast<unsigned char>(src.oversample_v);
    // Renders into the rectangles packed above and fills w.packed with each glyph's atlas box and
    // advance, in code point order.
    stbtt_PackFontRangesRenderIntoRects(&spc, &w.info, &range, 1, w.rects.data());
  }
  // Called on a stop as well, so the packer's memory is freed either way.
  stbtt_PackEnd(&spc);
  if (stopped) {
    // After a stop the atlas has a size and partly drawn pixels, but every source's glyph list is
    // still empty from choose_glyphs.
    return false;
  }

  std::size_t i = 0;
  for (RasterFont& font : atlas.fonts) {
    float lead_ascent = 0.0f;
    for (std::size_t s = 0; s < font.sources.size(); ++s, ++i) {
      // Metrics come first because place_glyphs needs the ascent of source 0.
      set_metrics(work[i]);
      if (s == 0) {
        lead_ascent = font.sources[0].ascent;
      }
      place_glyphs(work[i], atlas.width, atlas.height, lead_ascent);
    }
  }
  return true;
}

std::vector<ImFont*> assemble_atlas(ImFontAtlas& atlas, const RasterAtlas& raster) {
  // Drops the fonts and texture data of any earlier build.
  atlas.Clear();
  atlas.TexID = nullptr;  // to be uploaded anew
  // The glyphs are already rasterised: the configs need no font file, only
  // something for ImGui to hold (one byte, freed with the input data below).
  static const unsigned char kNoFile = 0;
  std::vector<ImFont*> leads;
  leads.reserve(raster.fonts.size());
  for (const RasterFont& font : raster.fonts) {
    ImFont* lead = nullptr;
    for (const RasterSource& src : font.sources) {
      ImFontConfig cfg;
      cfg.FontData = const_cast<unsigned char*>(&kNoFile);
      cfg.FontDataSize = 1;
      cfg.FontDataOwnedByAtlas = false;
      cfg.FontNo = src.face_index;
      cfg.SizePixels = src.size_pixels;
      cfg.OversampleH = src.oversample_h;
      cfg.OversampleV = src.oversample_v;
      cfg.PixelSnapH = src.pixel_snap_h;
      cfg.GlyphOffset = ImVec2(0.0f, src.glyph_offset_y);
      cfg.EllipsisChar = src.ellipsis;
      // The first source creates the font and the later ones merge into it; leads holds that first
      // font for each RasterFont, or null when a font has no sources.
      cfg.MergeMode = lead != nullptr;
      ImFont* f = atlas.AddFont(&cfg);
      if (lead == nullptr) {
        lead = f;
      }
    }
    leads.push_back(lead);
  }

  // The assert compares ImGui's own rectangles with the ones reserved_atlas_rects counted on a
  // scratch atlas. The loop reads only as far as both lists go.
  ImFontAtlasBuildInit(&atlas);
  IM_ASSERT(atlas.CustomRects.Size == static_cast<int>(raster.reserved.size()));
  for (int i = 0; i < atlas.CustomRects.Size && i < static_cast<int>(raster.reserved.size()); ++i) {
    atlas.CustomRects[i].X = static_cast<unsigned short>(raster.reserved[i].x);
    atlas.CustomRects[i].Y = static_cast<unsigned short>(raster.reserved[i].y);
  }
  atlas.TexWidth = raster.width;
  atlas.TexHeight = raster.height;
  atlas.TexUvScale =
      ImVec2(1.0f / static_cast<float>(raster.width), 1.0f / static_cast<float>(raster.height));
  // Allocated with ImGui's allocator, so the atlas can free the pixels itself.
  atlas.TexPixelsAlpha8 = static_cast<unsigned char*>(IM_ALLOC(raster.pixels.size()));
  std::memcpy(atlas.TexPixelsAlpha8, raster.pixels.data(), raster.pixels.size());

  int cfg_index = 0;
  for (const RasterFont& font : raster.fonts) {
    for (const RasterSource& src : font.sources) {
      // ConfigData is in AddFont order, so cfg_index walks the same sources as the loops above;
      // cfg.DstFont is the font AddFont chose.
      ImFontConfig& cfg = atlas.ConfigData[cfg_index++];
      ImFontAtlasBuildSetupFont(&atlas, cfg.DstFont, &cfg, src.ascent, src.descent);
      for (const RasterGlyph& g : src.glyphs) {
        // The glyph positions already include the source's offset and the lead ascent from
        // place_glyphs.
        cfg.DstFont->AddGlyph(&cfg, g.codepoint, g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1,
                              g.advance_x);
      }
    }
  }
  // Lets ImGui finish the fonts and draw into its reserved rectangles within the texture set
  // above.
  ImFontAtlasBuildFinish(&atlas);
  atlas.TexReady = true;
  atlas.ClearInputData();
  return leads;
}

std::vector<AtlasRect> reserved_atlas_rects() {
  ImFontAtlas scratch;
  // A scratch atlas is used only to learn the sizes of ImGui's own rectangles; their positions are
  // filled in later by rasterise_fonts.
  ImFontAtlasBuildInit(&scratch);
  std::vector<AtlasRect> out;
  for (const ImFontAtlasCustomRect& r : scratch.CustomRects) {
    out.push_back(AtlasRect{r.Width, r.Height, 0, 0});
  }
  return out;
}

RasterSource builtin_font_source() {
  ImFontAtlas scratch;
  ImFontConfig size_only;
  scratch.AddFontDefault(&size_only);
  const ImFontConfig& cfg = scratch.ConfigData[0];
  RasterSource src;
  const auto* data = static_cast<const unsigned char*>(cfg.FontData);
  // The bytes are copied because the scratch atlas owns its data and is destroyed on return.
  src.bytes = std::make_shared<const FontBytes>(data, data + cfg.FontDataSize);
  src.face_index = cfg.FontNo;
  src.oversample_h = cfg.OversampleH;
  src.oversample_v = cfg.OversampleV;
  src.pixel_snap_h = cfg.PixelSnapH;
  src.ellipsis = cfg.EllipsisChar;
  auto ranges = std::make_shared<std::vector<ImWchar>>();
  // The ranges are copied pair by pair and closed with a 0, the layout choose_glyphs reads.
  for (const ImWchar* r = cfg.GlyphRanges; r != nullptr && r[0] != 0; r += 2) {
    ranges->push_back(r[0]);
    ranges->push_back(r[1]);
  }
  ranges->push_back(0);
  src.ranges = std::move(ranges);
  return src;
}

RasterSource builtin_font_at(const RasterSource& builtin, float size_pixels) {
  RasterSource src = builtin;
  src.size_pixels = size_pixels;
  // ImGui sets its built-in font one pixel lower per 13 pixels of size.
  src.glyph_offset_y = std::floor(size_pixels / 13.0f);
  return src;
}

}  // namespace vorlane::ui::toolkit
