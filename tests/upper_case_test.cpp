#include "rules/upper_case.h"

#include <gtest/gtest.h>

namespace {

TEST(UpperCase, RaisesOnlyAsciiLetters) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string up = upper_case(all);
  ASSERT_EQ(up.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    const int expected = (b >= 'a' && b <= 'z') ? b - 32 : b;
    EXPECT_EQ(static_cast<unsigned char>(up[b]), expected) << b;
  }
  EXPECT_EQ(upper_case("j\x82r\x94me dark\x81"), "J\x82R\x94ME DARK\x81");
}

}  // namespace
