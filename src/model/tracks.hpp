#pragma once
// Track-level edits of the Timeline: a new track for an asset, a new empty
// track, and setting a point of a track's volume envelope. UI thread only.

#include <array>
#include <cstdint>
#include <string>

#include "model/timeline.hpp"

namespace vorlane::model {

/// Colours of new tracks, picked by (index of the new track) mod 8.
inline constexpr std::array<Rgb, 8> kTrackPalette{{
    {66, 165, 245},
    {102, 187, 106},
    {255, 167, 38},
    {171, 71, 188},
    {239, 83, 80},
    {38, 198, 218},
    {236, 64, 122},
    {156, 204, 101},
}};

/// A track with the new-track values (fresh id, gain 0, pan 0, height 136,
/// waveform view, switches off, default effects, palette colour of `index`),
/// no clips and no envelope. Takes one id; changes no project.
Track make_new_track(std::string name, std::size_t index);

/// Appends a track named after `asset` holding one clip of the whole asset at
/// `position`, as one undoable edit. The track id is taken before the clip
/// id. Returns the track id. Accepts an empty asset (a clip of length 0).
std::uint64_t add_track(Timeline& tl, AssetHandle asset, std::uint64_t position);

/// Appends an empty track named `name`, as one undoable edit. Returns its id.
std::uint64_t add_default_track(Timeline& tl, std::string name);

/// Sets the envelope point at `frame` (gain clamped to -60..+12 dB), replacing
/// the gain of a point already at that frame. Returns the point's index. Takes
/// no undo snapshot and leaves revision and modified to the caller.
std::size_t set_automation_point(Track& track, std::uint64_t frame, float gain_db);

}  // namespace vorlane::model
