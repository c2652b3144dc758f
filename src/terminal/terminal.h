// The console on a real terminal: curses on the controlling terminal for
// drawing and terminal modes, with the terminal's keys and the wall clock
// (terminal_keys). Standard output stays the program's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "terminal/console_io.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_keys.h"

struct TerminalScreen;

class TerminalDisplay : public Display {
 public:
  // `keys` are waited on for the terminal's answers before it is put back.
  TerminalDisplay(TerminalScreen* screen, TerminalKeys* keys) : screen_(screen), keys_(keys) {}
  void present(const ScreenModel& model) override;
  void resize(const ScreenModel& model) override;
  void redraw(const ScreenModel& model) override;
  void restore(const ScreenModel& model) override;

 private:
  TerminalScreen* screen_;
  TerminalKeys* keys_;
  unsigned bells_rung_ = 0;
  bool restored_ = false;
};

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
