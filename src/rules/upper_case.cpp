/*
 * Raises letters in a copy by ASCII arithmetic, whatever the locale.
 */
#include "rules/upper_case.h"

std::string upper_case(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}
