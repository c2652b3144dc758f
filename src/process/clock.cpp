// SPDX-License-Identifier: MIT
#include "process/clock.h"

#include <poll.h>
#include <time.h>

#include "process/signals.h"

std::uint64_t monotonic_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Whole milliseconds, the rest cut off: 2 s and 5999999 ns give 2005.
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

bool sleep_until_readable(int fd, int timeout_ms) {
  // poll passes over a negative descriptor and leaves its revents 0, so either entry may be -1.
  pollfd fds[2] = {{signals_wake_fd(), POLLIN, 0}, {fd, POLLIN, 0}};
  if (::poll(fds, 2, timeout_ms) <= 0) return false;
  if (fds[0].revents & POLLIN) signals_drain();
  return fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}
