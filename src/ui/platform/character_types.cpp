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

constexpr const char* kUtf8Locale = "C.UTF-8";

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

/// The categories of the C library's locale with their variables.
struct Category {
  int mask;
  std::string_view variable;
};
constexpr Category kCategories[] = {
    {LC_CTYPE_MASK, "LC_CTYPE"},
    {LC_NUMERIC_MASK, "LC_NUMERIC"},
    {LC_TIME_MASK, "LC_TIME"},
    {LC_COLLATE_MASK, "LC_COLLATE"},
    {LC_MONETARY_MASK, "LC_MONETARY"},
    {LC_MESSAGES_MASK, "LC_MESSAGES"},
    {LC_PAPER_MASK, "LC_PAPER"},
    {LC_NAME_MASK, "LC_NAME"},
    {LC_ADDRESS_MASK, "LC_ADDRESS"},
    {LC_TELEPHONE_MASK, "LC_TELEPHONE"},
    {LC_MEASUREMENT_MASK, "LC_MEASUREMENT"},
    {LC_IDENTIFICATION_MASK, "LC_IDENTIFICATION"},
};

/// The language of the locale named `locale`, as LANGUAGE lists it: the
/// name without its character set ("ja_JP.UTF-8" -> "ja_JP",
/// "sr_RS.UTF-8@latin" -> "sr_RS@latin"); gettext tries "ja_JP", then "ja".
/// Empty for C and POSIX, whose texts are the untranslated ones, and for a
/// locale given as a path.
std::string language_of_locale(std::string_view locale) {
  std::string language(locale.substr(0, locale.find_first_of(".@")));
  if (const std::size_t at = locale.find('@'); at != std::string_view::npos) {
    language += locale.substr(at);
  }
  if (language.empty() || language == "C" || language == "POSIX" ||
      language.find('/') != std::string::npos) {
    return {};
  }
  return language;
}

}  // namespace

std::string environment_locale(const std::vector<std::string>& environment,
                               std::string_view category) {
  for (const std::string_view name :
       {std::string_view("LC_ALL"), category, std::string_view("LANG")}) {
    if (const std::string_view v = env_value(environment, name); !v.empty()) {
      return std::string(v);
    }
  }
  return "C";
}

bool loads_as_utf8(const std::vector<std::string>& environment) {
  // What setlocale(LC_ALL, "") takes, built category by category.
  locale_t loc = static_cast<locale_t>(nullptr);
  for (const Category& c : kCategories) {
    const std::string name = environment_locale(environment, c.variable);
    const locale_t next = ::newlocale(c.mask, name.c_str(), loc);
    if (next == static_cast<locale_t>(nullptr)) {
      if (loc != static_cast<locale_t>(nullptr)) {
        ::freelocale(loc);
      }
      return false;
    }
    loc = next;
  }
  const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, loc), "UTF-8") == 0;
  ::freelocale(loc);
  return utf8;
}

std::vector<std::string> utf8_environment(std::vector<std::string> environment) {
  if (!loads_as_utf8(environment)) {
    // The tool's texts take the language of LANGUAGE under C.UTF-8; without
    // it they would be English, whatever language the user's locale named.
    const std::string language = language_of_locale(environment_locale(environment, "LC_MESSAGES"));
    set_env_value(environment, "LC_ALL", kUtf8Locale);
    if (env_value(environment, "LANGUAGE").empty() && !language.empty()) {
      set_env_value(environment, "LANGUAGE", language);
    }
  }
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
  if (loads_as_utf8(process_environment())) {
    return;
  }
  if (const char* old = std::getenv("LC_ALL"); old != nullptr) {
    old_ = old;
    had_old_ = true;
  }
  set_ = ::setenv("LC_ALL", kUtf8Locale, 1) == 0;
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
