// The stored form of settings text, computed independently of the code
// under test: every byte shifted up by the scramble key.
#pragma once

#include <string>

#include "rules/scrambler.h"

inline std::string stored_form(std::string plain, int shift = SCRAMBLE_KEY) {
  for (char& c : plain) c = static_cast<char>(static_cast<unsigned char>(c) + shift);
  return plain;
}
