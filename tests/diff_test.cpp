// SPDX-License-Identifier: MIT
// What --diff shows of a change: each touched part of a file with one kept
// line on either side, headed by its byte, never shaped like a patch.
#include "commands/diff.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct DiffCase {
  const char* name;
  std::string bytes;
  std::uint64_t offset;
  ByteEdits edits;
  std::string text;  // after the "=== F" line
  std::string before, after;
};

void PrintTo(const DiffCase& c, std::ostream* os) {
  *os << c.name;
}

class ChangeCases : public ::testing::TestWithParam<DiffCase> {};

TEST_P(ChangeCases, ShowsEachPartWithItsNeighbours) {
  const DiffCase& c = GetParam();
  const FileChange change{"F", c.bytes, c.offset, c.edits};
  EXPECT_EQ(change_text(change), "=== F\n" + c.text);
  const Json json = change_json(change);
  EXPECT_EQ(json["file"], "F");
  EXPECT_EQ(json["before"], c.before);
  EXPECT_EQ(json["after"], c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeCases,
    ::testing::Values(
        DiffCase{"AppendOverACtrlZ",
                 "A\r\nB\r\n\x1a",
                 0,
                 {{6, 7, "E\r\n"}},
                 "@ byte 6\n  B\\r\\n\n- \\x1A\n+ E\\r\\n\n",
                 "B\\r\n\\x1A",
                 "B\\r\nE\\r\n"},
        // A tail of a large file: its byte counts from the file's start.
        DiffCase{"AppendToATail",
                 "ld\r\n",
                 1000000,
                 {{4, 4, "E\r\n"}},
                 "@ byte 1000004\n  ld\\r\\n\n+ E\\r\\n\n",
                 "ld\\r\n",
                 "ld\\r\nE\\r\n"},
        DiffCase{
            "IntoAnEmptyFile", "", 0, {{0, 0, "x\r\n"}}, "@ byte 0\n+ x\\r\\n\n", "", "x\\r\n"},
        // Two removals far apart: a small part each, nothing between them.
        DiffCase{"RemovalsApart",
                 "A\r\nE\r\nB\r\nC\r\nD\r\nE\r\nF\r\n",
                 0,
                 {{3, 6, ""}, {15, 18, ""}},
                 "@ byte 3\n  A\\r\\n\n- E\\r\\n\n  B\\r\\n\n@ byte 15\n  D\\r\\n\n- E\\r\\n\n  "
                 "F\\r\\n\n",
                 "A\\r\nE\\r\nB\\r\n...\nD\\r\nE\\r\nF\\r\n",
                 "A\\r\nB\\r\n...\nD\\r\nF\\r\n"},
        DiffCase{"ALastLineWithoutItsEnd",
                 "A\r\nB",
                 0,
                 {{4, 4, "\r\nE\r\n"}},
                 "@ byte 4\n  B\n+ \\r\\n\n+ E\\r\\n\n",
                 "B",
                 "B\\r\nE\\r\n"},
        DiffCase{"BytesOutsideAscii",
                 "\xfa\r\n",
                 0,
                 {{0, 3, "\x1b[2J\n"}},
                 "@ byte 0\n- \\xFA\\r\\n\n+ \\x1B[2J\\n\n",
                 "\\xFA\\r\n",
                 "\\x1B[2J\n"}),
    [](const ::testing::TestParamInfo<DiffCase>& info) { return info.param.name; });

TEST(ChangeText, NoEditsShowNothing) {
  EXPECT_EQ(change_text(FileChange{"F", "A\r\n", 0, {}}), "");
}

}  // namespace
