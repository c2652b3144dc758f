// SPDX-License-Identifier: MIT
#include "screens/run_screens.h"

#include <string>

#include "process/cleanup.h"
#include "process/exit_status.h"
#include "process/problem_line.h"
#include "process/program_exit.h"
#include "process/signals.h"
#include "screens/main_menu.h"
#include "terminal/console.h"
#include "terminal/terminal.h"

int run_screens() {
  signals_install();
  std::string problem;
  auto terminal = open_terminal(&problem);
  if (!terminal) {
    tell_problem(problem);
    return EXIT_NO_TERMINAL;
  }
  // The console registers the terminal's restore: every way out below puts
  // it back before anything more is printed.
  console_start(*terminal->keys, *terminal->display, terminal->clock);
  try {
    main_menu();
  } catch (const ProgramExit& end) {
    return finish_program(end);
  } catch (...) {
    cleanup_run();
    throw;
  }
  return EXIT_QUIT;  // not reached: the menu ends only by ending the program
}
