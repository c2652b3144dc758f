// SPDX-License-Identifier: MIT
// UTF-8 read one byte at a time, as the terminal's keys arrive, or from a
// whole string. Only the well-formed encodings are characters: no overlong
// form, no surrogate, nothing past U+10FFFF. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

enum class Utf8Step : std::uint8_t {
  Char,      // a character is whole
  More,      // the character needs more bytes
  Dropped,   // the bytes so far are no character (a stray continuation byte,
             // an invalid lead byte, an overlong form, a surrogate): dropped
  CutShort,  // this byte is no continuation: the character before it is
             // dropped, and the byte begins something new
};

class Utf8Reader {
 public:
  // Takes the next byte; *ch is set when the step is Char. After CutShort
  // the reader is empty and the byte has not been taken.
  Utf8Step feed(std::uint8_t byte, char32_t* ch);
  // True while a character has begun and is not yet whole.
  bool pending() const { return needed_ > 0; }
  // Forgets a character begun.
  void reset() { needed_ = 0; }

 private:
  char32_t value_ = 0;
  char32_t least_ = 0;  // the smallest value its length may encode
  int needed_ = 0;
};

// The character of UTF-8 text `s` at *at, moving *at past it; nothing when
// the bytes there are none (a cut, overlong or otherwise broken form).
std::optional<char32_t> next_utf8(std::string_view s, std::size_t* at);
