// SPDX-License-Identifier: MIT
#include "terminal/terminal_keys.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include "process/clock.h"
#include "process/signals.h"

TerminalKeys::TerminalKeys(int tty_fd, KeyDecoder decoder, std::uint64_t (*now_ms)())
    : fd_(tty_fd), decoder_(std::move(decoder)), now_ms_(now_ms ? now_ms : monotonic_ms) {}

void TerminalKeys::read_input(int timeout_ms) {
  // A partial sequence ends only when its own timeout has run out, however
  // often the terminal is looked at meanwhile.
  if (!sleep_until_readable(fd_, timeout_ms)) {
    decoder_.expire(now_ms_(), queue_);
    return;  // nothing came, or a signal: the caller looks at its flags
  }
  {
    std::uint8_t buf[256];
    const ssize_t got = ::read(fd_, buf, sizeof buf);
    if (got > 0) {
      const std::uint64_t now = now_ms_();
      for (ssize_t i = 0; i < got; ++i) decoder_.feed(buf[i], now, queue_);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      hung_up_ = true;  // the terminal has gone away
    }
  }
}

namespace {

// The one place pending signals become keys. A SIGINT joins the queue as
// Ctrl-Break (where the interrupt key typed already stands), so that it
// is not lost; without a queue it is left for the next wait that has one.
Key host_event(std::vector<Key>* queue, bool hung_up, bool take_resize) {
  if (queue != nullptr) {
    if (signals_take_interrupt()) queue->push_back(Key{KeyKind::Break, 0});
    for (const Key& k : *queue) {
      if (k.kind == KeyKind::Break) return k;  // Ctrl-Break jumps the queue
    }
  }
  if (const int sig = signals_ending(); sig != 0) {
    return Key{KeyKind::Signal, static_cast<std::uint8_t>(sig)};
  }
  if (hung_up) return Key{KeyKind::Signal, SIGHUP};
  if (take_resize && signals_take_resize()) return Key{KeyKind::Resize, 0};
  return Key{};
}

}  // namespace

Key TerminalKeys::event(bool take_resize) {
  return host_event(&queue_, hung_up_, take_resize);
}

bool TerminalKeys::take_key(Key* key) {
  if (const Key e = event(true); e.kind != KeyKind::None) {
    *key = e;
    return true;
  }
  while (!queue_.empty()) {
    const Key k = queue_.front();
    queue_.erase(queue_.begin());
    if (k.kind != KeyKind::Answer) {
      *key = k;
      return true;
    }
    if (take_answer_ && take_answer_(k.value)) {
      *key = Key{KeyKind::Redraw, 0};
      return true;
    }
  }
  return false;
}

void TerminalKeys::await_answers(int timeout_ms) {
  const std::uint64_t deadline = now_ms_() + static_cast<std::uint64_t>(timeout_ms);
  for (;;) {
    const std::uint64_t now = now_ms_();
    const int wait = decoder_.answers_wait_ms(now);
    if (wait < 0 || now >= deadline || event(false).kind == KeyKind::Signal) return;
    read_input(std::min(wait, static_cast<int>(deadline - now)));
  }
}

void TerminalKeys::expect_answers(std::function<bool(std::uint8_t)> take_answer) {
  take_answer_ = std::move(take_answer);
  decoder_.expect_answers(now_ms_());
}

Key TerminalKeys::wait_key() {
  for (;;) {
    Key k;
    if (take_key(&k)) return k;
    read_input(decoder_.wait_ms(now_ms_()));
  }
}

bool TerminalKeys::poll_break(int* signal) {
  read_input(0);
  const Key e = event(false);
  *signal = e.kind == KeyKind::Signal ? e.value : 0;
  return e.kind == KeyKind::Break;
}

void TerminalKeys::discard_pending() {
  ::tcflush(fd_, TCIFLUSH);
  // Input already read waits here and in the decoder, out of tcflush's reach, so both are emptied
  // too.
  queue_.clear();
  decoder_.reset();
}

std::uint64_t RealClock::now_ms() {
  return monotonic_ms();
}

// Ctrl-Break typed during the sleep waits for its end, where the next
// write takes it; an ending signal, a hang-up or a resize cuts it short.
Key RealClock::sleep_until(std::uint64_t deadline_ms) {
  for (;;) {
    const Key e = keys_ != nullptr ? keys_->event(true) : host_event(nullptr, false, true);
    if (e.kind == KeyKind::Signal || e.kind == KeyKind::Resize) return e;
    const std::uint64_t now = monotonic_ms();
    if (now >= deadline_ms) return Key{};
    const int tty = keys_ != nullptr && !keys_->hung_up() ? keys_->fd() : -1;
    if (sleep_until_readable(tty, static_cast<int>(deadline_ms - now))) keys_->take_in();
  }
}
