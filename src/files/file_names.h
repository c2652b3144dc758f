// SPDX-License-Identifier: MIT
// Files reached by their DOS names (see dos_path.h): the checked open of a
// regular file, and the operations on closed files and directories. Each
// ends the program with its runtime error when it fails, but
// open_regular, which answers instead.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "files/file_failure.h"

// Opens the regular file behind a DOS name without waiting on it: a FIFO
// or a device is refused, as a directory is. The descriptor, or -1 with
// *code set to the runtime error number and *cause to what caused it.
// *opened, when given, is what was opened, looked at as it was opened.
int open_regular(std::string_view name, int flags, int* code, int* cause,
                 struct stat* opened = nullptr);

// open_regular for reading, as a probe opens: a path the rule for unsafe
// paths refuses ends the program, as an open for reading does, where
// `unsafe_ends`; otherwise it is answered as any other refusal.
int open_to_read(std::string_view name, bool unsafe_ends, int* code, int* cause,
                 struct stat* opened = nullptr, Site where = Site::current());

// Whether the regular file behind a DOS name could be opened for reading
// and writing, and whether names could be created, renamed and removed in
// the directory that holds it (the file need not be there): asked of
// descriptors open only for reading, so that a look before a change never
// shows a watcher a write. 0, or the runtime error number the change would
// meet, with *cause set to what caused it.
int file_check_writable(std::string_view name, int* cause);
int file_check_directory_writable(std::string_view name, int* cause);

void file_erase(std::string_view name, Site where = Site::current());
// Erases a file left over from an earlier run, if there is one.
void file_clear_stale(std::string_view name, Site where = Site::current());

// An exclusive advisory lock (flock) on a directory, waited for as
// text_lock waits: a handle to give back to file_unlock_directory, or -1
// where the file system keeps no such locks. A directory the run holds
// (DirectoriesHeld) is locked through the descriptor it is read by, and
// the lock then goes with it when the run lets it go:
// DIRECTORY_LOCK_HELD_WITH_IT.
int file_lock_directory(std::string_view dir, Site where = Site::current());
inline constexpr int DIRECTORY_LOCK_HELD_WITH_IT = -2;
void file_unlock_directory(int handle);
