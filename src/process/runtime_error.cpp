// SPDX-License-Identifier: MIT
#include "process/runtime_error.h"

#include <unistd.h>

#include <cstdio>

#include "process/problem_line.h"
#include "process/write_all.h"
#include "text/fnv1a.h"
#include "text/printable_text.h"

namespace {

// Without the directories, a source file gives the same segment wherever the tree was built.
std::string_view base_name(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

RuntimeErrorReport report_kind = RuntimeErrorReport::DosLine;

}  // namespace

void set_runtime_error_report(RuntimeErrorReport report) {
  report_kind = report;
}

ErrorLocation error_location(const std::source_location& where) {
  // FNV-1a of the file's name, folded to 16 bits.
  const std::uint32_t hash = fnv1a<std::uint32_t>(base_name(where.file_name()));
  // Both halves of the hash count: 0x12345678 gives 0x1234 ^ 0x5678 = 0x444C. The line number
  // keeps its low 16 bits.
  return ErrorLocation{static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF)),
                       static_cast<std::uint16_t>(where.line())};
}

std::string format_runtime_error(int code, ErrorLocation location) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\n", code, location.segment,
                location.offset);
  return text;
}

void runtime_note(std::string_view detail) {
  tell_problem(printable_ascii(detail));
}

std::string runtime_error_text(const ProgramExit& end) {
  char error[64];
  std::snprintf(error, sizeof error, "runtime error %03d at %04X:%04X", end.status,
                end.location.segment, end.location.offset);
  if (end.detail.empty()) return error;
  // Only the detail needs making printable; the rest is formatted here from numbers.
  return printable_ascii(end.detail) + " (" + error + ")";
}

void tell_runtime_error(const ProgramExit& end) {
  // An end by plain status or by signal prints nothing here.
  if (!end.runtime_error) return;
  if (report_kind == RuntimeErrorReport::OneErrorLine) {
    tell_problem(runtime_error_text(end));
    return;
  }
  // Standard output may be a pipe whose reader has gone: the write then
  // fails (the program ignores SIGPIPE) and the line on standard error
  // still goes out.
  write_all(STDOUT_FILENO, format_runtime_error(end.status, end.location));
  if (!end.detail.empty()) runtime_note(end.detail);
}

void runtime_error(int code, std::string_view detail, std::source_location where) {
  // Passing `where` on keeps the caller's place; left to its default, it would name this line for
  // every error.
  runtime_error_on(code, "", detail, where);
}

void runtime_error_on(int code, std::string_view file, std::string_view detail,
                      std::source_location where) {
  // The error code doubles as the exit status, which the report later prints as the error number.
  ProgramExit end{code};
  end.runtime_error = true;
  end.location = error_location(where);
  // Copied, since the caller's text may be destroyed while the throw unwinds.
  end.detail = std::string(detail);
  end.file = std::string(file);
  throw end;
}
