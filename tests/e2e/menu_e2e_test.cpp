// The main menu and the quit confirmation, run for real in an emulated
// xterm: what the user sees, the keys, and each way the program ends.
#include <gtest/gtest.h>

#include <string>

#include "e2e/orvek_session.h"

namespace {

constexpr int kDarkGray = 8, kWhite = 15, kRed = 1;  // xterm-256color palette indices

std::string middle_dots(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\u00B7";
  return s;
}

// The menu's rows as they stand on screen, with its colours.
void expect_menu(PtyTerminal& t) {
  EXPECT_EQ(t.row_text(1), "                      Quorix Orvek LORD IGM Installation");
  EXPECT_EQ(t.row_text(2), middle_dots(80));
  EXPECT_EQ(t.row_text(3), "");
  EXPECT_EQ(t.row_text(4), "[C] Configure Quorix Orvek  <- DO FIRST!");
  EXPECT_EQ(t.row_text(5), "[I] Install IGM");
  EXPECT_EQ(t.row_text(6), "[Q] Quit");
  EXPECT_EQ(t.row_text(7), "");
  EXPECT_EQ(t.cell(23, 1).fg, kDarkGray);
  EXPECT_EQ(t.cell(1, 2).fg, kDarkGray);
  EXPECT_EQ(t.cell(80, 2).fg, kDarkGray);
  for (int row : {4, 5, 6}) {
    EXPECT_EQ(t.cell(1, row).fg, kDarkGray) << "row " << row;
    EXPECT_EQ(t.cell(2, row).fg, kWhite) << "row " << row;
    EXPECT_EQ(t.cell(3, row).fg, kDarkGray) << "row " << row;
    EXPECT_EQ(t.cell(5, row).fg, kDarkGray) << "row " << row;
  }
  for (int col = 29; col <= 40; ++col) EXPECT_EQ(t.cell(col, 4).fg, kRed) << "col " << col;
  EXPECT_FALSE(t.cell(2, 4).bold);
}

TEST(MenuEndToEnd, DrawsTheMenuWithItsColoursAndRestsTheCursorOnRow8) {
  OrvekSession s;
  ASSERT_TRUE(s.wait_for_menu()) << s.term().row_text(1);
  expect_menu(s.term());
  EXPECT_EQ(s.term().cursor_col(), 1);
  EXPECT_EQ(s.term().cursor_row(), 8);
}

TEST(MenuEndToEnd, UnknownKeysAreNotEchoedAndTheConfirmationIsLeftByAnyOtherKey) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu());
  t.send("z7 \x1b[A");  // unknown keys: the menu stays, nothing is echoed
  t.send("Q");
  ASSERT_TRUE(s.wait_for_quit_question());
  EXPECT_EQ(t.row_text(8), "");
  EXPECT_EQ(t.cell(19, 10).fg, kWhite);
  EXPECT_EQ(t.cell(23, 10).fg, kWhite);
  EXPECT_EQ(t.cell(20, 10).fg, kDarkGray);
  t.send("n");  // back to a freshly drawn menu: the question is gone
  ASSERT_TRUE(s.wait_for_menu());
  expect_menu(t);
  t.send("x");
  t.send("q");
  ASSERT_TRUE(s.wait_for_quit_question());
  t.send("Y");
  EXPECT_EQ(s.wait_end(), 0);
}

TEST(MenuEndToEnd, PageDownThenYesEndsWithStatus0TheScreenKeptAndTheModesRestored) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu());
  t.send("\x1b[6~");
  ASSERT_TRUE(s.wait_for_quit_question());
  t.send("y");
  ASSERT_EQ(s.wait_end(), 0);
  // The program has left the alternate screen and printed its last screen
  // again on the normal one, so it stays in view above the shell's prompt.
  expect_menu(t);
  EXPECT_EQ(t.row_text(10), "Really Wanna Quit [Y/N] ?");
  EXPECT_EQ(t.cell(19, 10).fg, kWhite);
  EXPECT_FALSE(s.modes_before().empty());
  EXPECT_EQ(s.modes_after(), s.modes_before());
  EXPECT_EQ(s.error_output(), "");
  EXPECT_TRUE(s.work_files().empty());
}

TEST(MenuEndToEnd, CtrlCShowsCaretCAndEndsWith255) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu());
  t.send("\x03");
  ASSERT_EQ(s.wait_end(), 255);
  EXPECT_EQ(t.row_text(8), "^C");
  expect_menu(t);
  EXPECT_EQ(s.modes_after(), s.modes_before());
}

class NoCursorAddressing : public testing::TestWithParam<std::optional<std::string>> {};

TEST_P(NoCursorAddressing, SaysSoOnStandardErrorEndsWith1AndTouchesNothing) {
  SessionOptions o;
  o.term = GetParam();
  OrvekSession s(o);
  ASSERT_EQ(s.wait_end(), 1);
  const std::string err = s.error_output();
  EXPECT_NE(err.find("cursor addressing"), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
  EXPECT_EQ(s.term().raw_output(), "") << "nothing sent to the terminal";
  EXPECT_TRUE(s.work_files().empty());
  EXPECT_EQ(s.modes_after(), s.modes_before());
}

INSTANTIATE_TEST_SUITE_P(UnsetOrDumb, NoCursorAddressing,
                         testing::Values(std::nullopt, std::optional<std::string>("dumb"),
                                         std::optional<std::string>("")),
                         [](const auto& info) {
                           return !info.param           ? std::string("unset")
                                  : info.param->empty() ? std::string("empty")
                                                        : *info.param;
                         });

}  // namespace
