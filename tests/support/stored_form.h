// SPDX-License-Identifier: MIT
// The stored form of settings text, computed independently of the code
// under test: every byte shifted up by the scramble key, written out here
// by hand rather than taken from the scrambler.
#pragma once

#include <string>

// The settings file's byte shift.
inline constexpr int kStoredShift = 7;

inline std::string stored_form(std::string plain, int shift = kStoredShift) {
  for (char& c : plain) c = static_cast<char>(static_cast<unsigned char>(c) + shift);
  return plain;
}
