// The character set of the locale the program runs in (LC_CTYPE, set from
// the environment at start-up), and code page 437 text shown in it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

bool locale_is_utf8();
// The plain ASCII locale (C, POSIX).
bool locale_is_ascii();

// The spellings a name in code page 437 bytes may have on this host's
// disk, in the order to look for them: ASCII as it is; a name holding
// bytes above 127 in the locale's own encoding where that is neither UTF-8
// nor ASCII and has every character, then in UTF-8, the encoding of file
// names on this host whatever the locale says.
std::vector<std::string> cp437_host_spellings(std::string_view bytes);

// Code page 437 text as it may safely go to a terminal in this locale:
// printable ASCII as it is, bytes above 127 as the locale's characters
// where it has them, every other byte as \xNN (see printable_text.h).
std::string cp437_shown(std::string_view bytes);
