// Every exit status the program ends with, in one place. A failed file
// operation ends with its DOS runtime error number (files/dos_error.h).
#pragma once

// The screens: the sysop confirmed the quit.
inline constexpr int EXIT_QUIT = 0;
// There is no terminal to run the screens in; nothing was touched.
inline constexpr int EXIT_NO_TERMINAL = 1;
// An unknown command or option.
inline constexpr int EXIT_USAGE = 2;
// Ctrl-C, the PC's Ctrl-Break, anywhere.
inline constexpr int EXIT_CTRL_BREAK = 255;

// The commands for scripts: done (or nothing to do), and a check that
// failed or, for status, a module that is not installed.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_CHECK_FAILED = 1;
// status, when anything at all went wrong.
inline constexpr int EXIT_STATUS_ERROR = 2;

// A process ended by a signal, as a shell reports it.
constexpr int exit_status_of_signal(int sig) {
  return 128 + sig;
}
