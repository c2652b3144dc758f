// The host's signals, turned into flags that the console looks at while it
// waits. Handlers only set a flag and wake the waiting poll through a pipe.
#pragma once

// Catches SIGINT, SIGTERM, SIGHUP and SIGWINCH. Call before the terminal is
// opened, so that the curses library leaves these to us.
void signals_install();

// The read end of the wake-up pipe: readable once a signal has arrived.
int signals_wake_fd();
// Empties the wake-up pipe.
void signals_drain();

// SIGTERM or SIGHUP, once one has arrived (it stays pending), else 0.
int signals_ending();
// True once after SIGINT from outside: Ctrl-Break.
bool signals_take_interrupt();
// True once after SIGWINCH.
bool signals_take_resize();
