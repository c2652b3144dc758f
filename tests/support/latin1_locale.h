// An 8-bit locale for tests of what the program does where the locale is
// neither UTF-8 nor ASCII: ISO-8859-1, made once with localedef into a
// directory of the test's (LOCPATH), since hosts seldom have one installed.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

// Makes LC_CTYPE the Latin-1 locale: false, with the locale left as it
// was, where none can be made.
inline bool use_latin1_locale() {
  static char dir[] = "/tmp/orvek-locale-XXXXXX";
  static const bool made = [] {
    if (::mkdtemp(dir) == nullptr) return false;
    std::atexit([] { std::system(("rm -rf " + std::string(dir)).c_str()); });
    const std::string command = "localedef -i en_US -f ISO-8859-1 " + std::string(dir) +
                                "/en_US.ISO-8859-1 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    ::setenv("LOCPATH", dir, 1);
    return true;
  }();
  return made && std::setlocale(LC_CTYPE, "en_US.ISO-8859-1") != nullptr;
}
