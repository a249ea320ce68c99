#pragma once
// Cuts the project's length into named segments at its markers, for exporting
// one file per segment. Names are trimmed of Unicode white space here; making
// them safe as file names is the exporter's business.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/timeline.hpp"

namespace vorlane::model {

struct ExportSegment {
  std::string name;
  std::uint64_t start = 0;  // in frames
  std::uint64_t end = 0;    // in frames, exclusive
  bool operator==(const ExportSegment&) const = default;
};

/// The segments between markers (in frame order) up to the project's end,
/// optionally with an "Intro" before the first marker. Empty without tracks,
/// clips or markers. Never fails.
std::vector<ExportSegment> split_segments_by_markers(const Timeline& tl, bool with_intro);

/// `text` without Unicode white space at either end (UTF-8 in and out).
std::string_view trim_unicode_space(std::string_view text) noexcept;

}  // namespace vorlane::model
