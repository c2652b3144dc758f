// SPDX-License-Identifier: MIT
#include "support/scripted_console.h"

#include "process/cleanup.h"
#include "process/program_exit.h"

// Stands in for keyboard, clock and display while a test drives the console. SetUp hands the
// doubles over; keys then come from the script, and time from a counter that sleep_until jumps
// forward. A body given to run goes on until it returns, throws ProgramExit, or asks for a key
// past the script's end, which unwinds it with ScriptEnded.
void ScriptedKeys::type(std::string_view bytes) {
  for (unsigned char b : bytes) keys_.push_back(char_key(b));
}

Key ScriptedKeys::wait_key() {
  ++waits;
  if (keys_.empty()) throw ScriptEnded{};
  Key k = keys_.front();
  keys_.pop_front();
  return k;
}

bool ScriptedKeys::poll_break(int* signal) {
  // Scripted keys arrive one at a time as the program waits, so only a
  // break at the head of the script has been "typed" by now.
  *signal = 0;
  return !keys_.empty() && keys_.front().kind == KeyKind::Break;
}

void ScriptedKeys::discard_pending() {
  ++discards;
  keys_.clear();
}

Key VirtualClock::sleep_until(std::uint64_t deadline_ms) {
  // Used up by one sleep, which returns it without moving the clock or recording a pause.
  if (interrupt_next.kind != KeyKind::None) {
    Key k = interrupt_next;
    interrupt_next = Key{};
    return k;
  }
  // From 1000, a deadline of 1250 records a pause of 250; one already reached records none.
  if (deadline_ms > now) {
    pauses.push_back(deadline_ms - now);
    now = deadline_ms;
  }
  return Key{};
}

void ConsoleTest::SetUp() {
  console_start(keys, display, clock);
}

void ConsoleTest::TearDown() {
  console_stop();
  console_detach();
}

RunResult ConsoleTest::run(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramExit& end) {
    // As main would: the terminal put back, then the end told.
    cleanup_run();
    report_program_end(end);
    return RunResult{true, end.status};
  } catch (const ScriptEnded&) {
    // Running out of keys gives the same result as a body that returns.
    return RunResult{false, -1};
  }
  return RunResult{false, -1};
}

std::string ConsoleTest::row_bytes(int row) const {
  char buffer[SCREEN_COLS];
  return std::string(model_row_text(console_screen(), row, buffer));
}

std::string ConsoleTest::row_text(int row) const {
  std::string s = row_bytes(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::uint8_t ConsoleTest::fg(int col, int row) const {
  return console_screen().at(col, row).fg;
}

std::string row_colors(int row) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  for (int c = 1; c <= SCREEN_COLS; ++c) {
    const Cell& cell = console_screen().at(c, row);
    s.push_back(cell.ch == ' ' ? '.' : (cell.fg < 16 ? kDigits[cell.fg] : 'd'));
  }
  while (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}
