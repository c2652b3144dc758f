// The diffs --diff shows: hunks with their ranges and context, each line's
// bytes made visible.
#include "commands/diff.h"

#include <gtest/gtest.h>

#include <ostream>

#include "commands/report.h"

namespace {

TEST(UnifiedDiff, SameBytesGiveNoDiff) {
  EXPECT_EQ(unified_diff("F", "a\r\nb\r\n", "a\r\nb\r\n"), "");
}

struct DiffCase {
  const char* name;
  std::string before;
  std::string after;
  std::string diff;  // after the two header lines
};

// Named by its description, in test names and messages alike.
void PrintTo(const DiffCase& c, std::ostream* os) {
  *os << c.name;
}

std::string lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "l" + std::to_string(i) + "\r\n";
  return s;
}

class UnifiedDiffCases : public ::testing::TestWithParam<DiffCase> {};

TEST_P(UnifiedDiffCases, HunksAsPatchWritesThem) {
  const DiffCase& c = GetParam();
  EXPECT_EQ(unified_diff("/lord/3RDPARTY.DAT", c.before, c.after),
            "--- /lord/3RDPARTY.DAT\n+++ /lord/3RDPARTY.DAT\n" + c.diff);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnifiedDiffCases,
    ::testing::Values(
        DiffCase{"AppendedAfterACutCtrlZ", "A\r\nB\r\n\x1a", "A\r\nB\r\nE\r\n",
                 "@@ -1,3 +1,3 @@\n A\\r\\n\n B\\r\\n\n-\\x1A\n+E\\r\\n\n"},
        DiffCase{"IntoAnEmptyFile", "", "x\r\ny\r\n", "@@ -0,0 +1,2 @@\n+x\\r\\n\n+y\\r\\n\n"},
        DiffCase{"EverythingRemoved", "x\r\n", "", "@@ -1 +0,0 @@\n-x\\r\\n\n"},
        DiffCase{"OnlyThreeLinesOfContext", lines(1, 10), lines(1, 9),
                 "@@ -7,4 +7,3 @@\n l7\\r\\n\n l8\\r\\n\n l9\\r\\n\n-l10\\r\\n\n"},
        // Changes seven unchanged lines apart get a hunk each; six apart, one.
        DiffCase{"FarChangesTwoHunks", lines(1, 9), lines(2, 8),
                 "@@ -1,4 +1,3 @@\n-l1\\r\\n\n l2\\r\\n\n l3\\r\\n\n l4\\r\\n\n"
                 "@@ -6,4 +5,3 @@\n l6\\r\\n\n l7\\r\\n\n l8\\r\\n\n-l9\\r\\n\n"},
        DiffCase{"NearChangesOneHunk", lines(1, 8), lines(2, 7),
                 "@@ -1,8 +1,6 @@\n-l1\\r\\n\n l2\\r\\n\n l3\\r\\n\n l4\\r\\n\n l5\\r\\n\n"
                 " l6\\r\\n\n l7\\r\\n\n-l8\\r\\n\n"},
        // Two copies of an entry among other lines: only the copies go.
        DiffCase{"CopiesTakenFromBetweenOtherLines", "A\r\nE\r\nB\r\nE\r\nC\r\n\x1a",
                 "A\r\nB\r\nC\r\n\x1a",
                 "@@ -1,6 +1,4 @@\n A\\r\\n\n-E\\r\\n\n B\\r\\n\n-E\\r\\n\n C\\r\\n\n \\x1A\n"},
        DiffCase{"ALastLineWithoutItsEnd", "A\r\nB", "A\r\nBE\r\n",
                 "@@ -1,2 +1,2 @@\n A\\r\\n\n-B\n+BE\\r\\n\n"}),
    [](const ::testing::TestParamInfo<DiffCase>& info) { return info.param.name; });

}  // namespace
