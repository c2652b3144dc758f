// The end of the program after a failed file operation: the DOS runtime
// error line on standard output, a plain explanation on standard error, and
// the error number as exit status.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

struct ErrorLocation {
  std::uint16_t segment;
  std::uint16_t offset;
};

// A location that is the same from run to run and tells call sites apart:
// the segment from the source file's name, the offset from its line.
ErrorLocation error_location(const std::source_location& where);

// "Runtime error 002 at 1A2B:0047." with its line break.
std::string format_runtime_error(int code, ErrorLocation location);

// Where the runtime error goes. The screens print the DOS line on standard
// output; a command keeps standard output for its results and gives one
// line on standard error: "orvek-install: <detail> (runtime error 002 at
// 1A2B:0047)".
enum class RuntimeErrorReport { DosLine, OneErrorLine };
void set_runtime_error_report(RuntimeErrorReport report);

// Restores the terminal, prints the runtime error line and, when `detail`
// is not empty, "orvek-install: <detail>" on standard error, then ends the
// program with `code` as its status.
[[noreturn]] void runtime_error(int code, std::string_view detail,
                                std::source_location where = std::source_location::current());
