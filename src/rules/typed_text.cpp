// SPDX-License-Identifier: MIT
#include "rules/typed_text.h"

#include "text/cp437.h"
#include "text/utf8.h"

std::optional<std::string> typed_text(std::string_view value, bool utf8, std::string* problem) {
  std::string out;
  std::size_t at = 0;
  const bool ascii = !utf8 && locale_is_ascii();
  while (at < value.size()) {
    std::optional<char32_t> ch;
    if (utf8) {
      ch = next_utf8(value, &at);
    } else if (const auto b = static_cast<unsigned char>(value[at++]); b < 0x80 || !ascii) {
      ch = b;
    }
    if (!ch) {
      // A name outside ASCII given where the locale is plain ASCII: its
      // bytes may well be UTF-8, but this locale cannot say so.
      *problem = utf8 || !ascii ? "not text in this locale's character set"
                                : "not text in this locale's character set (ASCII only)";
      return std::nullopt;
    }
    const std::optional<std::uint8_t> byte = unicode_to_cp437(*ch);
    if (!byte) {
      *problem = *ch < 0x20 || *ch == 0x7F ? "holds a control character"
                                           : "holds a character that code page 437 lacks";
      return std::nullopt;
    }
    out.push_back(static_cast<char>(*byte));
  }
  if (out.size() > TYPED_TEXT_MAX_LENGTH) {
    *problem = "longer than " + std::to_string(TYPED_TEXT_MAX_LENGTH) + " characters";
    return std::nullopt;
  }
  return out;
}
