/*
 * Hands each engine log target to the core's named-logger lookup, unchanged.
 */
#include "engine/log_target.hpp"

#include "core/named_logger.hpp"

namespace vorlane::engine {

std::shared_ptr<spdlog::logger> target_logger(std::string_view target) {
  return core::named_logger(target);
}

}  // namespace vorlane::engine
