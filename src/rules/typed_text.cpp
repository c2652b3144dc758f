#include "rules/typed_text.h"

#include "text/cp437.h"

namespace {

// The next character of UTF-8 text, or nothing when the bytes there are not
// one (a stray continuation byte, a cut or overlong form, a surrogate).
std::optional<char32_t> next_utf8(std::string_view s, std::size_t* at) {
  const auto lead = static_cast<unsigned char>(s[*at]);
  int more;
  char32_t ch;
  char32_t least;
  if (lead < 0x80) {
    ++*at;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, ch = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, ch = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, ch = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (*at + static_cast<std::size_t>(more) >= s.size()) return std::nullopt;
  for (int i = 1; i <= more; ++i) {
    const auto b = static_cast<unsigned char>(s[*at + i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    ch = (ch << 6) | (b & 0x3F);
  }
  if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
  *at += static_cast<std::size_t>(more) + 1;
  return ch;
}

}  // namespace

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
