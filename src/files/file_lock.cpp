#include "files/file_lock.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

#include "files/disk_io.h"
#include "process/signals.h"

namespace {

int wait_ms = 5000;
constexpr int kRetryMs = 20;

std::uint64_t now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

// Tries `attempt` (0 or a host error) until it succeeds, the file system
// says it has no locks, or the wait is over. The pause between tries is
// cut short by a signal, and a signal that ends the program ends it here.
template <typename Attempt>
LockResult wait_for_lock(Attempt attempt) {
  const std::uint64_t deadline = now_ms() + static_cast<std::uint64_t>(wait_ms);
  for (;;) {
    signals_end_if_pending();
    const int e = attempt();
    if (e == 0) return LockResult::Held;
    // Only these say that someone holds the lock, or that a signal cut the
    // try short; the rest (ENOLCK, EOPNOTSUPP, EINVAL ...) that this file
    // system keeps no such locks.
    if (e != EAGAIN && e != EACCES && e != EWOULDBLOCK && e != EINTR) {
      return LockResult::Unsupported;
    }
    const std::uint64_t now = now_ms();
    if (now >= deadline) return LockResult::Busy;
    const int nap = static_cast<int>(deadline - now < kRetryMs ? deadline - now : kRetryMs);
    pollfd wake = {signals_wake_fd(), POLLIN, 0};
    if (::poll(&wake, wake.fd >= 0 ? 1 : 0, nap) > 0) signals_drain();
  }
}

}  // namespace

LockResult lock_whole_file(int fd, bool exclusive) {
  return wait_for_lock([&] { return io_lock_record(fd, exclusive); });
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
