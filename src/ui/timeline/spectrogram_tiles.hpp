#pragma once
// Spectrogram tiles of the clips in spectrogram and split view: the settings
// the effects panel edits and the App's tile cache.

#include <cstdint>

namespace vorlane::ui::timeline {

enum class ColorMap : std::uint8_t { Magma = 0, Inferno = 1, Classic = 2, Mono = 3 };

/// One record for the whole timeline; not saved with the project.
struct SpectrogramSettings {
  std::uint64_t fft_size = 1024;  ///< requested transform length
  float floor_db = -90.0f;        ///< level of the map's first colour
  float ceiling_db = -5.0f;       ///< level of the map's last colour
  ColorMap color_map = ColorMap::Magma;
  bool log_frequency = true;
};

/// The App's cache of uploaded tiles (UI thread only).
struct SpectrogramCache {};

}  // namespace vorlane::ui::timeline
