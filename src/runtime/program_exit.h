// The program ends by throwing this to main, which restores the terminal and
// returns the status. Tests catch it to observe an end without exiting.
#pragma once

struct ProgramExit {
  int status;
};
