// SPDX-License-Identifier: MIT
// The host's signals, turned into flags that the console looks at while it
// waits. Handlers only set a flag and wake the waiting poll through a pipe.
#pragma once

// Catches SIGINT, SIGWINCH and every other signal whose default action ends
// the process quietly or with a core file (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
// SIGALRM, SIGXFSZ ...), and ignores SIGPIPE, so that a closed standard
// output turns into a failed write rather than a silent end. Call before the
// terminal is opened, so that the curses library leaves these to us.
//
// Only SIGWINCH restarts an interrupted system call: any other signal cuts
// a wait short, so that the program notices it whatever it is waiting in.
//
// With `keep_ignored`, a signal ignored when the program started (as a
// shell starts `cmd &` with SIGINT ignored) stays ignored: for the
// commands, which a script starts.
void signals_install(bool keep_ignored = false);

// The read end of the wake-up pipe: readable once a signal has arrived.
int signals_wake_fd();
// Empties the wake-up pipe.
void signals_drain();

// The ending signal that has arrived (it stays pending), else 0.
int signals_ending();
// True once after SIGINT from outside: Ctrl-Break.
bool signals_take_interrupt();
// True once after SIGWINCH.
bool signals_take_resize();

// For waits outside the console (a lock, an interrupted file operation):
// ends the program at once when a signal calls for it, SIGINT as Ctrl-Break
// (status 255), an ending signal as that signal. Returns when no such signal is pending.
void signals_end_if_pending();
