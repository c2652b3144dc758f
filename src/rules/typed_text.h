// SPDX-License-Identifier: MIT
// A value from the command line taken as the screens take a typed line: its
// characters, in the locale's character set, become code page 437 bytes,
// so a name given here is stored with the same bytes as one typed on the
// configuration screen.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/locale_charset.h"

// A typed line holds at most this many characters, on the screen and on the
// command line alike, so that no directory joined with a file name reaches
// a text's 255 bytes.
inline constexpr std::size_t TYPED_TEXT_MAX_LENGTH = 126;

// The bytes, or nothing with *problem saying why: a character the screen
// would not take (a control character, one code page 437 lacks, bytes that
// are not text in the locale's character set), or more characters than a
// typed line holds. The screen drops such characters or stops taking them;
// here the value is refused instead, since a script cannot see what was
// dropped. `utf8` says how the locale encodes characters: as UTF-8, or one
// byte each (read as Latin-1, as the terminal's keys are), where the plain
// ASCII locale (C, POSIX) has no character above 127.
std::optional<std::string> typed_text(std::string_view value, bool utf8, std::string* problem);
