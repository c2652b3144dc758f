// SPDX-License-Identifier: MIT
// The console on a real terminal: curses on the controlling terminal for
// drawing and terminal modes (terminal_display), with the terminal's keys
// and the wall clock (terminal_keys), set up in one place. Standard output
// stays the program's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "terminal/console_io.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_display.h"
#include "terminal/terminal_keys.h"

struct TerminalScreen;

// Everything needed to run the console on the controlling terminal.
struct TerminalSession {
  std::unique_ptr<TerminalScreen> screen;
  std::unique_ptr<TerminalKeys> keys;
  std::unique_ptr<TerminalDisplay> display;
  RealClock clock;
  ~TerminalSession();
};

// Opens /dev/tty and brings up curses. On failure returns null and sets
// *problem to one line saying why (no terminal, or one without cursor
// addressing); nothing has been sent to the terminal then.
std::unique_ptr<TerminalSession> open_terminal(std::string* problem);

// The key table built from the terminal's terminfo description (needs a
// terminal set up by curses).
KeyTable terminfo_key_table();
