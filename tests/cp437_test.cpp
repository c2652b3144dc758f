// SPDX-License-Identifier: MIT
#include "text/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace {

// Glyphs checked against the code page's printed chart, a few from every
// part of it.
struct Glyph {
  std::uint8_t byte;
  char32_t unicode;
};

// Bytes 00 and 20 both show a blank, so the chart cannot be turned round byte for byte; the round
// trip below starts at 20.
constexpr Glyph kChart[] = {
    {0x00, 0x0020}, {0x01, 0x263A}, {0x0F, 0x263C}, {0x1F, 0x25BC}, {0x20, 0x0020},
    {0x5C, 0x005C}, {0x7E, 0x007E}, {0x7F, 0x2302}, {0x80, 0x00C7}, {0x82, 0x00E9},
    {0x9B, 0x00A2}, {0x9F, 0x0192}, {0xA8, 0x00BF}, {0xB0, 0x2591}, {0xB3, 0x2502},
    {0xC4, 0x2500}, {0xC9, 0x2554}, {0xDB, 0x2588}, {0xDF, 0x2580}, {0xE1, 0x00DF},
    {0xE6, 0x00B5}, {0xF9, 0x2219}, {0xFA, 0x00B7}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
};

TEST(CodePage437, ShowsEachByteAsTheChartDoes) {
  for (const Glyph& g : kChart) {
    // The braces make the byte a number; streamed as it is, it would print as a character.
    EXPECT_EQ(cp437_to_unicode(g.byte), g.unicode) << std::hex << int{g.byte};
  }
}

TEST(CodePage437, EveryTypableCharacterComesBackAsItsByte) {
  // Two bytes sharing a character could not both come back, so each character must be new to the
  // set.
  std::set<char32_t> seen;
  // The counter is an int because a std::uint8_t would wrap from FF to 0 and the loop would never
  // end.
  for (int b = 0x20; b <= 0xFF; ++b) {
    // 7F shows U+2302, which is refused as typed input in the next test.
    if (b == 0x7F) continue;
    const char32_t u = cp437_to_unicode(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(u).second)
        << "two bytes show U+" << std::hex << static_cast<std::uint32_t>(u);
    EXPECT_EQ(unicode_to_cp437(u), std::optional<std::uint8_t>(b)) << std::hex << b;
  }
}

TEST(CodePage437, ControlGlyphsAndForeignCharactersAreNotTyped) {
  // The first two do have glyphs in the page, at 01 and 7F, but still give no byte; U+20AC and
  // U+1F600 are not in it, and 09 is a control character.
  for (char32_t u :
       {char32_t{0x263A}, char32_t{0x2302}, char32_t{0x20AC}, char32_t{0x1F600}, char32_t{0x09}}) {
    EXPECT_EQ(unicode_to_cp437(u), std::nullopt) << std::hex << static_cast<std::uint32_t>(u);
  }
}

TEST(CodePage437, AsciiLookAlikes) {
  const std::string got = {cp437_to_ascii(0x01), cp437_to_ascii(0x41), cp437_to_ascii(0x7F),
                           cp437_to_ascii(0x82), cp437_to_ascii(0xB0), cp437_to_ascii(0xC4),
                           cp437_to_ascii(0xFA)};
  EXPECT_EQ(got, "oA^e#-.");
}

TEST(CodePage437, Utf8EncodingOfEachLength) {
  std::string s;
  // One character for each length from one to four bytes, added to the same string, so append_utf8
  // must also keep what is already there.
  for (char32_t u : {char32_t{'A'}, char32_t{0xE9}, char32_t{0x2591}, char32_t{0x1F600}}) {
    append_utf8(s, u);
  }
  EXPECT_EQ(s, "A\xC3\xA9\xE2\x96\x91\xF0\x9F\x98\x80");
}

}  // namespace
