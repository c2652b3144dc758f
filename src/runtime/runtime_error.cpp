#include "runtime/runtime_error.h"

#include <unistd.h>

#include <cstdio>

#include "runtime/console.h"
#include "runtime/write_all.h"

namespace {

std::string_view base_name(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The detail names a file as the program named it, from typed text or the
// settings file, and standard error is usually the terminal.
std::string printable_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F) {
      out.push_back(ch);
    } else {
      const char escaped[4] = {'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
      out.append(escaped, 4);
    }
  }
  return out;
}

namespace {

RuntimeErrorReport report_kind = RuntimeErrorReport::DosLine;

}  // namespace

void set_runtime_error_report(RuntimeErrorReport report) {
  report_kind = report;
}

ErrorLocation error_location(const std::source_location& where) {
  std::uint32_t hash = 2166136261u;  // FNV-1a, folded to 16 bits
  for (unsigned char c : base_name(where.file_name())) {
    hash ^= c;
    hash *= 16777619u;
  }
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
  std::string line = "orvek-install: ";
  line.append(printable_text(detail));
  line.push_back('\n');
  write_all(STDERR_FILENO, line);
}

void runtime_error(int code, std::string_view detail, std::source_location where) {
  console_stop();
  const ErrorLocation location = error_location(where);
  if (report_kind == RuntimeErrorReport::OneErrorLine) {
    char error[64];
    std::snprintf(error, sizeof error, "runtime error %03d at %04X:%04X", code, location.segment,
                  location.offset);
    std::string line = "orvek-install: ";
    if (detail.empty()) {
      line.append(error);
    } else {
      line.append(printable_text(detail)).append(" (").append(error).append(")");
    }
    line.push_back('\n');
    write_all(STDERR_FILENO, line);
    end_program(code);
  }
  // Standard output may be a pipe whose reader has gone: the write then
  // fails (the program ignores SIGPIPE) and the line on standard error
  // still goes out.
  write_all(STDOUT_FILENO, format_runtime_error(code, location));
  if (!detail.empty()) runtime_note(detail);
  end_program(code);
}
