// SPDX-License-Identifier: MIT
// The end of the program after a failed operation: the DOS runtime error
// line on standard output, a plain explanation on standard error, and the
// error number as exit status. runtime_error throws; what is printed is
// printed at the top (finish_program), once the terminal is back.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "process/program_exit.h"

// A location that is the same from run to run and tells call sites apart:
// the segment from the source file's name, the offset from its line.
ErrorLocation error_location(const std::source_location& where);

// "Runtime error 002 at 1A2B:0047." with its line break.
std::string format_runtime_error(int code, ErrorLocation location);

// How a runtime error is told. The screens print the DOS line on standard
// output; a command keeps standard output for its results and gives one
// line on standard error: "orvek-install: <detail> (runtime error 002 at
// 1A2B:0047)".
enum class RuntimeErrorReport { DosLine, OneErrorLine };
void set_runtime_error_report(RuntimeErrorReport report);

// The runtime error of `end` as the commands tell it, without the program's
// name: "<detail> (runtime error 002 at 1A2B:0047)".
std::string runtime_error_text(const ProgramExit& end);

// Prints the runtime error of `end` as set_runtime_error_report says.
void tell_runtime_error(const ProgramExit& end);

// "orvek-install: <detail>" on standard error, made printable: for what the
// program says on its way out.
void runtime_note(std::string_view detail);

// Ends the program with `code` as its status: the DOS line and, when
// `detail` is not empty, "orvek-install: <detail>" on standard error.
[[noreturn]] void runtime_error(int code, std::string_view detail,
                                std::source_location where = std::source_location::current());
// The same for a failure on the file `file`, which the end carries along.
[[noreturn]] void runtime_error_on(int code, std::string_view file, std::string_view detail,
                                   std::source_location where = std::source_location::current());
