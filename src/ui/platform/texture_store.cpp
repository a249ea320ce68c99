/*
 * Handles carry a deleter that, while the ledger exists and is open, queues the texture id for the
 * store's collect and lowers the live count; the info itself is deleted in every case. The fake
 * store hands out counting ids. The GL store records every allocated texture in all_, frees queued
 * ones in collect after rendering and all of them in close. After close, releases queue nothing
 * and uploads are refused.
 */
#include "ui/platform/texture_store.hpp"

#include <algorithm>

#include <SDL_opengl.h>

#include "ui/platform/gl_texture.hpp"

namespace vorlane::ui::platform {

namespace {
// Sizes multiply in size_t, so 16384 × 16384 × 4 cannot overflow; a 2 × 3 image needs exactly 24
// bytes.
bool size_ok(int width, int height, std::span<const std::uint8_t> rgba) {
  return width > 0 && height > 0 && width <= 16384 && height <= 16384 &&
         rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}
}  // namespace

TextureHandle make_texture_handle(const std::shared_ptr<TextureLedger>& ledger, std::string name,
                                  int width, int height, std::uintptr_t id) {
  auto* info = new TextureInfo{std::move(name), width, height, reinterpret_cast<ImTextureID>(id)};
  ++ledger->live;
  // Weak, so a handle outliving the store neither keeps the ledger nor queues into one that is
  // gone.
  std::weak_ptr<TextureLedger> weak = ledger;
  return TextureHandle(info, [weak, id](const TextureInfo* t) {
    if (auto l = weak.lock(); l && l->open) {
      l->to_free.push_back(id);
      --l->live;
    }
    delete t;
  });
}

// ---- fake ------------------------------------------------------------------------

FakeTextureStore::FakeTextureStore() : ledger_(std::make_shared<TextureLedger>()) {}

TextureHandle FakeTextureStore::upload(std::string name, int width, int height,
                                       std::span<const std::uint8_t> rgba) {
  if (!size_ok(width, height, rgba)) {
    return nullptr;
  }
  ++uploads_;
  // next_ starts at 1, so ids run 1, 2, 3 and never give a null ImTextureID.
  return make_texture_handle(ledger_, std::move(name), width, height, next_++);
}

std::size_t FakeTextureStore::collect() {
  const std::size_t n = ledger_->to_free.size();
  ledger_->to_free.clear();
  return n;
}

// ---- OpenGL -------------------------------------------------------------------------

GlTextureStore::GlTextureStore() : ledger_(std::make_shared<TextureLedger>()) {}

GlTextureStore::~GlTextureStore() {
  // The owner closes the store while the context is current; a store that
  // was never closed only forgets its textures (no context to free them in).
  ledger_->open = false;
}

TextureHandle GlTextureStore::upload(std::string name, int width, int height,
                                     std::span<const std::uint8_t> rgba) {
  if (!ledger_->open || !size_ok(width, height, rgba)) {
    return nullptr;
  }
  const GLuint tex = create_gl_texture({width, height, GL_RGBA, GL_RGBA, 4, rgba.data(), nullptr});
  // 0 is OpenGL's name for no texture, the creation's failure.
  if (tex == 0) {
    return nullptr;
  }
  all_.push_back(tex);
  return make_texture_handle(ledger_, std::move(name), width, height, tex);
}

void GlTextureStore::collect() {
  for (std::uintptr_t id : ledger_->to_free) {
    const auto tex = static_cast<GLuint>(id);
    glDeleteTextures(1, &tex);
    // Dropped from all_ so that close does not delete the same name a second time.
    all_.erase(std::remove(all_.begin(), all_.end(), id), all_.end());
  }
  ledger_->to_free.clear();
}

void GlTextureStore::close() {
  if (!ledger_->open) {
    return;
  }
  for (std::uintptr_t id : all_) {
    const auto tex = static_cast<GLuint>(id);
    glDeleteTextures(1, &tex);
  }
  all_.clear();
  // Queued ids are also in all_ and were just deleted above, so the queue is only forgotten.
  ledger_->to_free.clear();
  ledger_->open = false;
}

}  // namespace vorlane::ui::platform
