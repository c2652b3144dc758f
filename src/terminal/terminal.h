// The console on a real terminal: curses on the controlling terminal for
// drawing and terminal modes, the terminal's bytes decoded into keys, and
// the wall clock. Standard output stays the program's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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

 private:
  // Reads what the terminal has sent, waiting up to timeout_ms (-1: for ever);
  // a wait that ends for a signal or the escape timeout reads nothing.
  void read_input(int timeout_ms);
  bool take_key(Key* key);

  int fd_;
  KeyDecoder decoder_;
  std::uint64_t (*now_ms_)();
  std::vector<Key> queue_;
  bool hung_up_ = false;
};

class RealClock : public Clock {
 public:
  std::uint64_t now_ms() override;
  Key sleep_until(std::uint64_t deadline_ms) override;
};

struct TerminalScreen;

class TerminalDisplay : public Display {
 public:
  explicit TerminalDisplay(TerminalScreen* screen) : screen_(screen) {}
  void present(const ScreenModel& model) override;
  void resize(const ScreenModel& model) override;
  void restore(const ScreenModel& model) override;

 private:
  TerminalScreen* screen_;
  unsigned bells_rung_ = 0;
  bool restored_ = false;
};

// Everything needed to run the console on the controlling terminal.
struct TerminalSession {
  std::unique_ptr<TerminalScreen> screen;
  std::unique_ptr<TerminalKeys> keys;
  std::unique_ptr<TerminalDisplay> display;
  RealClock clock;
  ~TerminalSession();
};

// Opens /dev/tty and brings up curses. On failure returns null and sets
// *problem to one line saying why (no terminal, or one without cursor
// addressing); nothing has been sent to the terminal then.
std::unique_ptr<TerminalSession> open_terminal(std::string* problem);

// The key table built from the terminal's terminfo description (needs a
// terminal set up by curses), with the common variants behind it.
KeyTable terminfo_key_table();
