// SPDX-License-Identifier: MIT
#include "screens/main_menu.h"

#include <string>

#include "support/screen_texts.h"
#include "support/scripted_console.h"

namespace {

using MainMenu = ConsoleTest;

const std::string kDots(80, '\xFA');

// No key is queued, so run comes back from the menu's first wait with ended false and the screen
// as drawn.
TEST_F(MainMenu, DrawsEveryRowInItsColours) {
  EXPECT_FALSE(run(main_menu).ended);
  EXPECT_EQ(row_bytes(1), std::string(22, ' ') + kMainTitle + std::string(24, ' '));
  EXPECT_EQ(row_bytes(2), kDots);
  EXPECT_EQ(row_text(3), "");
  EXPECT_EQ(row_text(4), kMainConfigure);
  EXPECT_EQ(row_text(5), kMainInstall);
  EXPECT_EQ(row_text(6), kMainQuit);
  for (int r = 7; r <= 25; ++r) EXPECT_EQ(row_text(r), "") << "row " << r;

  // One character stands for each cell, a dot for a blank, and trailing blanks are left off: 22
  // dots, then the title's 34 cells.
  EXPECT_EQ(row_colors(1), std::string(22, '.') + "888888.88888.8888.888.888888888888");
  EXPECT_EQ(row_colors(2), std::string(80, '8'));
  EXPECT_EQ(row_colors(4), "8f8.888888888.888888.88888..44.44.444444");
  EXPECT_EQ(row_colors(5), "8f8.8888888.888");
  EXPECT_EQ(row_colors(6), "8f8.8888");
  EXPECT_EQ(cursor_col(), 1);
  EXPECT_EQ(cursor_row(), 8);
  EXPECT_EQ(keys.waits, 1);
}

TEST_F(MainMenu, UnknownKeysRedrawTheSameScreen) {
  keys.type("xZ\r9");
  keys.press_scan(scan::UP);  // 0 redraws, then 72 ("H") redraws
  EXPECT_FALSE(run(main_menu).ended);
  // Five key presses and the last wait, which finds nothing, make 6; the 72 that follows Up's 0
  // takes no wait of its own.
  EXPECT_EQ(keys.waits, 6);
  EXPECT_EQ(row_text(4), kMainConfigure);
  EXPECT_EQ(row_text(10), "");
  EXPECT_EQ(cursor_row(), 8);
}

TEST_F(MainMenu, QuitConfirmationIsDrawnBelowTheMenu) {
  // With no answer queued, run stops while the question is still waiting, which keeps row 10 on
  // the screen to be checked.
  keys.type("q");
  EXPECT_FALSE(run(main_menu).ended);
  EXPECT_EQ(row_text(8), "");
  EXPECT_EQ(row_text(9), "");
  EXPECT_EQ(row_text(10), kQuitQuestion);
  EXPECT_EQ(row_colors(10), "888888.88888.8888.f888f.8");
  EXPECT_EQ(cursor_col(), 27);
  EXPECT_EQ(cursor_row(), 10);
}

TEST_F(MainMenu, YesInEitherCaseEndsWithStatusZeroAndLeavesTheScreen) {
  for (const char* yes : {"qy", "QY"}) {
    // The first pass ends with its question still showing, so the console is started anew;
    // otherwise old text could satisfy the second pass's checks.
    console_start(keys, display, clock);
    keys.type(yes);
    const RunResult r = run(main_menu);
    EXPECT_TRUE(r.ended) << yes;
    EXPECT_EQ(r.status, 0) << yes;
    EXPECT_EQ(row_text(10), kQuitQuestion) << "the screen is left as it was";
    EXPECT_EQ(cursor_col(), 27);
  }
}

TEST_F(MainMenu, AnyOtherAnswerReturnsToAFreshMenu) {
  keys.type("qn");
  keys.type("Q");
  keys.press_scan(scan::F1);  // its 0 is the answer; 59 (";") then redraws
  EXPECT_FALSE(run(main_menu).ended);
  EXPECT_EQ(row_text(10), "");
  EXPECT_EQ(cursor_row(), 8);
  // The keys q, n, Q and F1 take one wait each, and the final empty wait makes 5.
  EXPECT_EQ(keys.waits, 5);
}

// Page Down arrives as 0 and then 81. The 0 only redraws the menu, while 81 is the code of "Q" and
// brings up the question that y answers.
TEST_F(MainMenu, PageDownActsAsQThroughItsScanCode) {
  keys.press_scan(scan::PAGE_DOWN);
  keys.type("y");
  const RunResult r = run(main_menu);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
}

TEST_F(MainMenu, CtrlBreakShowsCaretCAndEndsWith255) {
  // The x makes the menu redraw, which gives the break behind it a write to be taken at. The y
  // after the break must be dropped, not read as an answer.
  keys.type("x");
  keys.press(Key{KeyKind::Break, 0});
  keys.type("y");
  const RunResult r = run(main_menu);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 255);
  // The break is taken at the redraw's first write: "^C" stands on the
  // cleared screen.
  EXPECT_EQ(row_text(1), "^C");
  EXPECT_EQ(row_text(2), "");
  EXPECT_EQ(cursor_row(), 2);
  EXPECT_EQ(keys.left(), 0u) << "pending keys are discarded";
}

// Signal 15 gives 128 + 15 = 143, the status a shell reports for a program ended by that signal.
TEST_F(MainMenu, SignalsEndWith128PlusTheSignal) {
  keys.press(Key{KeyKind::Signal, 15});
  const RunResult r = run(main_menu);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 143);
}

}  // namespace
