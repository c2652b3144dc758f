// SPDX-License-Identifier: MIT
// Draws a text screen as an SVG picture in the PC's sixteen text colours on
// black, one glyph to a cell of a fixed grid, with the underline cursor.
#pragma once

#include <string>
#include <vector>

// One cell as the terminal shows it: its character in UTF-8 and its
// foreground colour as the terminal's palette index (0-255), -1 for the
// default colour, or 256 + 0xRRGGBB for a direct colour.
struct ScreenCell {
  std::string text = " ";
  int fg = -1;
  bool bold = false;
};

struct ScreenShot {
  int cols = 80, rows = 25;
  std::vector<ScreenCell> cells;       // row by row, cols * rows of them
  int cursor_col = 1, cursor_row = 1;  // 1-based
  bool cursor_visible = true;

  const ScreenCell& at(int col, int row) const { return cells[(row - 1) * cols + (col - 1)]; }
};

// The colour a cell is drawn in, as "#RRGGBB". The terminal's first sixteen
// colours are the PC's (its red is index 1, its blue index 4); bold lifts
// the first eight to their bright halves, as a PC shows them.
std::string pc_colour(int fg, bool bold);

// The whole picture. The same screen always gives the same bytes.
std::string screen_svg(const ScreenShot& shot, const std::string& title);
