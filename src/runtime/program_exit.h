// The program ends by throwing this to main, which restores the terminal and
// returns the status. Tests catch it to observe an end without exiting.
#pragma once

struct ProgramExit {
  int status;
  // The host signal that ended the program, 0 for any other end: once the
  // terminal is restored, main ends the process by that signal, so that the
  // shell sees it.
  int signal = 0;
};
