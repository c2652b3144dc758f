// SPDX-License-Identifier: MIT
// Bytes made fit to show, on a terminal or in a line of text: printable
// ASCII as it is, every other byte as \xNN (upper-case hex), so that no
// name can send the terminal a control sequence. The one rule for every
// case; the cases differ only in the line ends they name (below) and, in
// locale_charset.h, in showing code page 437 bytes as the locale's
// characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class LineEnds {
  Escaped,      // CR and LF as any other byte: \x0D, \x0A
  Named,        // CR as \r, LF as \n: a file's bytes on one line
  NamedLfKept,  // CR as \r, LF as it is: a file's lines, as lines
};

// The escape of one byte: "\xNN".
void append_hex_escape(std::string& out, std::uint8_t byte);
// One byte by the rule above.
void append_printable(std::string& out, std::uint8_t byte, LineEnds ends);

// Text shown in ASCII alone: a host's names, a runtime error's details.
std::string printable_ascii(std::string_view bytes, LineEnds ends = LineEnds::Escaped);
