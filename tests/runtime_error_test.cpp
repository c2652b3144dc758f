#include "runtime/runtime_error.h"

#include <gtest/gtest.h>

#include <regex>

#include "runtime/program_exit.h"

namespace {

TEST(RuntimeError, LineHasThreeDigitsAndTwoHexWords) {
  EXPECT_EQ(format_runtime_error(2, ErrorLocation{0x1A2B, 0x47}),
            "Runtime error 002 at 1A2B:0047.\n");
  EXPECT_EQ(format_runtime_error(101, ErrorLocation{0, 0xFFFF}),
            "Runtime error 101 at 0000:FFFF.\n");
}

TEST(RuntimeError, LocationsTellCallSitesApartAndAreStable) {
  const auto first = error_location(std::source_location::current());
  const auto second = error_location(std::source_location::current());
  EXPECT_EQ(first.segment, second.segment) << "same file";
  EXPECT_NE(first.offset, second.offset) << "different lines";
  const auto again = error_location(std::source_location::current());
  EXPECT_EQ(again.segment, first.segment);
}

TEST(RuntimeError, PrintsBothLinesAndEndsWithTheCode) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  int status = -1;
  try {
    runtime_error(5, "cannot create X: access denied");
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 5);
  EXPECT_TRUE(
      std::regex_match(out, std::regex("Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
      << out;
  EXPECT_EQ(err, "orvek-install: cannot create X: access denied\n");
}

TEST(RuntimeError, NamesOnStandardErrorCannotControlTheTerminal) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  try {
    runtime_error(2, "cannot open \x1b]0;owned\x07/lord\x9b/3RDPARTY.DAT: no such file");
  } catch (const ProgramExit&) {
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "orvek-install: cannot open \\x1B]0;owned\\x07/lord\\x9B/3RDPARTY.DAT: no such file\n");
}

}  // namespace
