// SPDX-License-Identifier: MIT
#include "pty_run.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <optional>

#include "pty/pty_terminal.h"

// Runs one program in a pseudo-terminal, plays its steps and records the bytes, time and screen of
// each answer. The start settles the path of argv[0] and the environment; then the first frame is
// read until the program falls quiet. Each step repeats that pattern: send keys, read until quiet,
// check the screen. The first missed step or an early exit stops the sending, and the end of the
// run waits for the program, with signals if it lingers.
extern char** environ;

namespace {

double ms_between(PtyTerminal::Clock::time_point from, PtyTerminal::Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// A name with a slash is already a path and is not looked up. One that is not found goes on
// unchanged, so the start itself decides its fate.
std::string on_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  return find_on_path(name).value_or(name);
}

// The driver's own environment, with the terminal's type, a UTF-8 locale and
// no size but the terminal's.
std::vector<std::string> environment(const std::string& term) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string var = *e;
    const std::string name = var.substr(0, var.find('='));
    // Curses programs take LINES and COLUMNS ahead of the terminal's real size, so neither is
    // passed on. TERM and LC_ALL are dropped here so that the values appended below are the sole
    // ones.
    if (name != "TERM" && name != "LC_ALL" && name != "COLUMNS" && name != "LINES") {
      env.push_back(var);
    }
  }
  env.push_back("TERM=" + term);
  env.push_back("LC_ALL=C.UTF-8");
  return env;
}

// Each row's text with a colour mark before every change of foreground
// (blanks carry no colour), then the cursor position: two screens are the
// same when their signatures are.
std::string screen_signature(const PtyTerminal& pty) {
  std::string s;
  for (int r = 1; r <= pty.rows(); ++r) {
    // Empty at the start of each row, so the row's first non-blank cell gets a mark whatever its
    // colour.
    std::optional<int> current;
    std::string row;
    for (int c = 1; c <= pty.cols(); ++c) {
      const CellInfo cell = pty.cell(c, r);
      if (cell.text != " ") {
        // Bold is folded into the number: foreground 59 gives 59 when plain and 100000059 when
        // bold, so a change of weight alone also gets a mark.
        const int colour = cell.fg + (cell.bold ? 100000000 : 0);
        if (colour != current) row += "{" + std::to_string(colour) + "}";
        current = colour;
      }
      row += cell.text;
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    s += row + "\n";
  }
  s += "cursor " + std::to_string(pty.cursor_row()) + "," + std::to_string(pty.cursor_col()) + "\n";
  return s;
}

}  // namespace

std::optional<std::string> find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    // After the last entry find returns npos, which min cuts to the length. With "/a:/b" the
    // entries are 0 to 2 and 3 to 5; start then becomes 6, past the length of 5, and the loop
    // ends.
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

PtyRun pty_run(const PtySubject& subject, const PtyRunOptions& options) {
  PtyRun run;
  PtyOptions pty_options;
  pty_options.argv = subject.argv;
  pty_options.argv.at(0) = on_path(subject.argv.at(0));
  pty_options.env = environment(options.term);
  pty_options.cwd = subject.dir;
  pty_options.cols = options.cols;
  pty_options.rows = options.rows;
  pty_options.raw_output = subject.raw_output;
  std::optional<PtyTerminal> pty;
  try {
    pty.emplace(pty_options);
  } catch (const std::exception&) {
    // A failed start leaves the defaults: first.reached false, no steps, status -1.
    return run;
  }

  std::string out = pty->read_until_quiet(options.quiet_ms);
  run.first.bytes = out.size();
  // The time ends at the last byte, so the silence of quiet_ms that follows is not counted.
  run.first.ms = out.empty() ? 0 : ms_between(pty->started_at(), pty->last_output_at());
  run.first.reached = !out.empty();
  run.first.raw = out;
  run.first.screen = screen_signature(*pty);

  bool going = !pty->wait_exit(0);
  for (const PtyStep& step : subject.steps) {
    PtyAnswer answer;
    if (going) {
      const auto sent = PtyTerminal::Clock::now();
      if (step.down_key) {
        pty->send_down();
      } else {
        pty->send(step.keys);
      }
      out = pty->read_until_quiet(options.quiet_ms);
      answer.bytes = out.size();
      answer.raw = out;
      answer.ms = out.empty() ? 0 : ms_between(sent, pty->last_output_at());
      answer.screen = screen_signature(*pty);
      answer.reached =
          step.expect.empty() || pty->screen_text().find(step.expect) != std::string::npos;
      going = answer.reached && !pty->wait_exit(0);
    }
    // A step that was not sent still adds an empty answer with reached false, which keeps
    // run.steps in line with subject.steps.
    run.steps.push_back(answer);
  }

  if (!pty->wait_exit(0)) {
    pty->send(subject.quit_keys);
    pty->read_until_quiet(options.quiet_ms);
  }
  std::optional<int> status = pty->wait_exit(2000);
  // Each stage runs only if the one before brought no exit status: two seconds after the quit
  // keys, one after SIGTERM, five after SIGKILL.
  if (!status) {
    pty->signal(SIGTERM);
    status = pty->wait_exit(1000);
  }
  if (!status) {
    pty->signal(SIGKILL);
    status = pty->wait_exit(5000);
  }
  run.status = status.value_or(-1);
  run.peak_rss_kib = pty->peak_rss_kib();
  return run;
}
