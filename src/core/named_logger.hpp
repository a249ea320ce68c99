#pragma once
// The one way to make a named logger: a copy of the default logger (its
// sinks, level and pattern at that moment) registered under the name, made
// on first use and shared afterwards.

#include <spdlog/spdlog.h>

#include <memory>
#include <string_view>

namespace vorlane::core {

/// The logger registered under `name`; made and registered on first use.
/// Safe to call from several threads at once. Not for a real-time thread:
/// it takes spdlog's registry lock.
std::shared_ptr<spdlog::logger> named_logger(std::string_view name);

}  // namespace vorlane::core
