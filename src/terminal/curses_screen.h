// SPDX-License-Identifier: MIT
// The controlling terminal as curses holds it, shared by the display and
// its set-up: the streams, the screen curses draws, the colours on the
// terminal's background, and what curses was last handed. Only the terminal
// backend's own files include this (it brings curses' headers along).
#pragma once

#include <array>
#include <cstdio>
#include <string>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "terminal/palette.h"
#include "terminal/screen_model.h"

struct TerminalScreen {
  int fd = -1;  // the controlling terminal
  FILE* out = nullptr;
  FILE* in = nullptr;
  SCREEN* curses = nullptr;
  bool utf8 = false;
  int colors = 0;                               // 0, 8, 16 or 256 usable colours
  bool default_bg = false;                      // the terminal's own background can be kept
  Background background = Background::Unknown;  // that background, as far as known
  // The terminal's rows as last handed to curses, so that a present hands
  // over only the rows that changed. Curses starts with a blank screen, which a
  // row of plain blanks matches; a resize forgets everything.
  std::array<std::array<Cell, SCREEN_COLS>, SCREEN_ROWS> drawn{};
  std::array<bool, SCREEN_ROWS> row_drawn{};
  // On a terminal of fewer than 25 rows, the rows shown follow the cursor:
  // the model's row top + 1 is drawn on the terminal's first.
  int top = 0;
  bool curses_blank = true;
  bool open = false;

  TerminalScreen() = default;
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;
  ~TerminalScreen();
};

// A string capability of the terminal's description, or null when the
// terminal lacks it.
const char* terminfo_string(const char* cap);
bool has_string(const char* cap);

// A capability's text as it goes to the terminal: its delays ("$<5>")
// turned into what the terminal needs, if anything.
std::string with_padding(const char* text);

// PC colour `pc` as this terminal draws it. One that cannot keep its own
// colours (no default colours) has everything drawn on black, a dark
// background.
TerminalColor drawn_color(const TerminalScreen& t, std::uint8_t pc);

// The sixteen PC colours as colour pairs 1-16, as they read on the
// background known now, each on the terminal's own background.
void set_color_pairs(const TerminalScreen& t);
