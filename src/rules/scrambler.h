// SPDX-License-Identifier: MIT
// The byte shift that keeps the settings file from being read at a glance.
// It protects nothing: it is a file format, not a secret.
#pragma once

#include <cstdint>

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
