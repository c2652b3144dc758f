// SPDX-License-Identifier: MIT
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Checks UTF-8 decoding in two forms. next_utf8 takes one character from a string at an index and
// moves the index past it. Utf8Reader is fed single bytes and says after each whether it needs
// more, has a character or gives up.
TEST(Utf8, WholeStringsGiveEachWellFormedCharacterAndNothingElse) {
  const struct {
    std::string bytes;
    std::optional<char32_t> ch;
    std::size_t length;  // bytes taken
  } cases[] = {
      {"A", U'A', 1},
      {"\xc3\xa9", U'\u00e9', 2},
      {"\xe2\x96\x91", U'\u2591', 3},
      {"\xf0\x9f\x98\x80", U'\U0001F600', 4},
      {"\xf4\x8f\xbf\xbf", U'\U0010FFFF', 4},
      {"\xc0\x80", std::nullopt, 0},          // overlong NUL
      {"\xe0\x80\xaf", std::nullopt, 0},      // overlong "/"
      {"\xf0\x80\x80\xaf", std::nullopt, 0},  // overlong "/"
      {"\xed\xa0\x80", std::nullopt, 0},      // a surrogate
      {"\xf4\x90\x80\x80", std::nullopt, 0},  // past U+10FFFF
      {"\xf5\x80\x80\x80", std::nullopt, 0},  // no lead byte
      {"\x80", std::nullopt, 0},              // a stray continuation
      {"\xe2\x96", std::nullopt, 0},          // cut by the end
      {"\xe2"
       "A",
       std::nullopt, 0},  // cut by another character
  };
  for (const auto& c : cases) {
    std::size_t at = 0;
    EXPECT_EQ(next_utf8(c.bytes, &at), c.ch) << c.bytes;
    // A refused sequence leaves the index at 0, so a caller that goes on must step over the bad
    // byte itself.
    EXPECT_EQ(at, c.length) << c.bytes;
  }
}

TEST(Utf8, ByteByByteACutCharacterLeavesTheByteThatCutIt) {
  Utf8Reader r;
  char32_t ch = 0;
  EXPECT_EQ(r.feed(0xe2, &ch), Utf8Step::More);
  EXPECT_TRUE(r.pending());
  // CutShort does not take the x, so the same byte is fed again to get its character.
  EXPECT_EQ(r.feed('x', &ch), Utf8Step::CutShort);
  EXPECT_FALSE(r.pending());
  EXPECT_EQ(r.feed('x', &ch), Utf8Step::Char);
  EXPECT_EQ(ch, U'x');
  EXPECT_EQ(r.feed(0xc3, &ch), Utf8Step::More);
  EXPECT_EQ(r.feed(0xa9, &ch), Utf8Step::Char);
  EXPECT_EQ(ch, U'\u00e9');
  // ED BF BF would be U+DFFF; the reader refuses it only at the third byte.
  EXPECT_EQ(r.feed(0xed, &ch), Utf8Step::More);
  EXPECT_EQ(r.feed(0xbf, &ch), Utf8Step::More);
  EXPECT_EQ(r.feed(0xbf, &ch), Utf8Step::Dropped) << "a surrogate";
  EXPECT_FALSE(r.pending());
}

}  // namespace
