// Upper-casing as the configuration screen applies it to names: only the
// letters a to z are raised; every other byte stays as it is, so code page
// 437 letters keep their own bytes and nothing is added or lost.
#include "rules/upper_case.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
