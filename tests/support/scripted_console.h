// SPDX-License-Identifier: MIT
// Drives the console in-process: keys from a script, a clock that only
// moves when the program pauses, and a display that remembers how often it
// was asked to draw. The screen is read back from the console's model.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/console.h"
#include "terminal/console_io.h"

// Thrown when the program waits for a key and the script has none left.
struct ScriptEnded {};

class ScriptedKeys : public KeySource {
 public:
  // Keys arrive one at a time, each when the program waits for a key; a
  // break at the head of the script is seen by the next write as well.
  void type(std::string_view bytes);  // each byte as a character key
  void press(Key key) { keys_.push_back(key); }
  void press_scan(std::uint8_t code) { press(scan_key(code)); }
  std::size_t left() const { return keys_.size(); }

  Key wait_key() override;
  bool poll_break(int* signal) override;
  void discard_pending() override;

  int waits = 0;     // how often the program waited for a key
  int discards = 0;  // how often it threw typed keys away

 private:
  std::deque<Key> keys_;
};

class RecordingDisplay : public Display {
 public:
  void present(const ScreenModel&) override { ++presents; }
  void resize(const ScreenModel&) override { ++resizes; }
  void restore(const ScreenModel&) override { ++restores; }
  int presents = 0;
  int resizes = 0;
  int restores = 0;
};

class VirtualClock : public Clock {
 public:
  std::uint64_t now_ms() override { return now; }
  Key sleep_until(std::uint64_t deadline_ms) override;
  std::uint64_t now = 1000;
  std::vector<std::uint64_t> pauses;  // the length of each pause, in ms
  // When set, the next sleep ends early with this (a signal or a resize).
  Key interrupt_next{};
};

// The result of running a piece of the program until it ends or waits for a
// key the script does not have.
struct RunResult {
  bool ended = false;  // it ended the program
  int status = -1;     // with this status
};

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  RunResult run(const std::function<void()>& body);

  // The 80 bytes of a row, or just its text without trailing blanks.
  std::string row_bytes(int row) const;
  std::string row_text(int row) const;
  std::uint8_t fg(int col, int row) const;
  int cursor_col() const { return console_screen().col; }
  int cursor_row() const { return console_screen().row; }

  ScriptedKeys keys;
  RecordingDisplay display;
  VirtualClock clock;
};

// Colours of a row, one letter a cell, for comparing a whole row at once:
// '.' for a blank, otherwise the colour's hexadecimal digit ('8' dark grey,
// 'f' white, '4' red, '9' light blue).
std::string row_colors(int row);
