#include "commands/report.h"

#include <unistd.h>

#include <cerrno>

#include "text/locale_charset.h"
#include "text/printable_text.h"

namespace {

// Line ends by their names, the rest as `show` shows it.
std::string with_line_ends_named(std::string_view bytes, std::string (*show)(std::string_view)) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    if (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') continue;
    out += show(bytes.substr(from, i - from));
    if (i < bytes.size()) out += bytes[i] == '\r' ? "\\r" : "\\n";
    from = i + 1;
  }
  return out;
}

}  // namespace

std::string visible(std::string_view bytes) {
  return with_line_ends_named(bytes, printable_text);
}

std::string shown_name(std::string_view cp437) {
  return with_line_ends_named(cp437, cp437_shown);
}

namespace {

// Every byte, or false.
bool write_out(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void Report::line(std::string_view text) {
  this->text(std::string(text) + "\n");
}

void Report::text(std::string_view text) {
  if (quiet_ || !written_) return;
  written_ = write_out(STDOUT_FILENO, text);
}

void Report::problem(std::string_view text) {
  write_out(STDERR_FILENO, "orvek-install: " + std::string(text) + "\n");
}
