// SPDX-License-Identifier: MIT
#include "files/file_lock.h"

#include <cerrno>
#include <cstdint>

#include "files/disk_io.h"
#include "process/clock.h"
#include "process/signals.h"

namespace {

int wait_ms = 5000;
constexpr int kRetryMs = 20;

// What one try's answer says.
LockResult answer_of(int e) {
  if (e == 0) return LockResult::Held;
  // Only these say that someone holds the lock, or that a signal cut the
  // try short; the rest (ENOLCK, EOPNOTSUPP, EINVAL ...) that this file
  // system keeps no such locks.
  if (e != EAGAIN && e != EACCES && e != EWOULDBLOCK && e != EINTR) return LockResult::Unsupported;
  return LockResult::Busy;
}

// Tries `attempt` (0 or a host error) until it succeeds, the file system
// says it has no locks, or the wait is over. The pause between tries is
// cut short by a signal, and a signal that ends the program ends it here.
template <typename Attempt>
LockResult wait_for_lock(Attempt attempt) {
  const std::uint64_t deadline = monotonic_ms() + static_cast<std::uint64_t>(wait_ms);
  for (;;) {
    signals_end_if_pending();
    if (const LockResult r = answer_of(attempt()); r != LockResult::Busy) return r;
    const std::uint64_t now = monotonic_ms();
    if (now >= deadline) return LockResult::Busy;
    const int nap = static_cast<int>(deadline - now < kRetryMs ? deadline - now : kRetryMs);
    sleep_until_readable(-1, nap);
  }
}

}  // namespace

LockResult lock_whole_file(int fd, bool exclusive) {
  return wait_for_lock([&] { return io_lock_record(fd, exclusive); });
}

LockResult try_lock_whole_file(int fd, bool exclusive) {
  return answer_of(io_lock_record(fd, exclusive));
}

LockResult lock_exclusive(int fd) {
  return wait_for_lock([&] { return io_lock_flock(fd); });
}

int lock_wait_ms() {
  return wait_ms;
}

void set_lock_wait_ms(int ms) {
  wait_ms = ms < 0 ? 0 : ms;
}
