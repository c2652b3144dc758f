// SPDX-License-Identifier: MIT
// What --diff shows of a change: each touched part of a file with one kept
// line on either side, headed by its byte, never shaped like a patch.
#include "commands/diff.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

struct DiffCase {
  const char* name;
  std::string bytes;
  std::uint64_t offset;
  ByteEdits edits;
  std::string text;  // after the "=== F" line
  std::string before, after;
  std::vector<std::uint64_t> parts;  // the byte each part of the JSON starts at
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
  std::vector<std::uint64_t> at;
  std::string before, after;
  for (const Json& part : json["parts"]) {
    const char* between = at.empty() ? "" : "...\n";
    at.push_back(part["byte"]);
    before += between + part["before"].get<std::string>();
    after += between + part["after"].get<std::string>();
  }
  EXPECT_EQ(at, c.parts);
  EXPECT_EQ(before, c.before) << "the parts, joined, are the whole";
  EXPECT_EQ(after, c.after);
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
                 "B\\r\nE\\r\n",
                 {6}},
        // A tail of a large file: its byte counts from the file's start.
        DiffCase{"AppendToATail",
                 "ld\r\n",
                 1000000,
                 {{4, 4, "E\r\n"}},
                 "@ byte 1000004\n  ld\\r\\n\n+ E\\r\\n\n",
                 "ld\\r\n",
                 "ld\\r\nE\\r\n",
                 {1000004}},
        DiffCase{"IntoAnEmptyFile",
                 "",
                 0,
                 {{0, 0, "x\r\n"}},
                 "@ byte 0\n+ x\\r\\n\n",
                 "",
                 "x\\r\n",
                 {0}},
        // Two removals far apart: a small part each, nothing between them.
        DiffCase{"RemovalsApart",
                 "A\r\nE\r\nB\r\nC\r\nD\r\nE\r\nF\r\n",
                 0,
                 {{3, 6, ""}, {15, 18, ""}},
                 "@ byte 3\n  A\\r\\n\n- E\\r\\n\n  B\\r\\n\n@ byte 15\n  D\\r\\n\n- E\\r\\n\n  "
                 "F\\r\\n\n",
                 "A\\r\nE\\r\nB\\r\n...\nD\\r\nE\\r\nF\\r\n",
                 "A\\r\nB\\r\n...\nD\\r\nF\\r\n",
                 {3, 15}},
        // Two entries side by side, both taken out: one part, each line
        // shown once, none kept by one part and taken away by the other.
        DiffCase{"AdjacentRemovals",
                 "A\r\nE\r\nF\r\nB\r\n",
                 0,
                 {{3, 6, ""}, {6, 9, ""}},
                 "@ byte 3\n  A\\r\\n\n- E\\r\\n\n- F\\r\\n\n  B\\r\\n\n",
                 "A\\r\nE\\r\nF\\r\nB\\r\n",
                 "A\\r\nB\\r\n",
                 {3}},
        // Removals one kept line apart: that line is shown once, between.
        DiffCase{"RemovalsAKeptLineApart",
                 "A\r\nE\r\nB\r\nE\r\nC\r\n",
                 0,
                 {{3, 6, ""}, {9, 12, ""}},
                 "@ byte 3\n  A\\r\\n\n- E\\r\\n\n  B\\r\\n\n- E\\r\\n\n  C\\r\\n\n",
                 "A\\r\nE\\r\nB\\r\nE\\r\nC\\r\n",
                 "A\\r\nB\\r\nC\\r\n",
                 {3}},
        DiffCase{"ALastLineWithoutItsEnd",
                 "A\r\nB",
                 0,
                 {{4, 4, "\r\nE\r\n"}},
                 "@ byte 4\n  B\n+ \\r\\n\n+ E\\r\\n\n",
                 "B",
                 "B\\r\nE\\r\n",
                 {4}},
        DiffCase{"BytesOutsideAscii",
                 "\xfa\r\n",
                 0,
                 {{0, 3, "\x1b[2J\n"}},
                 "@ byte 0\n- \\xFA\\r\\n\n+ \\x1B[2J\\n\n",
                 "\\xFA\\r\n",
                 "\\x1B[2J\n",
                 {0}}),
    [](const ::testing::TestParamInfo<DiffCase>& info) { return info.param.name; });

TEST(ChangeText, NoEditsShowNothing) {
  EXPECT_EQ(change_text(FileChange{"F", "A\r\n", 0, {}}), "");
}

}  // namespace
