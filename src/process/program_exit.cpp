#include "process/program_exit.h"

#include "process/cleanup.h"
#include "process/exit_status.h"
#include "process/runtime_error.h"
#include "process/signals.h"

void end_program(int status) {
  throw ProgramExit{status};
}

void end_program_by_signal(int sig) {
  throw ProgramExit{exit_status_of_signal(sig), sig};
}

void end_program_by_break() {
  throw ProgramExit{EXIT_CTRL_BREAK};
}

void report_program_end(const ProgramExit& end) {
  tell_runtime_error(end);
}

int finish_program(const ProgramExit& end) {
  cleanup_run();
  report_program_end(end);
  if (end.signal != 0) signals_die_by(end.signal);
  return end.status;
}
