// SPDX-License-Identifier: MIT
#include "vt_screen.h"

#include <vterm.h>

#include "text/cp437.h"

namespace {

// Bytes go through a libvterm terminal and come back as strings built from its cells, so that two
// streams can be compared by what they leave on the screen. One VTerm lives from constructor to
// destructor, so feed() calls add up and the readers see their combined result. colour_index gives
// signature() one int per foreground: -1 for the default, the palette index, or 1000 plus the
// packed RGB value.
int colour_index(const VTermColor& c) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return 1000 + c.rgb.red * 65536 + c.rgb.green * 256 + c.rgb.blue;
}

}  // namespace

VtScreen::VtScreen(int rows, int cols) : vt_(vterm_new(rows, cols)), rows_(rows), cols_(cols) {
  vterm_set_utf8(vt_, 1);
  VTermScreen* screen = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
}

VtScreen::~VtScreen() {
  vterm_free(vt_);
}

void VtScreen::feed(const std::string& bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

std::string VtScreen::signature() const {
  VTermScreen* screen = vterm_obtain_screen(vt_);
  std::string s;
  for (int r = 0; r < rows_; ++r) {
    // Equal to the default foreground's number, so a row that opens in plain default text gets no
    // mark.
    int current = -1;
    std::string row;
    for (int c = 0; c < cols_; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
      const std::uint32_t ch = cell.chars[0] == 0 ? ' ' : cell.chars[0];
      if (ch != ' ') {
        // Bold shares the number: palette 4 in bold is marked {10004}, the default in bold {9999}.
        const int colour = colour_index(cell.fg) + (cell.attrs.bold ? 10000 : 0);
        if (colour != current) row += "{" + std::to_string(colour) + "}";
        current = colour;
      }
      append_utf8(row, ch);
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    s += row + "\n";
  }
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  s += "cursor " + std::to_string(cursor.row + 1) + "," + std::to_string(cursor.col + 1) + "\n";
  return s;
}

std::string VtScreen::down_key() {
  // The key's bytes join the terminal's output buffer, where anything queued earlier, such as a
  // reply to a query, comes out first.
  vterm_keyboard_key(vt_, VTERM_KEY_DOWN, VTERM_MOD_NONE);
  char buf[32];
  const std::size_t n = vterm_output_read(vt_, buf, sizeof buf);
  return std::string(buf, n);
}

std::string VtScreen::text() const {
  VTermScreen* screen = vterm_obtain_screen(vt_);
  std::string s;
  for (int r = 0; r < rows_; ++r) {
    std::string row;
    for (int c = 0; c < cols_; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
      append_utf8(row, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
    }
    s += row + "\n";
  }
  return s;
}
