// SPDX-License-Identifier: MIT
// The DOS runtime error numbers a failed file operation ends the program
// with, and how the host's errors map onto them.
#pragma once

inline constexpr int ERROR_FILE_NOT_FOUND = 2;
inline constexpr int ERROR_PATH_NOT_FOUND = 3;
inline constexpr int ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr int ERROR_ACCESS_DENIED = 5;
// Another program holds a lock on the file, or on the directory of the
// settings file, and did not let go within the wait.
inline constexpr int ERROR_LOCK_VIOLATION = 33;
inline constexpr int ERROR_DISK_FULL = 101;
// An operation on a file that is not open for it.
inline constexpr int ERROR_FILE_NOT_OPEN = 103;
inline constexpr int ERROR_WRITE_PROTECTED = 150;
inline constexpr int ERROR_DRIVE_NOT_READY = 152;
inline constexpr int ERROR_WRITE_FAULT = 160;
inline constexpr int ERROR_READ_FAULT = 161;
inline constexpr int ERROR_GENERAL_FAILURE = 162;

// The numbers a failed file operation ends with, each in a few words, in
// order: for the help and the manual page's list.
struct DosErrorWords {
  int code;
  const char* words;
};
inline constexpr DosErrorWords DOS_ERROR_WORDS[] = {
    {ERROR_FILE_NOT_FOUND, "file not found"},
    {ERROR_PATH_NOT_FOUND, "path not found"},
    {ERROR_TOO_MANY_OPEN_FILES, "too many open files"},
    {ERROR_ACCESS_DENIED, "access denied"},
    {ERROR_LOCK_VIOLATION, "a lock another program kept"},
    {ERROR_DISK_FULL, "disk full"},
    {ERROR_WRITE_PROTECTED, "read-only"},
    {ERROR_DRIVE_NOT_READY, "device not ready"},
    {ERROR_WRITE_FAULT, "write fault"},
    {ERROR_READ_FAULT, "read fault"},
    {ERROR_GENERAL_FAILURE, "other"},
};

// The runtime error number of a host error. `writing` tells an I/O error on
// a write (160) from one on a read (161).
int dos_error_code(int host_errno, bool writing);
