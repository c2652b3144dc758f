// SPDX-License-Identifier: MIT
#include "process/cleanup.h"

#include <array>
#include <cstdlib>

namespace {

// A handful at most: a fixed list, so that registering never allocates.
std::array<void (*)(), 8> registered{};
std::size_t count = 0;

}  // namespace

void cleanup_register(void (*put_back)()) {
  for (std::size_t i = 0; i < count; ++i) {
    if (registered[i] == put_back) return;
  }
  if (count == 0) std::atexit(cleanup_run);
  if (count < registered.size()) registered[count++] = put_back;
}

void cleanup_run() {
  for (std::size_t i = count; i > 0; --i) registered[i - 1]();
}
