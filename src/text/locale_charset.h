// The character set of the locale the program runs in (LC_CTYPE, set from
// the environment at start-up), and code page 437 text shown in it.
#pragma once

#include <string>
#include <string_view>

bool locale_is_utf8();
// The plain ASCII locale (C, POSIX).
bool locale_is_ascii();

// Code page 437 bytes as the locale's characters: ASCII as it is, each
// byte above 127 as the character it stands for in the locale's encoding,
// or as the byte itself where the locale has no such character.
std::string cp437_in_locale(std::string_view bytes);

// Code page 437 text as it may safely go to a terminal in this locale:
// printable ASCII as it is, bytes above 127 as the locale's characters
// where it has them, every other byte as \xNN (see printable_text.h).
std::string cp437_shown(std::string_view bytes);
