/*
 * Sets up spdlog's default logger behind a filter read from an environment variable of
 * comma-separated directives: a bare level, a bare target, or target=level. parse_log_filter
 * builds a LogFilter from that text, and log_filter_from_env falls back to kDefaultLogFilter when
 * it is missing or does not parse. FilterSink asks the filter for the level of each message's
 * logger name and passes on only messages at or above it. The logger's own level is set to the
 * filter's lowest, so spdlog does not drop anything before the filter sees it.
 */
#include "ui/platform/logging.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace vorlane::ui::platform {

namespace {

std::string_view trim(std::string_view s) {
  // Text that is all whitespace trims to empty.
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) {
    return {};
  }
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::optional<spdlog::level::level_enum> parse_level(std::string_view word) {
  std::string w(word);
  // Lower-casing is ASCII only, so "WARN" matches "warn"; "error" maps to spdlog's err.
  std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  if (w == "trace") {
    return spdlog::level::trace;
  }
  if (w == "debug") {
    return spdlog::level::debug;
  }
  if (w == "info") {
    return spdlog::level::info;
  }
  if (w == "warn") {
    return spdlog::level::warn;
  }
  if (w == "error") {
    return spdlog::level::err;
  }
  if (w == "off") {
    return spdlog::level::off;
  }
  return std::nullopt;
}

bool valid_target(std::string_view t) {
  // A target is non-empty and made of letters, digits and "_", ":", "-" and ".".
  return !t.empty() && std::all_of(t.begin(), t.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '_' || c == ':' || c == '-' || c == '.';
  });
}

// Drops messages their logger's target may not show, then hands the rest to
// the real sink.
class FilterSink final : public spdlog::sinks::sink {
 public:
  FilterSink(LogFilter filter, std::shared_ptr<spdlog::sinks::sink> inner)
      : filter_(std::move(filter)), inner_(std::move(inner)) {}

  void log(const spdlog::details::log_msg& msg) override {
    const std::string_view target(msg.logger_name.data(), msg.logger_name.size());
    // With no directive for the target, level_for gives off, and every message below off is
    // dropped.
    if (msg.level < filter_.level_for(target)) {
      return;
    }
    inner_->log(msg);
  }
  void flush() override { inner_->flush(); }
  void set_pattern(const std::string& pattern) override { inner_->set_pattern(pattern); }
  void set_formatter(std::unique_ptr<spdlog::formatter> f) override {
    inner_->set_formatter(std::move(f));
  }

 private:
  LogFilter filter_;
  std::shared_ptr<spdlog::sinks::sink> inner_;
};

}  // namespace

spdlog::level::level_enum LogFilter::level_for(std::string_view target) const {
  // Among target directives the longest prefix wins, and with equal lengths the later one wins; a
  // bare level counts only while no target has matched. Example: with
  // "warn,engine=debug,engine::audio=trace", "engine::audio::mix" gives trace, "engine::midi"
  // gives debug and "ui" gives warn. Matching is by plain string prefix, so "eng" would also cover
  // "engine".
  spdlog::level::level_enum level = spdlog::level::off;
  std::size_t best = 0;
  bool found = false;
  for (const LogDirective& d : directives) {
    if (d.target.empty()) {
      if (!found) {
        level = d.level;
      }
      continue;
    }
    if (target.starts_with(d.target) && (!found || d.target.size() >= best)) {
      level = d.level;
      best = d.target.size();
      found = true;
    }
  }
  return level;
}

spdlog::level::level_enum LogFilter::lowest() const {
  spdlog::level::level_enum low = spdlog::level::off;
  for (const LogDirective& d : directives) {
    // spdlog's levels rise from trace to off, so the minimum is the most verbose level asked for.
    low = std::min(low, d.level);
  }
  return low;
}

std::optional<LogFilter> parse_log_filter(std::string_view text) {
  LogFilter f;
  std::string_view rest = text;
  bool any = false;
  // Empty parts, as in "a,,b" or a trailing comma, are skipped; any part that does not parse
  // rejects the whole text.
  while (true) {
    const auto comma = rest.find(',');
    const std::string_view part = trim(rest.substr(0, comma));
    if (!part.empty()) {
      const auto eq = part.find('=');
      LogDirective d;
      if (eq == std::string_view::npos) {
        // Level words are tried before targets, so a target spelled like a level, such as "info",
        // has to be given as "info=level".
        if (auto lvl = parse_level(part)) {
          d.level = *lvl;  // a level for every target
        } else if (valid_target(part)) {
          d.target = std::string(part);  // a bare target shows everything
          d.level = spdlog::level::trace;
        } else {
          return std::nullopt;
        }
      } else {
        const std::string_view target = trim(part.substr(0, eq));
        auto lvl = parse_level(trim(part.substr(eq + 1)));
        if (!valid_target(target) || !lvl) {
          return std::nullopt;
        }
        d.target = std::string(target);
        d.level = *lvl;
      }
      f.directives.push_back(std::move(d));
      any = true;
    }
    if (comma == std::string_view::npos) {
      break;
    }
    rest = rest.substr(comma + 1);
  }
  // Text of only commas and whitespace yields no filter.
  if (!any) {
    return std::nullopt;
  }
  return f;
}

LogFilter log_filter_from_env(const char* value) {
  if (value != nullptr) {
    if (auto f = parse_log_filter(value)) {
      return *f;
    }
  }
  // kDefaultLogFilter must parse, since the result is dereferenced without a check.
  return *parse_log_filter(kDefaultLogFilter);
}

bool log_colour_enabled(const char* no_color_value) {
  // As in the NO_COLOR convention, a set but empty value keeps colour on.
  return no_color_value == nullptr || *no_color_value == '\0';
}

void setup_logging() {
  const LogFilter filter = log_filter_from_env(std::getenv(kLogFilterEnv));
  // Colour is forced on or off rather than left to terminal detection.
  const auto mode = log_colour_enabled(std::getenv("NO_COLOR")) ? spdlog::color_mode::always
                                                                : spdlog::color_mode::never;
  auto console = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(mode);
  auto sink = std::make_shared<FilterSink>(filter, console);
  auto logger = std::make_shared<spdlog::logger>(kProgramLogTarget, sink);
  // Loggers cloned from the default one later (engine targets) inherit a
  // level low enough for the filter to decide.
  logger->set_level(filter.lowest());
  spdlog::set_default_logger(logger);
  // The global level is lowered too, so loggers made later through spdlog start at a level the
  // filter can still decide.
  spdlog::set_level(filter.lowest());
}

}  // namespace vorlane::ui::platform
