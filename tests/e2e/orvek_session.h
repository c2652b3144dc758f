// SPDX-License-Identifier: MIT
// One run of the real orvek-install in a pseudo-terminal, inside a fresh
// directory. A small shell wrapper records the terminal's modes before and
// after the run (stty -g), the program's exit status, its process id (so a
// signal reaches the program, not the shell) and its standard error.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pty/pty_terminal.h"
#include "support/temp_dir.h"

struct SessionOptions {
  std::optional<std::string> term = "xterm-256color";  // nothing: TERM unset
  std::string locale = "C.UTF-8";                      // LANG and LC_ALL
  int cols = 80, rows = 25;
  bool stderr_to_terminal = false;         // else standard error goes to a file
  std::vector<std::string> extra_env;      // more "NAME=value" for the program
  std::vector<std::string> args;           // the program's arguments (none: the menus)
  bool alternate_screen = true;            // the emulated terminal keeps one
  std::string background;                  // its answer to the colour question, if any
  bool white = false;                      // black on white whatever it answers
  int background_after_attributes_ms = 0;  // the colour answer late (PtyOptions)
  int delay_ms = 0, byte_gap_ms = 0;       // a slow link between (PtyOptions)
  int answer_delay_ms = 0;                 // the terminal's answers held (PtyOptions)
};

class OrvekSession {
 public:
  explicit OrvekSession(const SessionOptions& options = {});

  PtyTerminal& term() { return *term_; }
  // The program's working directory: where its settings file goes.
  std::string work_dir() const { return dir_ / "work"; }

  // Waits until the main menu stands complete with the cursor at rest.
  bool wait_for_menu(int timeout_ms = 5000);
  // Waits until the quit confirmation stands with the cursor behind it.
  bool wait_for_quit_question(int timeout_ms = 5000);

  // Sends a signal to the program itself.
  void signal_program(int sig);

  // Waits for the run to end; the program's exit status, or nothing.
  std::optional<int> wait_end(int timeout_ms = 5000);
  // After the end: the terminal modes before and after, and standard error.
  std::string modes_before() const;
  std::string modes_after() const;
  std::string error_output() const;
  // Names in the working directory.
  std::vector<std::string> work_files() const;

  // The environment the program ran with.
  const std::vector<std::string>& environment() const { return env_; }

 private:
  std::string read_out(const char* name) const;

  TempDir dir_;
  std::vector<std::string> env_;
  std::unique_ptr<PtyTerminal> term_;
};
