// SPDX-License-Identifier: MIT
// The keys and the clock of the console on a real terminal: the bytes the
// controlling terminal sends, decoded into keys as they come, beside the
// signals that end or resize the program; and the wall clock.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "terminal/console_io.h"
#include "terminal/key_decoder.h"

class TerminalKeys : public KeySource {
 public:
  // `now_ms` tells when bytes arrive (the monotonic clock; tests pass their own).
  TerminalKeys(int tty_fd, KeyDecoder decoder, std::uint64_t (*now_ms)() = nullptr);
  Key wait_key() override;
  bool poll_break(int* signal) override;
  void discard_pending() override;

  // The terminal has just been asked what its background is, then for its
  // device attributes: the answers are read as they come and handed to
  // `take_answer` (an answer:: value), never to the program as keys. When
  // it returns true the program is told to draw its screen again.
  void expect_answers(std::function<bool(std::uint8_t)> take_answer);
  // Before the program ends: reads what the terminal sends for as long as
  // an answer may still come (timeout_ms at most, against a terminal that
  // never stops sending), so that no answer is left for the shell to take
  // as typed. It stops at once for an ending signal or a hang-up.
  void await_answers(int timeout_ms);

  // What the host or the terminal has to say beside the keys, in the one
  // order every wait takes it: Ctrl-Break (the interrupt key typed, or
  // SIGINT), then an ending signal or the terminal's hang-up, then (with
  // `take_resize`) a resize; KeyKind::None when nothing. Ctrl-Break stays
  // pending once taken.
  Key event(bool take_resize);

  // The terminal, for a clock that takes in what it sends while the
  // program sleeps, and that does so through take_in().
  int fd() const { return fd_; }
  bool hung_up() const { return hung_up_; }
  // Decodes what has arrived, without waiting: keys are kept for the next
  // read, and an answer is taken as it comes, timed when it came.
  void take_in() { read_input(0); }

 private:
  // Reads what the terminal has sent, waiting up to timeout_ms (-1: for ever);
  // a wait that ends for a signal or the escape timeout reads nothing.
  void read_input(int timeout_ms);
  bool take_key(Key* key);

  int fd_;
  KeyDecoder decoder_;
  std::uint64_t (*now_ms_)();
  std::vector<Key> queue_;
  std::function<bool(std::uint8_t)> take_answer_;
  bool hung_up_ = false;
};

// The wall clock. While the program sleeps it goes on taking in what the
// terminal sends through `keys` (when given), so that bytes are timed when
// they come, not when the sleep ends: an answer that comes during a pause
// is still an answer.
class RealClock : public Clock {
 public:
  explicit RealClock(TerminalKeys* keys = nullptr) : keys_(keys) {}
  void watch(TerminalKeys* keys) { keys_ = keys; }
  std::uint64_t now_ms() override;
  Key sleep_until(std::uint64_t deadline_ms) override;

 private:
  TerminalKeys* keys_;
};
