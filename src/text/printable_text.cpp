#include "text/printable_text.h"

// Names come from typed text or the settings file, and standard error is
// usually the terminal.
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
