// SPDX-License-Identifier: MIT
// The program ends by throwing ProgramExit to main, which puts back what was
// registered to be put back (the terminal), then says why the program ended
// and returns the status. Tests catch it to observe an end without exiting.
#pragma once

#include <cstdint>
#include <string>

// Where a failed operation was called from: the same from run to run.
struct ErrorLocation {
  std::uint16_t segment;
  std::uint16_t offset;
};

struct ProgramExit {
  explicit ProgramExit(int exit_status, int by_signal = 0)
      : status(exit_status), signal(by_signal) {}

  int status;
  // The host signal that ended the program, 0 for any other end: once the
  // terminal is restored, main ends the process by that signal, so that the
  // shell sees it.
  int signal = 0;
  // A runtime error: its call site and the plain explanation that goes
  // to standard error (possibly empty). Told once the terminal is back.
  bool runtime_error = false;
  ErrorLocation location{0, 0};
  std::string detail;
  // The file the failed operation was on, as the program named it (may be
  // empty): for the commands' JSON.
  std::string file;
};

// Ends the program with `status`.
[[noreturn]] void end_program(int status);
// Ends the program as `sig` calls for, once what was registered is put back.
[[noreturn]] void end_program_by_signal(int sig);
// Ctrl-C: ends the program with EXIT_CTRL_BREAK.
[[noreturn]] void end_program_by_break();

// What the program does on its way out, at the top: puts back everything
// registered with cleanup_register, tells a runtime error, and ends the
// process by its signal if it had one. Returns the exit status otherwise.
int finish_program(const ProgramExit& end);

// Tells a runtime error as finish_program does, without the rest: for tests
// that observe an end in-process.
void report_program_end(const ProgramExit& end);
