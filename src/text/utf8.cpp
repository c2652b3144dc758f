// SPDX-License-Identifier: MIT
#include "text/utf8.h"

Utf8Step Utf8Reader::feed(std::uint8_t byte, char32_t* ch) {
  if (needed_ == 0) {
    if (byte < 0x80) {
      *ch = byte;
      return Utf8Step::Char;
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
      value_ = byte & 0x1F, needed_ = 1, least_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      value_ = byte & 0x0F, needed_ = 2, least_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      value_ = byte & 0x07, needed_ = 3, least_ = 0x10000;
    } else {
      return Utf8Step::Dropped;
    }
    return Utf8Step::More;
  }
  if ((byte & 0xC0) != 0x80) {
    needed_ = 0;
    return Utf8Step::CutShort;
  }
  value_ = (value_ << 6) | (byte & 0x3F);
  if (--needed_ > 0) return Utf8Step::More;
  if (value_ < least_ || value_ > 0x10FFFF || (value_ >= 0xD800 && value_ <= 0xDFFF)) {
    return Utf8Step::Dropped;
  }
  *ch = value_;
  return Utf8Step::Char;
}

std::optional<char32_t> next_utf8(std::string_view s, std::size_t* at) {
  Utf8Reader reader;
  for (std::size_t i = *at; i < s.size(); ++i) {
    char32_t ch = 0;
    switch (reader.feed(static_cast<std::uint8_t>(s[i]), &ch)) {
      case Utf8Step::Char:
        *at = i + 1;
        return ch;
      case Utf8Step::More:
        break;
      case Utf8Step::Dropped:
      case Utf8Step::CutShort:
        return std::nullopt;
    }
  }
  return std::nullopt;  // cut off by the end
}
