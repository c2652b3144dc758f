/*
 * One handler records each caught signal in a flag and writes a byte to a non-blocking pipe, so
 * that a poll on its read end returns. Interrupt and resize flags are cleared when taken; the
 * first ending signal is kept for good.
 */
#include "runtime/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

int wake_pipe[2] = {-1, -1};
volatile std::sig_atomic_t ending_signal = 0;
volatile std::sig_atomic_t interrupt_flag = 0;
volatile std::sig_atomic_t resize_flag = 0;

void on_signal(int sig) {
  const int saved = errno;
  if (sig == SIGINT) {
    interrupt_flag = 1;
  } else if (sig == SIGWINCH) {
    resize_flag = 1;
  } else if (ending_signal == 0) {
    ending_signal = sig;
  }
  if (wake_pipe[1] >= 0) {
    const char b = 0;
    // A full pipe makes this fail rather than block, and the reader is woken anyway.
    [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &b, 1);
  }
  // The interrupted code may be about to read errno.
  errno = saved;
}

}  // namespace

void signals_install() {
  if (wake_pipe[0] < 0) {
    if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  }
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) ::sigaction(sig, &sa, nullptr);
}

int signals_wake_fd() {
  return wake_pipe[0];
}

void signals_drain() {
  char buf[64];
  // Ends when the emptied non-blocking pipe makes read return -1.
  while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], buf, sizeof buf) > 0) {
  }
}

int signals_ending() {
  return ending_signal;
}

bool signals_take_interrupt() {
  if (!interrupt_flag) return false;
  interrupt_flag = 0;
  return true;
}

bool signals_take_resize() {
  if (!resize_flag) return false;
  resize_flag = 0;
  return true;
}
