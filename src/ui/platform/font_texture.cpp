/*
 * Uploads ImGui's font atlas as a GL texture, points the atlas at it and frees the previous
 * texture and the atlas's CPU pixels. On GL 3.3 or later the atlas goes up as one channel with a
 * swizzle; on older contexts it goes up as RGBA.
 */
#include "ui/platform/font_texture.hpp"

#include <cstdint>

#include <SDL_opengl.h>

#include "ui/platform/gl_texture.hpp"

namespace vorlane::ui::platform {

namespace {

/// Texture swizzles are core from OpenGL 3.3.
bool has_texture_swizzle() {
  // The version queries exist only from GL 3.0; on an older context glGetIntegerv leaves the
  // values unchanged, and their zero start reads as too old.
  GLint major = 0;
  GLint minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  return major > 3 || (major == 3 && minor >= 3);
}

}  // namespace

FontTexture::~FontTexture() {
  if (id_ != 0) {
    const GLuint tex = id_;
    glDeleteTextures(1, &tex);
  }
}

bool FontTexture::upload(ImFontAtlas& atlas) {
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
  if (pixels == nullptr || width <= 0 || height <= 0) {
    return false;
  }
  GLuint tex = 0;
  if (has_texture_swizzle()) {
    // Red, green and blue read as one and alpha reads the red channel's coverage, which is what
    // the RGBA upload holds.
    static const GLint white_with_coverage[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    tex = create_gl_texture({width, height, GL_R8, GL_RED, 1, pixels, white_with_coverage});
  } else {
    // The fallback reads the atlas again as RGBA, four bytes per pixel.
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    tex = create_gl_texture({width, height, GL_RGBA, GL_RGBA, 4, pixels, nullptr});
  }
  if (tex == 0) {
    return false;
  }
  // The old texture is deleted only after the new one exists, so a failed upload keeps the old
  // one.
  if (id_ != 0) {
    const GLuint old = id_;
    glDeleteTextures(1, &old);
  }
  id_ = tex;
  atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(tex)));
  // The CPU pixels are freed here, so a later upload has to rebuild the atlas.
  atlas.ClearTexData();
  return true;
}

}  // namespace vorlane::ui::platform
