// SPDX-License-Identifier: MIT
// The console's display on a real terminal: the screen model drawn
// through curses, only the rows that changed, and on leaving the last screen
// left where it stood with the cursor below it.
#pragma once

#include "terminal/console_io.h"
#include "terminal/screen_model.h"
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
