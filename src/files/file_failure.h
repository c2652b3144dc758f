// SPDX-License-Identifier: MIT
// How a failed file operation ends the program: "cannot VERB NAME: reason"
// on standard error and the runtime error number as the status.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

using Site = std::source_location;

// Causes of a failure that are not host errors, given where an errno goes.
inline constexpr int CAUSE_NOT_REGULAR = -1;  // a FIFO, a device or a socket under the name
inline constexpr int CAUSE_NUL_IN_NAME = -2;  // the name holds a NUL byte
inline constexpr int CAUSE_LOCK_BUSY = -3;    // another program kept its lock
// A link, or a file of several names, in a directory another user owns,
// leads to a file that user does not own (see safe_path.h).
inline constexpr int CAUSE_UNSAFE_PATH = -4;
// A DOS path on a drive the drive map lacks (see files/drive_map.h).
inline constexpr int CAUSE_UNMAPPED_DRIVE = -5;

// Why an operation failed, in a few words ("read-only file system"), from
// its runtime error number and its cause (a host errno, or one of the
// above).
std::string file_failure_reason(int code, int cause);

// Ends the program with runtime error `code`: "cannot open NAME for
// reading: no such file" from the verb, the name, what the file was wanted
// for (may be empty) and the cause (a host errno, or one of the above).
[[noreturn]] void file_fail_with(int code, int cause, std::string_view verb, std::string_view name,
                                 std::string_view purpose, const Site& where);

// Ends the program for a host error met on the file `name`, as every
// operation of this layer does: "cannot VERB NAME: reason" on standard
// error and the runtime error number. For file code built on this layer.
[[noreturn]] void file_fail(int host_errno, bool writing, std::string_view verb,
                            std::string_view name, Site where = Site::current());
