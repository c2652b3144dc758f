// SPDX-License-Identifier: MIT
#include "support/figures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The value a property of the running test holds, or nothing.
std::string property(const std::string& key) {
  const testing::TestResult* result =
      testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < result->test_property_count(); ++i) {
    if (result->GetTestProperty(i).key() == key) return result->GetTestProperty(i).value();
  }
  return "(none)";
}

// A figure is a property of the test, and the line the summary reads from
// the test runner's results.
TEST(Figures, ACountIsATestPropertyAndOneMarkedLine) {
  testing::internal::CaptureStdout();
  record_figure("sweep", "runs_failing_pread", 12);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, std::string(kFigureMark) + "sweep.runs_failing_pread=12\n");
  EXPECT_EQ(out, "[ FIGURE ] sweep.runs_failing_pread=12\n") << "the mark sum_figures.py reads";
  EXPECT_EQ(property("sweep.runs_failing_pread"), "12");
}

// Words are kept apart by single spaces; a byte outside printable ASCII, a
// space or a backslash within a word is shown as \xHH, so that a hostile
// TERM reaches neither the runner's results nor the summary raw.
TEST(Figures, WordsAreEscapedAndJoinedBySpaces) {
  testing::internal::CaptureStdout();
  record_words("e2e", "terminal_types", {"xterm", "\x1b]0;owned\x07", "a b\\c"});
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string value = "xterm \\x1B]0;owned\\x07 a\\x20b\\x5Cc";
  EXPECT_EQ(out, "[ FIGURE ] e2e.terminal_types=" + value + "\n");
  EXPECT_EQ(property("e2e.terminal_types"), value);
}

}  // namespace
