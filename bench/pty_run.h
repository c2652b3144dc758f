// SPDX-License-Identifier: MIT
// Runs a program in a pseudo-terminal of its own (tools/pty, the tests'
// harness) and measures what it sends: the bytes and time of its first
// frame, the bytes and time of its answer to each key, and its peak resident
// memory.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct PtyStep {
  std::string name;
  std::string keys;       // sent to the program as typed
  std::string expect;     // text the screen must show after it ("" = anything)
  bool down_key = false;  // send the Down key as the terminal would, not `keys`
};

struct PtySubject {
  std::string name;
  std::vector<std::string> argv;  // argv[0] is looked for on PATH
  std::string dir;                // working directory ("" = the driver's own)
  std::vector<PtyStep> steps;
  std::string quit_keys;    // sent after the steps to end the program
  bool raw_output = false;  // no output processing, for a stream shown as-is
};

struct PtyAnswer {
  std::size_t bytes = 0;
  double ms = 0;         // until the last byte of the answer; 0 when none came
  bool reached = false;  // the step ran and the screen showed what it expected
  std::string screen;    // the screen after it, see screen_signature()
  std::string raw;       // the bytes themselves
};

struct PtyRun {
  PtyAnswer first;  // from the start of the program until it falls quiet
  std::vector<PtyAnswer> steps;
  long peak_rss_kib = 0;
  int status = -1;  // exit status, or 128 + signal
};

struct PtyRunOptions {
  int rows = 25;
  int cols = 80;
  std::string term = "xterm-256color";
  int quiet_ms = 150;  // an answer is over when nothing more came for this long
};

PtyRun pty_run(const PtySubject& subject, const PtyRunOptions& options);

// Where a program of that name is on PATH, as a shell finds it.
std::optional<std::string> find_on_path(const std::string& name);
