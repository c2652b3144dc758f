// SPDX-License-Identifier: MIT
// Edits of a file's bytes: made, made in place and undone, and two rounds
// of them made one.
#include "text/byte_edits.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Offsets in `first` count in `bytes`; those in `second` count in the text that `first` leaves.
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
  // In SecondCutsIntoTheFirstsNewBytes the first round gives abXYZdefgh; 3 to 7 there is YZde, so
  // both sides must come to abX-fgh.
  EXPECT_EQ(apply_edits(c.bytes, both), apply_edits(apply_edits(c.bytes, c.first), c.second));
  // The joined edits must stay in order without overlapping, though one may start just where the
  // last ended. Starting at 1 lets an empty list through.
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

// Made in the bytes' own room, the edits give what apply_edits gives, and
// the bytes are as they were once it ends, whatever each edit takes and
// puts, next to each other or at either end.
TEST(ByteEdits, MadeInPlaceTheyGiveTheirResultAndLeaveTheBytesAsTheyWere) {
  const std::string bytes = "ENTRY\r\nA.EXE * C:\\\r\nB.EXE * C:\\\r\nENTRY\r\n";
  const std::vector<std::pair<const char*, ByteEdits>> cases = {
      {"none", {}},
      {"at both ends", {{0, 7, ""}, {bytes.size() - 7, bytes.size(), ""}}},
      {"next to each other", {{0, 7, ""}, {7, 20, "x"}}},
      {"one putting as much as it takes", {{7, 12, "Q.EXE"}}},
      {"everything", {{0, bytes.size(), ""}}},
      {"in the middle, smaller", {{9, 25, "--"}, {30, 31, ""}}},
  };
  for (const auto& [name, edits] : cases) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(EditsInPlace::fits(edits));
    std::string room = bytes;
    {
      const EditsInPlace made(room, edits);
      EXPECT_EQ(made.result(), apply_edits(bytes, edits));
      EXPECT_EQ(made.result().size(), edited_size(bytes, edits));
    }
    EXPECT_EQ(room, bytes);
  }
  EXPECT_FALSE(EditsInPlace::fits({{0, 1, "longer"}}));
}

}  // namespace
