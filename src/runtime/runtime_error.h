// The end of the program after a failed file operation: the DOS runtime
// error line on standard output, a plain explanation on standard error, and
// the error number as exit status.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

// The runtime error numbers the program names itself; the others are the
// host's errors mapped by dos_error_code (text_file.h).
inline constexpr int ERROR_FILE_NOT_FOUND = 2;
inline constexpr int ERROR_PATH_NOT_FOUND = 3;
inline constexpr int ERROR_ACCESS_DENIED = 5;
// Another program holds a lock on the file, or on the directory of the
// settings file, and did not let go within the wait.
inline constexpr int ERROR_LOCK_VIOLATION = 33;
inline constexpr int ERROR_DISK_FULL = 101;
// An operation on a file that is not open for it.
inline constexpr int ERROR_FILE_NOT_OPEN = 103;

struct ErrorLocation {
  std::uint16_t segment;
  std::uint16_t offset;
};

// A location that is the same from run to run and tells call sites apart:
// the segment from the source file's name, the offset from its line.
ErrorLocation error_location(const std::source_location& where);

// Text as it may safely go to a terminal: every byte that is not printable
// ASCII shown as \xNN, so that no name can send the terminal a control
// sequence.
std::string printable_text(std::string_view text);

// "Runtime error 002 at 1A2B:0047." with its line break.
std::string format_runtime_error(int code, ErrorLocation location);

// Where the runtime error goes. The screens print the DOS line on standard
// output; a command keeps standard output for its results and gives one
// line on standard error: "orvek-install: <detail> (runtime error 002 at
// 1A2B:0047)".
enum class RuntimeErrorReport { DosLine, OneErrorLine };
void set_runtime_error_report(RuntimeErrorReport report);

// "orvek-install: <detail>" on standard error, made printable as the
// runtime error's own line is: for what the program says on its way out.
void runtime_note(std::string_view detail);

// Restores the terminal, prints the runtime error line and, when `detail`
// is not empty, "orvek-install: <detail>" on standard error, then ends the
// program with `code` as its status.
[[noreturn]] void runtime_error(int code, std::string_view detail,
                                std::source_location where = std::source_location::current());
