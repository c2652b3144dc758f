// SPDX-License-Identifier: MIT
#include "text/printable_text.h"

void append_hex_escape(std::string& out, std::uint8_t byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char escaped[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
  out.append(escaped, 4);
}

void append_printable(std::string& out, std::uint8_t byte, LineEnds ends) {
  if (byte >= 0x20 && byte < 0x7F) {
    out.push_back(static_cast<char>(byte));
  } else if (ends != LineEnds::Escaped && byte == '\r') {
    out += "\\r";
  } else if (ends == LineEnds::Named && byte == '\n') {
    out += "\\n";
  } else if (ends == LineEnds::NamedLfKept && byte == '\n') {
    out.push_back('\n');
  } else {
    append_hex_escape(out, byte);
  }
}

// Names come from typed text or the settings file, and standard error is
// usually the terminal.
std::string printable_ascii(std::string_view bytes, LineEnds ends) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) append_printable(out, static_cast<std::uint8_t>(ch), ends);
  return out;
}
