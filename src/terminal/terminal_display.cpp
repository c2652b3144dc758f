// SPDX-License-Identifier: MIT
#include "terminal/terminal_display.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <string>

#include "process/write_all.h"
#include "terminal/curses_screen.h"
#include "text/cp437.h"

namespace {

// The attributes a foreground colour draws with on this terminal.
attr_t color_attr(const TerminalScreen& t, std::uint8_t fg, short* pair) {
  *pair = 0;
  if (fg == DEFAULT_COLOR || t.colors == 0) return A_NORMAL;
  *pair = static_cast<short>(fg + 1);
  return drawn_color(t, fg).bold ? A_BOLD : A_NORMAL;
}

wchar_t glyph(const TerminalScreen& t, std::uint8_t byte) {
  if (t.utf8) return static_cast<wchar_t>(cp437_to_unicode(byte));
  return static_cast<wchar_t>(cp437_to_ascii(byte));
}

bool is_blank(const Cell& cell) {
  return (cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF) && cell.bg == DEFAULT_COLOR;
}

// A row curses shows as it starts: spaces, plain.
bool is_plain_blank_row(const std::array<Cell, SCREEN_COLS>& cells) {
  for (const Cell& cell : cells) {
    if (cell.ch != ' ' || cell.bg != DEFAULT_COLOR) return false;
  }
  return true;
}

// The first of the model's rows shown: on a terminal of fewer than 25 rows
// the rows shown follow the cursor, so that the row being typed on is always
// in sight; on 25 or more, row 1 stands at the top.
int first_row_shown(const ScreenModel& m, int rows) {
  return std::max(0, m.row - rows);
}

void draw(TerminalScreen& t, const ScreenModel& m) {
  const int rows = std::min(LINES, SCREEN_ROWS);
  const int cols = std::min(COLS, SCREEN_COLS);
  const int top = first_row_shown(m, rows);
  if (top != t.top) {
    t.top = top;
    t.row_drawn.fill(false);  // every row shown is another one now
  }
  cchar_t line[SCREEN_COLS];
  attr_t attrs[SCREEN_COLS];
  short pairs[SCREEN_COLS];
  for (int r = 0; r < rows; ++r) {
    const auto& cells = m.cells[r + top];
    const bool unchanged =
        t.row_drawn[r] ? t.drawn[r] == cells : t.curses_blank && is_plain_blank_row(cells);
    t.drawn[r] = cells;
    t.row_drawn[r] = true;
    if (unchanged) continue;
    for (int c = 0; c < cols; ++c) attrs[c] = color_attr(t, cells[c].fg, &pairs[c]);
    // A blank on the background looks the same in any colour, so it takes
    // whatever costs least on the wire: plain at the ends of a row (so it
    // matches the cleared screen and is not sent at all), and inside a row
    // the colour of the text before it, so that no colour reset is sent.
    for (int c = 0; c < cols;) {
      if (!is_blank(cells[c])) {
        ++c;
        continue;
      }
      int end = c;
      while (end < cols && is_blank(cells[end])) ++end;
      const bool inside = c > 0 && end < cols;
      for (int i = c; i < end; ++i) {
        attrs[i] = inside ? attrs[c - 1] : A_NORMAL;
        pairs[i] = inside ? pairs[c - 1] : 0;
      }
      c = end;
    }
    for (int c = 0; c < cols; ++c) {
      const wchar_t text[2] = {glyph(t, cells[c].ch), L'\0'};
      setcchar(&line[c], text, attrs[c], pairs[c], nullptr);
    }
    mvwadd_wchnstr(stdscr, r, 0, line, cols);
  }
  t.curses_blank = false;
  const int row = std::min(m.row - top, rows) - 1;
  const int col = std::min(m.col, cols) - 1;
  if (row >= 0 && col >= 0) wmove(stdscr, row, col);
}

bool shows_nothing(const Cell& cell) {
  return cell.ch == ' ' || cell.ch == 0;
}

// The row where output goes once the program has ended: below the lowest
// row that shows anything, or the program's cursor row if that is lower, so
// that what follows (the runtime error line, the shell's prompt) leaves the
// last screen as it stands. Row 26 is the line after the screen.
int row_after_screen(const ScreenModel& m) {
  int last = 0;
  for (int r = 1; r <= SCREEN_ROWS; ++r) {
    for (int c = 1; c <= SCREEN_COLS; ++c) {
      if (!shows_nothing(m.at(c, r))) last = r;
    }
  }
  return std::max(last + 1, m.row);
}

// The last screen is still on display once curses has ended, with the
// cursor on the bottom row: it is moved to the row after the screen (the
// terminal's row, `top` rows above the model's where the rows shown follow
// the cursor), and where that row is past the terminal's last one the
// screen scrolls up one line to make it.
std::string cursor_below_screen(const ScreenModel& m, int height, int top) {
  const int row = std::min(row_after_screen(m) - top, height + 1);
  const char* cup = terminfo_string("cup");
  if (cup == nullptr) return "";
  std::string s = with_padding(tiparm(cup, std::min(row, height) - 1, 0));
  if (row > height) s.append("\r\n");
  return s;
}

}  // namespace

// The longest the end waits for answers still on their way, against a
// terminal that never stops sending. One that has answered costs nothing;
// one that answers nothing costs what is left of the time the answers are
// expected since they were asked for.
constexpr int kAnswersAtTheEndMs = ANSWERS_EXPECTED_MS;

void TerminalDisplay::present(const ScreenModel& model) {
  if (!screen_->open) return;
  draw(*screen_, model);
  while (bells_rung_ < model.bells) {
    beep();
    ++bells_rung_;
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalDisplay::resize(const ScreenModel& model) {
  if (!screen_->open) return;
  winsize ws{};
  if (::ioctl(screen_->fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resize_term(ws.ws_row, ws.ws_col);
  }
  screen_->row_drawn.fill(false);  // what curses holds may have been cut
  clearok(curscr, TRUE);
  present(model);
}

void TerminalDisplay::redraw(const ScreenModel& model) {
  if (!screen_->open) return;
  // The colours' attributes may have changed, and the background with
  // them: everything is cleared and drawn again.
  screen_->row_drawn.fill(false);
  clearok(curscr, TRUE);
  present(model);
}

void TerminalDisplay::restore(const ScreenModel& model) {
  if (!screen_->open || restored_) return;
  restored_ = true;
  present(model);
  keys_->await_answers(kAnswersAtTheEndMs);
  const int height = LINES;
  endwin();
  write_all(screen_->fd, cursor_below_screen(model, height, screen_->top));
  screen_->open = false;
}
