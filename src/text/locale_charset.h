// SPDX-License-Identifier: MIT
// The character set of the locale the program runs in (LC_CTYPE, set from
// the environment at start-up), and code page 437 text shown in it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/printable_text.h"

bool locale_is_utf8();
// The plain ASCII locale (C, POSIX).
bool locale_is_ascii();

// The spellings a name in code page 437 bytes may have on this host's
// disk, in the order to look for them: ASCII as it is; a name holding
// bytes above 127 in the locale's own encoding where that is neither UTF-8
// nor ASCII and has every character, then in UTF-8, the encoding of file
// names on this host whatever the locale says.
std::vector<std::string> cp437_host_spellings(std::string_view bytes);

// Code page 437 text made fit to show in this locale: bytes above 127 as
// the locale's characters where it has them, every other byte by the rule
// of printable_text.h. Stored names as the commands print them.
std::string printable_in_locale(std::string_view cp437, LineEnds ends = LineEnds::Named);
