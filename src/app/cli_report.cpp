/*
 * Formats bytes for display and writes a command's results and problems to the standard streams.
 * Results stop at the first failed write, and the flag that records it is what run_command checks
 * at the end.
 */
#include "app/cli_report.h"

#include <unistd.h>

#include <cerrno>

std::string visible(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    // Unsigned, so that a byte above 0x7F can't become a negative index into kHex.
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F) {
      out.push_back(ch);
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else {
      // The high four bits come first: 0x1B gives 1 and 11, written as \x1B.
      const char escaped[4] = {'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
      out.append(escaped, 4);
    }
  }
  return out;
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
  // After one failure nothing more is sent, so written_ can't turn true again.
  if (quiet_ || !written_) return;
  written_ = write_out(STDOUT_FILENO, text);
}

void Report::problem(std::string_view text) {
  write_out(STDERR_FILENO, "orvek-install: " + std::string(text) + "\n");
}
