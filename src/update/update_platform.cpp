/*
 * Builds the manifest address and the User-Agent text from the header's build constants.
 */
#include "update/update_platform.hpp"

#include <fmt/format.h>

namespace vorlane::update {

std::string default_manifest_url() {
  return fmt::format("https://{}{}", update_host, update_manifest_path);
}

std::string update_user_agent() {
  return fmt::format("Vorlane/{} ({})", app_version, update_user_agent_platform);
}

}  // namespace vorlane::update
