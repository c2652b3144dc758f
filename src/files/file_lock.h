// SPDX-License-Identifier: MIT
// Advisory locks, waited for a bounded time. LORD's files are shared with
// the game's nodes and other door tools, and a second run of this program
// may work in the same directory: a lock keeps each change whole while it
// is made, for every program that asks for the lock too.
#pragma once

enum class LockResult {
  Held,         // the lock is ours until the descriptor is closed
  Unsupported,  // the file system keeps no advisory locks: go on without
  Busy,         // another holder kept it for the whole wait
};

// A POSIX record lock (fcntl) over the whole file: exclusive for a file open
// for writing, shared for one open only for reading. The kind other Unix
// programs sharing a file take; released when the descriptor is closed.
LockResult lock_whole_file(int fd, bool exclusive);
// The same lock tried once, not waited for: Busy at once while another
// holder has it (or a signal cut the try short).
LockResult try_lock_whole_file(int fd, bool exclusive);

// An exclusive flock on an open descriptor (a directory, say).
LockResult lock_exclusive(int fd);

// How long a lock is waited for before giving up, in milliseconds.
int lock_wait_ms();
// Tests shorten the wait; 0 gives up at once.
void set_lock_wait_ms(int ms);
