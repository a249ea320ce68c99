#include "ui/platform/character_types.hpp"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace vorlane::ui::platform {

namespace {

constexpr const char* kUtf8Ctype = "C.UTF-8";

/// Whether the environment entry `entry` ("NAME=value") sets `name`.
bool sets_variable(std::string_view entry, std::string_view name) {
  return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
}

/// The value of `name` in `environment`; empty when unset.
std::string_view env_value(const std::vector<std::string>& environment, std::string_view name) {
  for (const std::string& entry : environment) {
    if (sets_variable(entry, name)) {
      return std::string_view(entry).substr(name.size() + 1);
    }
  }
  return {};
}

/// `environment` with `name` set to `value` (any earlier entry replaced).
void set_env_value(std::vector<std::string>& environment, std::string_view name,
                   std::string_view value) {
  std::erase_if(environment,
                [name](const std::string& entry) { return sets_variable(entry, name); });
  environment.push_back(std::string(name) + "=" + std::string(value));
}

/// Whether the locale `name` loads in the categories of `mask` with UTF-8
/// character types ("" names the environment's).
bool loads_as_utf8(int mask, const char* name) {
  locale_t loc = ::newlocale(mask, name, static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) {
    return false;
  }
  const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, loc), "UTF-8") == 0;
  ::freelocale(loc);
  return utf8;
}

}  // namespace

std::string environment_ctype(const std::vector<std::string>& environment) {
  for (const std::string_view name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    if (const std::string_view v = env_value(environment, name); !v.empty()) {
      return std::string(v);
    }
  }
  return "C";
}

bool is_utf8_locale(const std::string& name) {
  return loads_as_utf8(LC_CTYPE_MASK, name.c_str());
}

std::vector<std::string> utf8_ctype_environment(std::vector<std::string> environment) {
  if (is_utf8_locale(environment_ctype(environment))) {
    return environment;
  }
  set_env_value(environment, env_value(environment, "LC_ALL").empty() ? "LC_CTYPE" : "LC_ALL",
                kUtf8Ctype);
  return environment;
}

std::vector<std::string> process_environment() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  return environment;
}

ScopedUtf8Environment::ScopedUtf8Environment() {
  // What setlocale(LC_ALL, "") would take: every category from the
  // environment.
  if (loads_as_utf8(LC_ALL_MASK, "")) {
    return;
  }
  if (const char* old = std::getenv("LC_ALL"); old != nullptr) {
    old_ = old;
    had_old_ = true;
  }
  set_ = ::setenv("LC_ALL", kUtf8Ctype, 1) == 0;
}

ScopedUtf8Environment::~ScopedUtf8Environment() {
  if (!set_) {
    return;
  }
  if (had_old_) {
    ::setenv("LC_ALL", old_.c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
}

}  // namespace vorlane::ui::platform
