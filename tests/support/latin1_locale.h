// SPDX-License-Identifier: MIT
// An 8-bit locale for tests of what the program does where the locale is
// neither UTF-8 nor ASCII: ISO-8859-1, made once with localedef into a
// directory of the test's (LOCPATH), since hosts seldom have one installed.
#pragma once

#include <cstdlib>
#include <string>

inline constexpr const char* LATIN1_LOCALE = "en_US.ISO-8859-1";

// Makes the Latin-1 locale, once, so that setlocale finds it under
// LATIN1_LOCALE: false where none can be made.
inline bool make_latin1_locale() {
  static char dir[] = "/tmp/orvek-locale-XXXXXX";
  static const bool made = [] {
    if (::mkdtemp(dir) == nullptr) return false;
    std::atexit([] {
      // Removed on the way out, where a failure leaves nothing else to do.
      if (std::system(("rm -rf " + std::string(dir)).c_str()) != 0) return;
    });
    const std::string command = "localedef -i en_US -f ISO-8859-1 " + std::string(dir) +
                                "/en_US.ISO-8859-1 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    ::setenv("LOCPATH", dir, 1);
    return true;
  }();
  return made;
}
