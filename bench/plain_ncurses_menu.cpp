// SPDX-License-Identifier: MIT
// The installer's main menu written the way a plain ncurses program would
// write it: the reference the installer's own terminal output is held to.
// "Q" then "Y" quits; any other key draws the menu again.

#include <clocale>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

namespace {

enum Pair : short { kGray = 1, kWhite = 2, kRed = 3 };

// The colours as the installer draws them on a terminal that does not say
// its background: the dark grey as the palette's #5F5F5F, the white in the
// terminal's own foreground, bold.
void text(int row, int col, Pair pair, const char* s) {
  attrset(COLOR_PAIR(pair) | (pair == kWhite ? A_BOLD : A_NORMAL));
  mvaddstr(row - 1, col - 1, s);
}

void draw_menu() {
  erase();
  text(1, 23, kGray, "Quorix Orvek LORD IGM Installation");
  char dots[161] = {};
  for (int i = 0; i < 80; ++i) {
    dots[2 * i] = '\xc2';
    dots[2 * i + 1] = '\xb7';
  }
  text(2, 1, kGray, dots);
  text(4, 1, kGray, "[ ] Configure Quorix Orvek");
  text(4, 29, kRed, "<- DO FIRST!");
  text(5, 1, kGray, "[ ] Install IGM");
  text(6, 1, kGray, "[ ] Quit");
  text(4, 2, kWhite, "C");
  text(5, 2, kWhite, "I");
  text(6, 2, kWhite, "Q");
  move(7, 0);
}

bool confirm_quit() {
  text(10, 1, kGray, "Really Wanna Quit  Y/N  ?");
  text(10, 19, kWhite, "[");
  text(10, 23, kWhite, "]");
  move(9, 26);
  const int key = getch();
  return key == 'y' || key == 'Y';
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  start_color();
  use_default_colors();
  init_pair(kGray, 59, -1);
  init_pair(kWhite, -1, -1);
  init_pair(kRed, COLOR_RED, -1);
  for (;;) {
    draw_menu();
    const int key = getch();
    if ((key == 'q' || key == 'Q') && confirm_quit()) break;
  }
  endwin();
  return 0;
}
