/*
 * Creates one linearly filtered, edge-clamped 2D texture from the given pixels. The caller's
 * texture binding and unpack alignment are saved first and restored afterwards.
 */
#include "ui/platform/gl_texture.hpp"

#include <SDL_opengl.h>

namespace vorlane::ui::platform {

unsigned int create_gl_texture(const GlTexturePixels& pixels) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  if (tex == 0) {
    return 0;
  }
  // The saved binding and alignment are restored at the end, so the renderer's own GL state is
  // left as it was.
  GLint last_texture = 0;
  GLint last_alignment = 4;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &last_texture);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &last_alignment);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // One-channel rows need an alignment of 1 when the width is not a multiple of 4; for example,
  // 513 bytes per row would be read wrongly at 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, pixels.alignment);
  glTexImage2D(GL_TEXTURE_2D, 0, pixels.internal_format, pixels.width, pixels.height, 0,
               pixels.format, GL_UNSIGNED_BYTE, pixels.data);
  if (pixels.swizzle != nullptr) {
    // The swizzle applies to the bound texture, so it is set before the old binding is restored.
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, pixels.swizzle);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, last_alignment);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(last_texture));
  return tex;
}

}  // namespace vorlane::ui::platform
