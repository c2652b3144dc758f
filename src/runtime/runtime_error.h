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

// Text as it may safely go to a terminal: every byte that is not printable
// ASCII shown as \xNN, so that no name can send the terminal a control
// sequence.
std::string printable_text(std::string_view text);

// "Runtime error 002 at 1A2B:0047." with its line break.
std::string format_runtime_error(int code, ErrorLocation location);

// Restores the terminal, prints the runtime error line and, when `detail`
// is not empty, "orvek-install: <detail>" on standard error, then ends the
// program with `code` as its status.
[[noreturn]] void runtime_error(int code, std::string_view detail,
                                std::source_location where = std::source_location::current());
