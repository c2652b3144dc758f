// SPDX-License-Identifier: MIT
// The 80x25 text screen as the program sees it: cells, colours and the
// cursor arithmetic of the PC console. Pure: it knows nothing of terminals.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int SCREEN_COLS = 80;
inline constexpr int SCREEN_ROWS = 25;

// Foreground colour numbers of the 16-colour PC text palette.
enum Color : std::uint8_t {
  BLACK = 0,
  BLUE = 1,
  GREEN = 2,
  CYAN = 3,
  RED = 4,
  MAGENTA = 5,
  BROWN = 6,
  LIGHT_GRAY = 7,
  DARK_GRAY = 8,
  LIGHT_BLUE = 9,
  LIGHT_GREEN = 10,
  LIGHT_CYAN = 11,
  LIGHT_RED = 12,
  LIGHT_MAGENTA = 13,
  YELLOW = 14,
  WHITE = 15,
};

// The colour a cell has before the program sets one: whatever the
// terminal shows by default. The console starts in it, as the PC took
// its colours from the cell under the cursor.
inline constexpr std::uint8_t DEFAULT_COLOR = 0xFF;

struct Cell {
  std::uint8_t ch = ' ';            // a code page 437 byte
  std::uint8_t fg = DEFAULT_COLOR;  // Color, or DEFAULT_COLOR
  std::uint8_t bg = DEFAULT_COLOR;  // Color, or DEFAULT_COLOR
  bool operator==(const Cell&) const = default;
};

struct ScreenModel {
  std::array<std::array<Cell, SCREEN_COLS>, SCREEN_ROWS> cells{};
  int col = 1;  // 1-based cursor column, 1..80
  int row = 1;  // 1-based cursor row, 1..25
  std::uint8_t fg = DEFAULT_COLOR;
  std::uint8_t bg = DEFAULT_COLOR;
  unsigned bells = 0;  // bells rung so far; the terminal sounds the new ones

  const Cell& at(int col, int row) const { return cells[row - 1][col - 1]; }
};

// Blanks in the current colours everywhere; cursor to column 1, row 1.
void model_clear(ScreenModel& m);

// Sets the foreground of later output; the background is left alone.
void model_set_color(ScreenModel& m, std::uint8_t color);

// Moves the cursor; a position off the screen is ignored.
void model_move(ScreenModel& m, int col, int row);

// Writes bytes at the cursor with the console's rules: a byte is put and
// the cursor advances, wrapping to the next row after column 80; 13 goes
// to column 1, 10 down one row, 8 one column left (not past column 1), 7
// rings the bell. Moving below row 25 scrolls up one row, the new row
// blank in the current colours.
void model_write(ScreenModel& m, std::string_view bytes);

// The bytes of one row, for tests and the final reprint.
std::string_view model_row_text(const ScreenModel& m, int row, char* buffer80);
