#include "rules/scrambler.h"

#include "files/text_file.h"

void shift_copy(std::string_view from, std::string_view to, std::uint8_t shift) {
  TextFile source;
  TextFile copy;
  text_bind(source, from);
  text_open_read(source);
  text_bind(copy, to);
  text_create_fresh(copy, 0600);  // a plain copy is for this user's eyes only
  // The body runs before the end test: the first byte is copied whatever it
  // is (26, read at the physical end, for an empty file, which so becomes
  // one byte), and the copy then runs up to the physical end or the next
  // byte 26.
  do {
    const char b = shift_byte(static_cast<char>(text_read_char(source)), shift);
    text_write(copy, std::string_view(&b, 1));
  } while (!text_at_end(source));
  text_close(source);
  text_sync(copy);
  text_close(copy);
}
