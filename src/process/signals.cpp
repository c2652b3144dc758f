// SPDX-License-Identifier: MIT
#include "process/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "process/program_exit.h"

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
    [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &b, 1);
  }
  errno = saved;
}

// The signals whose default action ends the process and that can be
// caught and acted on later. The ones a fault in the program raises
// itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) are
// left to their defaults: a handler that only sets a flag would return to
// the faulting instruction.
std::vector<int> ending_signals() {
  std::vector<int> list = {SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM,
                           SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO};
#ifdef SIGPWR
  list.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  list.push_back(SIGSTKFLT);
#endif
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) list.push_back(sig);
  return list;
}

}  // namespace

namespace {

bool ignored_now(int sig) {
  struct sigaction now {};
  return ::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

}  // namespace

void signals_install(bool keep_ignored) {
  if (wake_pipe[0] < 0) {
    if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  }
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigfillset(&sa.sa_mask);  // one handler at a time: the first ending signal wins
  sa.sa_flags = 0;
  auto catch_it = [&](int sig) {
    if (!(keep_ignored && ignored_now(sig))) ::sigaction(sig, &sa, nullptr);
  };
  catch_it(SIGINT);
  for (int sig : ending_signals()) catch_it(sig);
  // A resize interrupts nothing: the drawing it calls for comes later.
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &sa, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

int signals_wake_fd() {
  return wake_pipe[0];
}

void signals_drain() {
  char buf[64];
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

void signals_end_if_pending() {
  if (const int sig = ending_signal; sig != 0) end_program_by_signal(sig);
  if (signals_take_interrupt()) end_program_by_break();
}
