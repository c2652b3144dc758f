// SPDX-License-Identifier: MIT
#include "process/program_exit.h"

#include <csignal>
#include <cstdlib>

#include "process/cleanup.h"
#include "process/exit_status.h"
#include "process/runtime_error.h"

void end_program(int status) {
  throw ProgramExit{status};
}

void end_program_by_signal(int sig) {
  throw ProgramExit{exit_status_of_signal(sig), sig};
}

void end_program_by_break() {
  throw ProgramExit{EXIT_CTRL_BREAK};
}

namespace {

// Ends the process as the default action of `sig` would, so that the shell
// sees the signal.
[[noreturn]] void die_by(int sig) {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  ::sigaction(sig, &sa, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
  // A signal whose default is to go on (none of ours) still ends the run.
  std::_Exit(exit_status_of_signal(sig));
}

}  // namespace

void report_program_end(const ProgramExit& end) {
  tell_runtime_error(end);
}

int finish_program(const ProgramExit& end) {
  cleanup_run();
  report_program_end(end);
  if (end.signal != 0) die_by(end.signal);
  return end.status;
}
