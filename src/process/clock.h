// SPDX-License-Identifier: MIT
// Time as the program measures it, and the one way it sleeps: on the
// monotonic clock, and cut short by a signal, so that a signal is noticed
// whatever the program is waiting for.
#pragma once

#include <cstdint>

// Milliseconds on the monotonic clock.
std::uint64_t monotonic_ms();

// Sleeps up to timeout_ms (-1: until something happens), cut short when a
// signal arrives (its wake-up taken in, so the caller looks at the signal
// flags next) or, if `fd` is not -1, when `fd` has something to read or has
// hung up. True in that last case.
bool sleep_until_readable(int fd, int timeout_ms);
