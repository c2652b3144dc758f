// SPDX-License-Identifier: MIT
// Code page 437: the byte set of every text the program shows or stores,
// and its mapping to and from Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The Unicode character that code page 437 shows for `byte`. Control bytes
// map to their PC glyphs (1 is U+263A, 0x7F is U+2302); byte 0 is a blank.
char32_t cp437_to_unicode(std::uint8_t byte);

// The byte a typed character stands for: ASCII 32-126 and the code page's
// characters 128-255. Control glyphs and characters it lacks give nothing.
std::optional<std::uint8_t> unicode_to_cp437(char32_t ch);

// A plain ASCII look-alike of the glyph, for terminals that cannot show
// Unicode: box drawing as + - |, shades as #, accented letters unaccented.
char cp437_to_ascii(std::uint8_t byte);

// Appends the UTF-8 encoding of a Unicode character.
void append_utf8(std::string& s, char32_t ch);
