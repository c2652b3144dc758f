// SPDX-License-Identifier: MIT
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

// The commands for scripts, one status for each thing a script may act on
// (README "Scripted use", the manual page's EXIT STATUS). None is 126 or
// above: a shell reads those as a command not run or ended by a signal,
// and a command ended by a signal dies by it. The DOS number of a failed
// file operation is in its standard-error line and in the JSON.
//
// Done, or nothing to do.
inline constexpr int EXIT_DONE = 0;
// A check failed (a directory, missing settings or LORD file, a value
// refused, an entry LORD would not read); for status: not installed.
inline constexpr int EXIT_CHECK_FAILED = 1;
// EXIT_USAGE (2) above: an unknown command or option, alone.
// A file operation failed (any DOS runtime error but 33), or the results
// could not be written to standard output.
inline constexpr int EXIT_FILE_FAILED = 3;
// Another program kept its lock for the whole wait (DOS error 33).
inline constexpr int EXIT_LOCK_HELD = 4;

// A process ended by a signal, as a shell reports it.
constexpr int exit_status_of_signal(int sig) {
  return 128 + sig;
}
