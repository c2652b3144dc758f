// SPDX-License-Identifier: MIT
// The three things the console is built from, kept apart so that tests can
// put a script and a virtual clock in place of the terminal: where keys come
// from, where the screen goes, and how time passes.
#pragma once

#include <cstdint>

#include "terminal/key.h"
#include "terminal/screen_model.h"

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for the next key, or for a break, signal or resize.
  virtual Key wait_key() = 0;
  // Takes in what has been typed without waiting; true if a break is among it.
  // A signal that has arrived is reported the same way, through *signal.
  virtual bool poll_break(int* signal) = 0;
  // Forgets every key typed and not yet read.
  virtual void discard_pending() = 0;
};

class Display {
 public:
  virtual ~Display() = default;
  // Brings the terminal up to date with the model, cursor included.
  virtual void present(const ScreenModel& model) = 0;
  // The terminal changed size: take the new size and draw everything again.
  virtual void resize(const ScreenModel& model) = 0;
  // The terminal's colours turned out other than first thought: draw
  // everything again in the ones now known.
  virtual void redraw(const ScreenModel& model) { present(model); }
  // Puts the terminal back in its normal modes, the last screen still shown.
  virtual void restore(const ScreenModel& model) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t now_ms() = 0;
  // Sleeps until the deadline; returns early with Signal or Resize when one
  // arrives, else None.
  virtual Key sleep_until(std::uint64_t deadline_ms) = 0;
};
