// SPDX-License-Identifier: MIT
#include "terminal/screen_model.h"

#include <algorithm>

namespace {

Cell blank(const ScreenModel& m) {
  return Cell{' ', m.fg, m.bg};
}

void line_feed(ScreenModel& m) {
  if (m.row < SCREEN_ROWS) {
    ++m.row;
    return;
  }
  // Rows are moved from the top down, row 2 into row 1 first, so none is overwritten before it has
  // been moved; the cursor stays on row 25.
  std::move(m.cells.begin() + 1, m.cells.end(), m.cells.begin());
  m.cells.back().fill(blank(m));
}

}  // namespace

void model_clear(ScreenModel& m) {
  for (auto& r : m.cells) r.fill(blank(m));
  m.col = 1;
  m.row = 1;
}

void model_set_color(ScreenModel& m, std::uint8_t color) {
  // The mask keeps 0 to 15, so DEFAULT_COLOR (0xFF) passed here becomes 15, WHITE.
  m.fg = color & 0x0F;
}

void model_move(ScreenModel& m, int col, int row) {
  if (col < 1 || col > SCREEN_COLS || row < 1 || row > SCREEN_ROWS) return;
  m.col = col;
  m.row = row;
}

void model_write(ScreenModel& m, std::string_view bytes) {
  for (unsigned char b : bytes) {
    switch (b) {
      case 7:
        ++m.bells;
        break;
      case 8:
        if (m.col > 1) --m.col;
        break;
      case 10:
        line_feed(m);
        break;
      case 13:
        m.col = 1;
        break;
      default:
        m.cells[m.row - 1][m.col - 1] = Cell{b, m.fg, m.bg};
        if (m.col < SCREEN_COLS) {
          ++m.col;
        } else {
          // The wrap comes at once, not with the next byte: one put at column 80 of row 25 already
          // scrolls the screen.
          m.col = 1;
          line_feed(m);
        }
    }
  }
}

// `row` must be 1 to 25; the view points into the caller's buffer, which needs 80 bytes and gets
// no terminating null.
std::string_view model_row_text(const ScreenModel& m, int row, char* buffer80) {
  for (int c = 0; c < SCREEN_COLS; ++c) buffer80[c] = static_cast<char>(m.cells[row - 1][c].ch);
  return std::string_view(buffer80, SCREEN_COLS);
}
