#pragma once
// Process logging: text lines to standard output through spdlog, filtered by
// a directive list such as "warn,vorlane=info" (a bare level sets the level
// for every target; "target=level" sets it for targets starting with
// "target"; the longest matching target wins). The filter comes from the
// environment variable VORLANE_LOG; a missing or invalid one gives the
// default.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/common.h>

namespace vorlane::ui::platform {

inline constexpr const char* kLogFilterEnv = "VORLANE_LOG";
inline constexpr std::string_view kDefaultLogFilter = "warn,vorlane=info";
/// The name of the program's own default logger (a target like any other).
inline constexpr const char* kProgramLogTarget = "vorlane";

struct LogDirective {
  std::string target;  // empty: every target
  spdlog::level::level_enum level = spdlog::level::info;

  friend bool operator==(const LogDirective&, const LogDirective&) = default;
};

struct LogFilter {
  std::vector<LogDirective> directives;

  /// The level for `target` (spdlog's off when nothing matches).
  spdlog::level::level_enum level_for(std::string_view target) const;
  /// The lowest level any directive lets through.
  spdlog::level::level_enum lowest() const;
};

/// Parses a directive list; none when any directive is malformed.
std::optional<LogFilter> parse_log_filter(std::string_view text);

/// The filter for the environment variable's value (null: unset).
LogFilter log_filter_from_env(const char* value);

/// Whether log lines carry colour codes: unless NO_COLOR is set non-empty.
bool log_colour_enabled(const char* no_color_value);

/// Installs the process-wide logger writing to standard output.
void setup_logging();

}  // namespace vorlane::ui::platform
