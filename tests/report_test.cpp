// Bytes as the commands print them: safe for a terminal, and showing what
// they are.
#include "commands/report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Visible, ShowsLineEndsAndBytesOutsidePrintableAscii) {
  EXPECT_EQ(visible(std::string("C:\\LORD\\ `%Q\r\n\x1a\xfa\x1b[2J\x7f\0", 22)),
            "C:\\LORD\\ `%Q\\r\\n\\x1A\\xFA\\x1B[2J\\x7F\\x00");
}

}  // namespace
