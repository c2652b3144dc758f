// SPDX-License-Identifier: MIT
// Letter case as DOS names and the program's names know it: the ASCII
// letters a-z and A-Z, in every locale. Every other byte, code page 437
// letters included, has no case here and is left as it is.
#pragma once

#include <string>
#include <string_view>

inline bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `s` with a-z raised to A-Z, or A-Z lowered to a-z; same length.
std::string upper_case(std::string_view s);
std::string lower_case(std::string_view s);

// True when `a` and `b` differ at most in the case of ASCII letters.
bool same_ignoring_case(std::string_view a, std::string_view b);
