#pragma once
// The three-track demonstration: a chirp sweep, a 440 Hz sine and a noise
// floor, five seconds each at the project's rate, each synthesised into a
// new sample cache file and added as a track of its own.
//
// UI thread only; the signals are streamed in 2048-frame blocks, so any
// project rate works without holding the whole signal in memory.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/asset.hpp"
#include "model/sample_cache.hpp"
#include "model/timeline.hpp"
#include "ui/toolkit/language.hpp"

namespace vorlane::ui::shell {

/// Frames of each demo signal: max(1, round(5 * rate)).
std::uint64_t demo_frames(std::uint32_t rate) noexcept;

/// Sample i of the 440 Hz sine at `rate`.
float demo_sine_sample(std::uint64_t i, std::uint32_t rate) noexcept;

/// The three demo assets in table order (chirp, sine, noise), or none when
/// any of them failed (those already made are released).
std::optional<std::array<model::AssetHandle, 3>> make_demo_assets(
    std::uint32_t rate, const model::SinkOpener& open_sink = model::open_cache_sink);

/// Adds the three demo tracks (each an undoable edit) with their clips at
/// frame 0; the chirp's track shows the split view. Returns the chirp
/// track's id, or none (and no change) when an asset could not be made.
std::optional<std::uint64_t> add_demo_tracks(
    model::Timeline& project, const model::SinkOpener& open_sink = model::open_cache_sink);

/// The toast after the demo loaded.
extern const toolkit::LocalText kDemoLoadedText;

std::vector<toolkit::LocalText> demo_clip_texts();

}  // namespace vorlane::ui::shell
