// SPDX-License-Identifier: MIT
// Upper-casing as the configuration screen applies it to names: only the
// letters a to z are raised; every other byte stays as it is, so code page
// 437 letters keep their own bytes and nothing is added or lost.
#include "text/ascii_case.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "support/latin1_locale.h"

namespace {

struct Case {
  std::string typed;
  std::string stored;
};

TEST(UpperCase, RaisesTheLettersAToZAndNothingElse) {
  const Case cases[] = {
      {"", ""},
      {"jo sysop", "JO SYSOP"},
      {"The Board #1 (est. 1993)", "THE BOARD #1 (EST. 1993)"},
      {"ALREADY UPPER", "ALREADY UPPER"},
      // The neighbours of the two ranges: @ [ ` { lie just outside them.
      {"@AZ[`az{", "@AZ[`AZ{"},
      // Code page 437 letters: e acute, o umlaut, u umlaut, sharp s, n tilde
      // keep their bytes (a Latin-1 toupper would turn 0xE1 and 0xF1 into
      // other letters).
      {"j\x82r\x94me dark\x81 stra\xe1\x65 se\xa4or",
       "J\x82R\x94ME DARK\x81 STRA\xe1\x45 SE\xa4OR"},
      // The ornaments and control bytes a name can hold, and a NUL inside.
      {std::string("a\0b\xfa\xfe\xff\x1a", 7), std::string("A\0B\xfa\xfe\xff\x1a", 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    EXPECT_EQ(upper_case(c.typed), c.stored);
    EXPECT_EQ(upper_case(c.stored), c.stored) << "upper-casing again changes nothing";
  }
}

TEST(LowerCase, LowersTheLettersAToZAndNothingElse) {
  EXPECT_EQ(lower_case("3RDParty.DAT"), "3rdparty.dat");
  EXPECT_EQ(lower_case("@AZ[`az{"), "@az[`az{");
  EXPECT_EQ(lower_case("\x90\x8e\x99 \xc9\xd6"), "\x90\x8e\x99 \xc9\xd6")
      << "no letters of 437 or Latin-1";
}

// The same in every locale: a Latin-1 locale's own letters (0xC9 and 0xE9,
// E acute) are not one letter in two cases here.
TEST(SameIgnoringCase, FoldsAsciiLettersOnlyInEveryLocale) {
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {"3RDParty.dat", "3RDPARTY.DAT", true},
      {"lognow.txt", "LogNow.TXT", true},
      {"@[`{", "`{@[", false},  // the neighbours of the letters are no letters
      {"caf\xc9", "caf\xe9", false},
      {"caf\x90", "CAF\x82", false},
      {"ORVEK", "ORVEK.", false},
      {"", "", true},
  };
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  const bool latin1 = make_latin1_locale() && std::setlocale(LC_CTYPE, LATIN1_LOCALE) != nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " " + testing::PrintToString(c.b));
    EXPECT_EQ(same_ignoring_case(c.a, c.b), c.same);
    EXPECT_EQ(same_ignoring_case(c.b, c.a), c.same);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  if (!latin1) GTEST_SKIP() << "no Latin-1 locale could be made: tried in this one only";
}

}  // namespace
