#include "util/scrambler.h"

#include "runtime/text_file.h"

void shift_copy(std::string_view from, std::string_view to, std::uint8_t shift) {
  TextFile source;
  TextFile copy;
  text_bind(source, from);
  text_open_read(source);
  text_bind(copy, to);
  text_create_fresh(copy);
  // The loop body runs before the end test, as the format has always had it.
  do {
    const char b = static_cast<char>(text_read_char(source) + shift);
    text_write(copy, std::string_view(&b, 1));
  } while (!text_at_end(source));
  text_close(source);
  text_sync(copy);
  text_close(copy);
}

void scramble_file(std::string_view name) {
  shift_copy(name, "encode.$$$", SCRAMBLE_KEY);
  file_rename("encode.$$$", name);
}

void unscramble_file(std::string_view name) {
  shift_copy(name, "decode.$$$", static_cast<std::uint8_t>(-SCRAMBLE_KEY));
  file_rename("decode.$$$", name);
}
