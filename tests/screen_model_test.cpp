// SPDX-License-Identifier: MIT
#include "terminal/screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/test_name.h"

namespace {

// Checks the screen model's cursor arithmetic, scrolling, clearing and colours by writing bytes to
// it and reading its state back. Each case of the table puts a fresh model's cursor at a start
// position, writes some bytes and compares the column and row it ends on. The single tests after
// the table look at cells, colours and the bell count as well. Positions are given column first
// and count from 1, on a screen of 80 by 25.
struct CursorCase {
  const char* what;
  int start_col, start_row;
  std::string bytes;
  int col, row;
};

// gtest finds this by argument-dependent lookup, so a failing case is shown by its label and not
// as a dump of the struct's bytes.
void PrintTo(const CursorCase& c, std::ostream* os) {
  *os << c.what;
}

class CursorArithmetic : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorArithmetic, EndsWhereTheConsoleWould) {
  const CursorCase& c = GetParam();
  ScreenModel m;
  model_move(m, c.start_col, c.start_row);
  model_write(m, c.bytes);
  EXPECT_EQ(m.col, c.col) << c.what;
  EXPECT_EQ(m.row, c.row) << c.what;
}

// The wrap happens as soon as column 80 is filled: from column 79, "a" takes 79, "b" takes 80 and
// the cursor is already at column 1 of row 4. So 80 bytes on row 2 end on row 3, and the line
// break after them moves on to row 4.
INSTANTIATE_TEST_SUITE_P(
    Table, CursorArithmetic,
    ::testing::Values(CursorCase{"a byte advances one column", 1, 1, "a", 2, 1},
                      CursorCase{"column 80 wraps to the next row", 79, 3, "ab", 1, 4},
                      CursorCase{"80 bytes then a line break skip a row", 1, 2,
                                 std::string(80, 'x') + "\r\n", 1, 4},
                      CursorCase{"CR goes to column 1", 40, 5, "\r", 1, 5},
                      CursorCase{"LF goes down in the same column", 40, 5, "\n", 40, 6},
                      CursorCase{"backspace moves left", 10, 5, "\b\b", 8, 5},
                      CursorCase{"backspace stops at column 1", 2, 5, "\b\b\b", 1, 5},
                      CursorCase{"bell does not move", 10, 5, "\a", 10, 5},
                      CursorCase{"LF on row 25 stays on row 25", 7, 25, "\n", 7, 25},
                      CursorCase{"wrap on row 25 stays on row 25", 80, 25, "z", 1, 25},
                      CursorCase{"other control bytes are glyphs", 1, 1, "\x01\x1b\x1a", 4, 1}),
    NameFromWhat{});

TEST(ScreenModel, BackspaceErasesNothingAndBellIsCounted) {
  ScreenModel m;
  // After "ab" the cursor is at column 3; the backspace takes it to column 2, where the 'b' still
  // stands.
  model_write(m, "ab\b\a");
  EXPECT_EQ(m.at(2, 1).ch, 'b');
  EXPECT_EQ(m.col, 2);
  EXPECT_EQ(m.bells, 1u);
}

TEST(ScreenModel, ScrollingBringsABlankRowInTheCurrentColours) {
  ScreenModel m;
  model_set_color(m, RED);
  model_write(m, "top\r\n");
  model_move(m, 1, 25);
  model_set_color(m, WHITE);
  // The line break on row 25 scrolls everything up by one, so 'b' ends on row 24 and "top" is
  // lost. The new row takes WHITE, current at the scroll, not the earlier RED.
  model_write(m, "bottom\r\n");
  EXPECT_EQ(m.at(1, 1).ch, ' ') << "row 1 scrolled away";
  EXPECT_EQ(m.at(1, 24).ch, 'b');
  EXPECT_EQ(m.at(1, 24).fg, WHITE);
  EXPECT_EQ(m.at(1, 25), (Cell{' ', WHITE, DEFAULT_COLOR}));
  EXPECT_EQ(m.row, 25);
}

TEST(ScreenModel, ClearFillsInCurrentColoursAndHomesTheCursor) {
  ScreenModel m;
  model_write(m, "junk");
  model_set_color(m, DARK_GRAY);
  model_clear(m);
  // ASSERT stops at the first wrong cell instead of reporting up to 2000 of them.
  for (int r = 1; r <= SCREEN_ROWS; ++r) {
    for (int c = 1; c <= SCREEN_COLS; ++c)
      ASSERT_EQ(m.at(c, r), (Cell{' ', DARK_GRAY, DEFAULT_COLOR}));
  }
  EXPECT_EQ(m.col, 1);
  EXPECT_EQ(m.row, 1);
}

TEST(ScreenModel, MoveOffTheScreenIsIgnored) {
  ScreenModel m;
  model_move(m, 5, 6);
  // A bad move is refused whole, not clamped: {81, 1} has a valid row, yet the row stays 6.
  for (auto [c, r] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, -3}}) model_move(m, c, r);
  EXPECT_EQ(m.col, 5);
  EXPECT_EQ(m.row, 6);
}

TEST(ScreenModel, ColoursSetOnlyTheForeground) {
  ScreenModel m;
  // Bit 0x10 is dropped, which leaves 0x0C.
  model_set_color(m, 0x1C);  // a blink or background bit is not taken
  model_write(m, "x");
  EXPECT_EQ(m.at(1, 1).fg, 0x0C);
  EXPECT_EQ(m.at(1, 1).bg, DEFAULT_COLOR);
}

}  // namespace
