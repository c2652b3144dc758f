// The character set of the locale the program runs in (LC_CTYPE, set from
// the environment at start-up), and code page 437 text shown in it.
#pragma once

#include <string>
#include <string_view>

#include "text/printable_text.h"

bool locale_is_utf8();
// The plain ASCII locale (C, POSIX).
bool locale_is_ascii();

// Code page 437 bytes as the locale's characters: ASCII as it is, each
// byte above 127 as the character it stands for in the locale's encoding,
// or as the byte itself where the locale has no such character.
std::string cp437_in_locale(std::string_view bytes);

// Code page 437 text made fit to show in this locale: bytes above 127 as
// the locale's characters where it has them, every other byte by the rule
// of printable_text.h. Stored names as the commands print them.
std::string printable_in_locale(std::string_view cp437, LineEnds ends = LineEnds::Named);
