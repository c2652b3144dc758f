#include "util/scrambler.h"

#include <algorithm>

#include "runtime/text_file.h"

namespace {

// Kept to plain arrays that cannot overlap, so that the compiler can shift
// many bytes at a time.
void shift_bytes(const unsigned char* __restrict in, unsigned char* __restrict out, std::size_t n,
                 std::uint8_t shift) {
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(in[i] + shift);
}

}  // namespace

void shift_copy(std::string_view from, std::string_view to, std::uint8_t shift) {
  TextFile source;
  TextFile copy;
  text_bind(source, from);
  text_open_read(source);
  text_bind(copy, to);
  text_create_fresh(copy);
  // The format's copy loop runs its body before its end test: the first
  // byte is copied whatever it is (26, read at the physical end, for an
  // empty file, which so becomes one byte), and the copy then runs up to the
  // physical end or the next byte 26. The bytes after the first are taken a
  // buffer at a time, up to that same end, so that a large file costs what
  // copying memory costs.
  const char first = static_cast<char>(text_read_char(source) + shift);
  text_write(copy, std::string_view(&first, 1));
  char shifted[4096];
  for (std::string_view ahead; !(ahead = text_read_ahead(source)).empty();) {
    const std::size_t end = std::min(ahead.find(static_cast<char>(END_OF_TEXT)), ahead.size());
    for (std::size_t done = 0; done < end;) {
      const std::size_t n = std::min(end - done, sizeof shifted);
      shift_bytes(reinterpret_cast<const unsigned char*>(ahead.data()) + done,
                  reinterpret_cast<unsigned char*>(shifted), n, shift);
      text_write(copy, std::string_view(shifted, n));
      done += n;
    }
    text_take(source, end);
    if (end < ahead.size()) break;  // stopped at a byte 26
  }
  text_close(source);
  text_sync(copy);
  text_close(copy);
}

void scramble_file(std::string_view name) {
  TemporaryFile copy("encode.$$$");
  shift_copy(name, copy.name(), SCRAMBLE_KEY);
  file_rename(copy.name(), name);
  copy.done();
}

void unscramble_file(std::string_view name) {
  TemporaryFile copy("decode.$$$");
  shift_copy(name, copy.name(), static_cast<std::uint8_t>(-SCRAMBLE_KEY));
  file_rename(copy.name(), name);
  copy.done();
}
