/*
 * Returns the spdlog logger registered under a name, cloning the default logger and registering it
 * on first request.
 */
#include "core/named_logger.hpp"

#include <string>

namespace vorlane::core {

std::shared_ptr<spdlog::logger> named_logger(std::string_view name) {
  const std::string key(name);
  if (auto existing = spdlog::get(key)) {
    return existing;
  }
  auto made = spdlog::default_logger()->clone(key);
  try {
    // register_logger throws when the name is already taken, and the registered logger is then
    // returned, so callers share one instance.
    spdlog::register_logger(made);
  } catch (const spdlog::spdlog_ex&) {
    // Another thread registered it first.
    if (auto existing = spdlog::get(key)) {
      return existing;
    }
  }
  return made;
}

}  // namespace vorlane::core
