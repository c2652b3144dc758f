// SPDX-License-Identifier: MIT
// The byte shift that keeps the settings file from being read at a glance.
// It protects nothing: it is a file format, not a secret.
#pragma once

#include <cstdint>

// Scrambling adds the key to every byte (mod 256); unscrambling takes it off.
// The key is the format's: every settings file scrambled before reads back
// with it alone. The one byte it scrambles to 26, where reading the file
// back would stop, is 19, which no settings text holds (its bytes are 10,
// 13 and 32-255).
inline constexpr std::uint8_t SCRAMBLE_KEY = 7;
inline constexpr std::uint8_t UNSCRAMBLE_SHIFT = static_cast<std::uint8_t>(-SCRAMBLE_KEY);

// One byte moved by `shift` (mod 256): SCRAMBLE_KEY scrambles,
// UNSCRAMBLE_SHIFT unscrambles.
inline constexpr char shift_byte(char b, std::uint8_t shift) {
  return static_cast<char>(static_cast<std::uint8_t>(b) + shift);
}
