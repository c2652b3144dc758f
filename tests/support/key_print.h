// SPDX-License-Identifier: MIT
// Keys as GoogleTest's failure messages show them: their kind and value.
#pragma once

#include <ostream>

#include "terminal/key_decoder.h"

inline void PrintTo(const Key& k, std::ostream* os) {
  static constexpr const char* kKinds[] = {"char",   "scan", "break",  "signal",
                                           "resize", "none", "answer", "redraw"};
  *os << kKinds[static_cast<int>(k.kind)] << " " << static_cast<int>(k.value);
}
