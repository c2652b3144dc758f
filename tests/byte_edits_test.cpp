// SPDX-License-Identifier: MIT
// Edits of a file's bytes: made, and two rounds of them made one.
#include "text/byte_edits.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ComposeCase {
  const char* name;
  std::string bytes;
  ByteEdits first, second;
};

void PrintTo(const ComposeCase& c, std::ostream* os) {
  *os << c.name;
}

class ComposeCases : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeCases, OneRoundGivesWhatTwoGive) {
  const ComposeCase& c = GetParam();
  const ByteEdits both = compose_edits(c.bytes, c.first, c.second);
  EXPECT_EQ(apply_edits(c.bytes, both), apply_edits(apply_edits(c.bytes, c.first), c.second));
  for (std::size_t i = 1; i < both.size(); ++i) EXPECT_LE(both[i - 1].to, both[i].from);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeCases,
    ::testing::Values(
        ComposeCase{"Apart", "abcdefgh", {{1, 2, "X"}}, {{6, 7, "Y"}}},
        ComposeCase{"SecondTakesInTheFirstsNewBytes", "abcdefgh", {{2, 3, "XYZ"}}, {{1, 6, ""}}},
        ComposeCase{"SecondCutsIntoTheFirstsNewBytes", "abcdefgh", {{2, 3, "XYZ"}}, {{3, 7, "-"}}},
        ComposeCase{"AcrossARemoval", "ab|cd|ef", {{2, 6, ""}}, {{1, 3, "+"}}},
        ComposeCase{"InsertAtTheEnd", "abc", {{3, 3, "de"}}, {{0, 1, ""}, {5, 5, "f"}}},
        ComposeCase{"NothingSecond", "abc", {{0, 1, "z"}}, {}}),
    [](const ::testing::TestParamInfo<ComposeCase>& info) { return info.param.name; });

}  // namespace
