#pragma once
// The font atlas's GPU texture. The atlas is coverage only, so it goes up as
// one channel that a texture swizzle turns into white with that alpha (what
// ImGui's RGBA upload holds, at a quarter of the memory); a context without
// swizzles gets RGBA. After the upload the atlas's CPU pixels are dropped:
// the glyphs stay, the texture is the only copy of the pixels.
//
// UI thread only, with the GL context current; freed before the context.

#include <imgui.h>

namespace vorlane::ui::platform {

class FontTexture {
 public:
  FontTexture() = default;
  ~FontTexture();
  FontTexture(const FontTexture&) = delete;
  FontTexture& operator=(const FontTexture&) = delete;

  /// Uploads `atlas` (built first when it has no pixels), points its texture
  /// id at the upload, frees the texture uploaded before and the atlas's CPU
  /// pixels. False when GL gave no texture (the old one stays).
  bool upload(ImFontAtlas& atlas);

 private:
  unsigned int id_ = 0;
};

}  // namespace vorlane::ui::platform
