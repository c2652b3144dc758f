// The byte shift that keeps the settings file from being read at a glance.
// It protects nothing: it is a file format, not a secret.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/text_file.h"

// Scrambling adds the key to every byte (mod 256); unscrambling takes it off.
inline constexpr std::uint8_t SCRAMBLE_KEY = 7;
inline constexpr std::uint8_t UNSCRAMBLE_SHIFT = static_cast<std::uint8_t>(-SCRAMBLE_KEY);

// No byte that can stand in the settings text (10, 13, 32-255) may scramble
// to 26, or reading the scrambled file back would stop at it.
constexpr bool scramble_key_is_safe(std::uint8_t key) {
  if (key == 0) return false;
  for (int b = 0; b < 256; ++b) {
    const bool in_text = b == 10 || b == 13 || b >= 32;
    if (in_text && ((b + key) & 0xFF) == 26) return false;
  }
  return true;
}
static_assert(scramble_key_is_safe(SCRAMBLE_KEY), "SCRAMBLE_KEY would cut scrambled files short");

// One byte moved by `shift` (mod 256): SCRAMBLE_KEY scrambles,
// UNSCRAMBLE_SHIFT unscrambles.
inline constexpr char shift_byte(char b, std::uint8_t shift) {
  return static_cast<char>(static_cast<std::uint8_t>(b) + shift);
}

// The text of `source` (a file open for reading, from where it stands) with
// every byte moved by `shift`. The copy runs up to the end of the text: the
// first byte is always copied (an empty file gives one byte, 26 shifted),
// and a later byte 26 ends it.
std::string shifted_text(TextFile& source, std::uint8_t shift);

// Copies `from` into a fresh file `to`, as shifted_text says. The copy is on
// the disk when this returns. The copy is made mode 0600: unscrambled, it is
// for the eyes of the user running the program only.
void shift_copy(std::string_view from, std::string_view to, std::uint8_t shift);
