#pragma once
// GPU textures for images the panels draw (spectrogram tiles). Used on the UI
// thread only. A handle is shared; when the last copy goes, the texture is
// not deleted at once but after the frame's draw data was rendered, so a
// texture drawn this frame stays valid until then. Every texture is freed
// before the GL context goes.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <imgui.h>

namespace vorlane::ui::platform {

struct TextureInfo {
  std::string name;
  int width = 0;
  int height = 0;
  ImTextureID id = nullptr;
};

using TextureHandle = std::shared_ptr<const TextureInfo>;

class TextureStore {
 public:
  virtual ~TextureStore() = default;
  /// Uploads `rgba` (width × height × 4 bytes, rows top to bottom) with
  /// linear filtering and clamp-to-edge wrapping. Null when the size is
  /// wrong or the upload failed.
  virtual TextureHandle upload(std::string name, int width, int height,
                               std::span<const std::uint8_t> rgba) = 0;
};

/// Bookkeeping shared by the store and its handles' deleters: the handles
/// may outlive the store.
struct TextureLedger {
  std::vector<std::uintptr_t> to_free;  // released handles, freed after render
  std::size_t live = 0;
  bool open = true;
};

/// Fake store for tests: hands out increasing ids and counts.
class FakeTextureStore final : public TextureStore {
 public:
  FakeTextureStore();
  TextureHandle upload(std::string name, int width, int height,
                       std::span<const std::uint8_t> rgba) override;
  /// The end-of-frame step: forgets released ids.
  std::size_t collect();
  std::size_t live() const { return ledger_->live; }
  std::size_t pending_free() const { return ledger_->to_free.size(); }
  int uploads() const { return uploads_; }

 private:
  std::shared_ptr<TextureLedger> ledger_;
  std::uintptr_t next_ = 1;
  int uploads_ = 0;
};

/// The OpenGL store.
class GlTextureStore final : public TextureStore {
 public:
  GlTextureStore();
  ~GlTextureStore() override;
  TextureHandle upload(std::string name, int width, int height,
                       std::span<const std::uint8_t> rgba) override;
  /// After RenderDrawData: frees the textures released since the last call.
  void collect();
  /// Before the GL context goes: frees everything; later releases do nothing.
  void close();

 private:
  std::shared_ptr<TextureLedger> ledger_;
  std::vector<std::uintptr_t> all_;  // every texture still allocated
};

/// Makes a handle whose release queues `id` on `ledger` (shared logic).
TextureHandle make_texture_handle(const std::shared_ptr<TextureLedger>& ledger, std::string name,
                                  int width, int height, std::uintptr_t id);

}  // namespace vorlane::ui::platform
