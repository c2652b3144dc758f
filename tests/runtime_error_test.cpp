// SPDX-License-Identifier: MIT
#include "process/runtime_error.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/program_end.h"
#include "support/screen_texts.h"

namespace {

TEST(RuntimeError, LineHasThreeDigitsAndTwoHexWords) {
  EXPECT_EQ(format_runtime_error(2, ErrorLocation{0x1A2B, 0x47}),
            runtime_error_start(2) + "1A2B:0047.\n");
  EXPECT_EQ(format_runtime_error(101, ErrorLocation{0, 0xFFFF}),
            "Runtime error 101 at 0000:FFFF.\n");
}

// Call sites named as if in the program's own files; defined at the end of
// this file, where the names they take cannot mislead other messages.
ErrorLocation location_in_text_file_line_300();
ErrorLocation location_in_install_module_line_71();

TEST(RuntimeError, ALocationIsTheSameFromRunToRun) {
  // The segment is the 32-bit FNV-1a hash of the file's base name, its two
  // halves xor-ed (worked out apart from the program), the offset the line.
  const ErrorLocation text_file = location_in_text_file_line_300();
  EXPECT_EQ(text_file.segment, 0xACEC);
  EXPECT_EQ(text_file.offset, 300);
  const ErrorLocation install = location_in_install_module_line_71();
  EXPECT_EQ(install.segment, 0x96A1);
  EXPECT_EQ(install.offset, 71);
  EXPECT_EQ(format_runtime_error(2, install), runtime_error_start(2) + "96A1:0047.\n");
}

TEST(RuntimeError, CallSitesInOneFileDifferByTheirLine) {
  const auto first = error_location(std::source_location::current());
  const auto second = error_location(std::source_location::current());
  EXPECT_EQ(first.segment, second.segment);
  EXPECT_EQ(second.offset, first.offset + 1);
}

TEST(RuntimeError, PrintsBothLinesAndEndsWithTheCode) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = end_status([] { runtime_error(5, "cannot create X: access denied"); });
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
  EXPECT_EQ(end_status([] {
              runtime_error(2, "cannot open \x1b]0;owned\x07/lord\x9b/3RDPARTY.DAT: no such file");
            }),
            2);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "orvek-install: cannot open \\x1B]0;owned\\x07/lord\\x9B/3RDPARTY.DAT: no such file\n");
}

}  // namespace

// The directory is left out of the segment: only the base name counts.
namespace {
ErrorLocation location_in_text_file_line_300() {
#line 300 "/home/builder/orvek/src/runtime/text_file.cpp"
  return error_location(std::source_location::current());
}
ErrorLocation location_in_install_module_line_71() {
#line 71 "install_module.cpp"
  return error_location(std::source_location::current());
}
}  // namespace
