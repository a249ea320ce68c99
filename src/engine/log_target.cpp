#include "engine/log_target.hpp"

#include <string>

namespace vorlane::engine {

std::shared_ptr<spdlog::logger> target_logger(std::string_view target) {
  const std::string name(target);
  if (auto existing = spdlog::get(name)) {
    return existing;
  }
  auto made = spdlog::default_logger()->clone(name);
  try {
    spdlog::register_logger(made);
  } catch (const spdlog::spdlog_ex&) {
    // Another thread registered it first.
    if (auto existing = spdlog::get(name)) {
      return existing;
    }
  }
  return made;
}

}  // namespace vorlane::engine
