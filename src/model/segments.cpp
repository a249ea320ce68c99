#include "model/segments.hpp"

#include <algorithm>
#include <string>

#include "model/navigation.hpp"

namespace vorlane::model {

namespace {

// Code points with the Unicode White_Space property.
bool is_unicode_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the code point starting at byte i; returns its length (1 for a
// malformed byte, which is then not white space).
std::size_t decode_at(std::string_view s, std::size_t i, char32_t& out) noexcept {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = 1;
  char32_t cp = b0;
  if (b0 >= 0xC0 && b0 < 0xE0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 < 0xF0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 < 0xF8) {
    len = 4;
    cp = b0 & 0x07;
  } else if (b0 >= 0x80) {
    out = 0xFFFD;
    return 1;
  }
  if (i + len > s.size()) {
    out = 0xFFFD;
    return 1;
  }
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      out = 0xFFFD;
      return 1;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  out = cp;
  return len;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) noexcept {
  // Leading: walk forward code point by code point.
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t cp = 0;
    const std::size_t len = decode_at(text, begin, cp);
    if (!is_unicode_space(cp)) {
      break;
    }
    begin += len;
  }
  // Trailing: find the end of the last non-space code point.
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    char32_t cp = 0;
    const std::size_t len = decode_at(text, i, cp);
    i += len;
    if (!is_unicode_space(cp)) {
      end = i;
    }
  }
  return text.substr(begin, end - begin);
}

std::vector<ExportSegment> split_segments_by_markers(const Timeline& tl, bool with_intro) {
  std::vector<ExportSegment> out;
  if (tl.tracks.empty()) {
    return out;
  }
  const std::uint64_t project_end = project_end_frame(tl.tracks);
  if (project_end == 0 || tl.markers.empty()) {
    return out;
  }
  std::vector<Marker> markers = tl.markers;
  sort_markers_small(markers);
  if (with_intro && markers.front().frame > 0) {
    out.push_back({"Intro", 0, std::min(markers.front().frame, project_end)});
  }
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const std::uint64_t start = markers[i].frame;
    if (start >= project_end) {
      break;
    }
    const std::uint64_t end =
        i + 1 < markers.size() ? std::min(markers[i + 1].frame, project_end) : project_end;
    if (start >= end) {
      continue;  // the number k = i + 1 is still used up
    }
    const std::string_view trimmed = trim_unicode_space(markers[i].name);
    std::string name = trimmed.empty() ? "Segment_" + std::to_string(i + 1) : std::string(trimmed);
    out.push_back({std::move(name), start, end});
  }
  return out;
}

}  // namespace vorlane::model
