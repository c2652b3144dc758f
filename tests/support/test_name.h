// SPDX-License-Identifier: MIT
// Readable, stable names for parameterised test cases, made from the
// description each case carries: letters and digits are kept, every other
// run of characters becomes one underscore.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

inline std::string test_name(std::string_view what) {
  std::string name;
  for (const char c : what) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name.push_back(c);
    } else if (!name.empty() && name.back() != '_') {
      name.push_back('_');
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "unnamed" : name;
}

// The name generator for a suite whose cases have a `what` description.
struct NameFromWhat {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return test_name(info.param.what);
  }
};
