#pragma once
// The character types (LC_CTYPE) of what this process starts and of the
// window system's input method: UTF-8 whatever the user's locale, so that
// typed text and file names of every language get through.
//
// Design notes:
// - SDL opens the X input method while its video system starts, in the
//   locale the environment names: it calls setlocale(LC_ALL, "") around
//   XOpenIM and puts the process's locale back afterwards; when a locale it
//   names is not installed the call fails and the method opens in the "C"
//   locale of this process. Dead keys compose through the method's locale:
//   in "C" the Vietnamese tones typed with them are lost (an a with an
//   acute is kept). So while the video system starts, the environment names
//   an installed UTF-8 locale; before and after, it is as the user gave it
//   (the UI language of a first start is read from it).
// - This process itself keeps the "C" locale: with UTF-8 character types
//   of its own, SDL 2.26 reads past a buffer when a dead key composes.
// - The dialog tool starts in a locale that loads with UTF-8 character
//   types too: zenity refuses a title it cannot convert (exit 255), and GTK
//   takes the locale as a whole (setlocale(LC_ALL, "")), so that one
//   category naming a locale that is not installed makes all of it C and
//   turns the letters of a chosen path into "?".
// - The locale variables are only ever read here; the environment is
//   changed for the span of the video system's start alone.

#include <string>
#include <string_view>
#include <vector>

namespace vorlane::ui::platform {

/// The locale `environment` ("NAME=value" entries) names for the category
/// whose variable is `category` ("LC_CTYPE", "LC_MESSAGES", ...), as the C
/// library picks it: the first non-empty of LC_ALL, `category` and LANG,
/// else "C".
std::string environment_locale(const std::vector<std::string>& environment,
                               std::string_view category);

/// Whether the locale `environment` names loads in every category (all of
/// them installed) with UTF-8 character types.
bool loads_as_utf8(const std::vector<std::string>& environment);

/// `environment` itself when its locale loads as UTF-8; otherwise with
/// LC_ALL=C.UTF-8 and the rest as given, so that the tool's own texts keep
/// their language where they can: a LANGUAGE that is set stays, an empty or
/// unset one names the language of the locale the user's messages were in
/// (of LC_ALL, LC_MESSAGES or LANG, as the C library picks; none for C).
std::vector<std::string> utf8_environment(std::vector<std::string> environment);

/// This process's environment, as "NAME=value" entries.
std::vector<std::string> process_environment();

/// While it lives, this process's environment names a locale that loads in
/// every category with UTF-8 character types: itself when it does, else
/// LC_ALL is C.UTF-8. LC_ALL is put back as it was when it goes. Only while
/// no other thread reads the environment.
class ScopedUtf8Environment {
 public:
  ScopedUtf8Environment();
  ~ScopedUtf8Environment();
  ScopedUtf8Environment(const ScopedUtf8Environment&) = delete;
  ScopedUtf8Environment& operator=(const ScopedUtf8Environment&) = delete;

 private:
  bool set_ = false;      ///< whether LC_ALL was set here
  std::string old_;       ///< its value before
  bool had_old_ = false;  ///< whether it was set before
};

}  // namespace vorlane::ui::platform
