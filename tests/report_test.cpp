// SPDX-License-Identifier: MIT
// Bytes as the commands print them: safe for a terminal, and showing what
// they are.
#include "commands/report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One rule, the line ends escaped, named, or named with LF kept as a line
// end; the JSON's names in UTF-8 with the control bytes escaped the same way.
TEST(Printable, EachCaseOfLineEnds) {
  const std::string bytes = "A\r\nB\x1a";
  EXPECT_EQ(printable_ascii(bytes), "A\\x0D\\x0AB\\x1A");
  EXPECT_EQ(printable_ascii(bytes, LineEnds::Named), "A\\r\\nB\\x1A");
  EXPECT_EQ(printable_ascii(bytes, LineEnds::NamedLfKept), "A\\r\nB\\x1A");
  EXPECT_EQ(cp437_json("J\x94RG\r\x1b"), "J\xC3\xB6RG\\x0D\\x1B");
}

TEST(Printable, ShowsLineEndsAndBytesOutsidePrintableAscii) {
  EXPECT_EQ(
      printable_ascii(std::string("C:\\LORD\\ `%Q\r\n\x1a\xfa\x1b[2J\x7f\0", 22), LineEnds::Named),
      "C:\\LORD\\ `%Q\\r\\n\\x1A\\xFA\\x1B[2J\\x7F\\x00");
}

}  // namespace
