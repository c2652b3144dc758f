// SPDX-License-Identifier: MIT
#include "rules/shift_copy.h"

std::string shifted_text(TextFile& source, std::uint8_t shift) {
  // The body runs before the end test: the first byte is copied whatever it
  // is (26, read at the physical end, for an empty file, which so becomes
  // one byte), and the copy then runs up to the physical end or the next
  // byte 26.
  std::string out;
  do {
    out.push_back(shift_byte(static_cast<char>(text_read_char(source)), shift));
  } while (!text_at_end(source));
  return out;
}

void shift_copy(std::string_view from, std::string_view to, std::uint8_t shift) {
  TextFile source;
  TextFile copy;
  text_bind(source, from);
  text_open_read(source);
  text_bind(copy, to);
  text_create_fresh(copy, 0600);  // a plain copy is for this user's eyes only
  text_write(copy, shifted_text(source, shift));
  text_close(source);
  text_sync(copy);
  text_close(copy);
}
