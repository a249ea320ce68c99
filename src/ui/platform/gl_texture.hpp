#pragma once
// Creating one 2D texture in the current GL context: the one home of the
// filtering, edge and unpack rules the font texture and the texture store
// share. UI thread only, with the GL context current.

namespace vorlane::ui::platform {

/// What goes up: `width` x `height` pixels of `format` (GL_RED or GL_RGBA,
/// unsigned bytes, rows `alignment`-aligned) stored as `internal_format`;
/// `swizzle` (four GL channel names) when the texture reads its channels
/// remapped, else null.
struct GlTexturePixels {
  int width = 0;
  int height = 0;
  int internal_format = 0;
  unsigned int format = 0;
  int alignment = 4;
  const void* data = nullptr;
  const int* swizzle = nullptr;
};

/// A new texture holding `pixels`, sampled linearly with its edges clamped;
/// the texture binding and the unpack alignment are as they were before.
/// 0 when GL gave no texture.
unsigned int create_gl_texture(const GlTexturePixels& pixels);

}  // namespace vorlane::ui::platform
