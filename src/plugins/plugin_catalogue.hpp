#pragma once
// Classification and filtering of the plug-in components a scan found, for
// the plug-in browser: a category word, Apple's built-in units' localized
// descriptions, a group and a tier, filtered by source, group and search text.
// On this platform the scan finds nothing; the rules hold for any list.
//
// Pure functions over read-only data; they allocate only for lower-cased
// copies of texts while searching. Never called on a real-time thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/fx_config.hpp"

namespace vorlane::plugins {

/// One scanned component. Codes are four-character codes, first character in
/// the most significant byte.
struct AuComponent {
  std::string name;
  std::string manufacturer_name;
  std::uint32_t component_type = 0;
  std::uint32_t component_subtype = 0;
  std::uint32_t component_manufacturer = 0;
};

/// Manufacturer code of Apple's own units, "appl".
inline constexpr std::uint32_t kAppleManufacturer = 0x6170706C;

/// One entry the browser shows.
struct PluginListEntry {
  const AuComponent* component = nullptr;
  /// "EQ", "FILTER", "DYNAMICS", "LIMITER", "REVERB", "DELAY", "SPACE",
  /// "PITCH", "AI VOICE", "UTILITY", "MASTER", "STUDIO" or "FX".
  std::string_view category;
  /// Only Apple's units have one, in the filter's language.
  std::optional<std::string_view> description;
  /// 1 equalisers and filters, 2 dynamics, 3 space, 4 everything else.
  std::uint8_t kind = 4;
  /// 0 for other makers' units; 1, 2 or 3 for Apple's.
  std::uint8_t tier = 0;
};

/// What the browser asks for.
struct PluginFilter {
  std::uint8_t source = 0;    // 0 all, 1 other makers' units only, 2 Apple's units only
  std::uint8_t kind = 0;      // 0 any, else only entries of that group
  std::string query;          // lower-cased by the browser (`lower_case_text`); empty: no search
  std::uint8_t language = 0;  // 0 vi, 1 en, 2 ja, 3 zh, 4 ko; others read as en
};

/// The next entry at or after `position` that passes the filter, with
/// `position` moved past it; none (and `position` at the end) when no
/// further component passes.
std::optional<PluginListEntry> classify_plugin(std::span<const AuComponent> components,
                                               std::size_t& position, const PluginFilter& filter);

/// Every entry that passes the filter, in list order.
std::vector<PluginListEntry> list_plugins(std::span<const AuComponent> components,
                                          const PluginFilter& filter);

/// The four characters of a code, most significant byte first; a byte outside
/// 0x20..0x7E becomes "?".
std::string fourcc_to_string(std::uint32_t code);

/// "type/subtype/manufacturer" of the component's codes.
std::string component_id_string(const AuComponent& component);
std::string component_id_string(const dsp::AuPluginSlot& slot);

/// Lower case of UTF-8 text by Unicode simple case mapping (so "Đ" becomes
/// "đ" as well as "A" becoming "a"); bytes that are not valid UTF-8 are kept.
std::string lower_case_text(std::string_view text);

}  // namespace vorlane::plugins
