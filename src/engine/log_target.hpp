#pragma once
// Loggers named after the engine's log targets, made from the default
// logger's sinks on first use and shared afterwards.

#include <spdlog/spdlog.h>

#include <memory>
#include <string_view>

namespace vorlane::engine {

/// The logger registered under `target`; made (and registered) on first use.
/// Safe to call from several threads at once. Not for real-time callbacks'
/// hot path: it takes spdlog's registry lock.
std::shared_ptr<spdlog::logger> target_logger(std::string_view target);

}  // namespace vorlane::engine
