// SPDX-License-Identifier: MIT
#include "faults/binary_run.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "e2e/orvek_binary.h"
#include "pty/pty_terminal.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace {

// The fault library is preloaded into the program only, not into the shell
// around it.
constexpr const char* kWrapper =
    "LD_PRELOAD=\"$PRELOAD\" \"$BIN\" \"$@\" >\"$OUT/stdout\" 2>\"$OUT/stderr\"\n"
    "echo $? >\"$OUT/status\"\n";

constexpr int kStepTimeoutMs = 15000;

// The screen the terminal shows, as the operator sees it.
ShownScreen shown(const PtyTerminal& t) {
  ShownScreen s;
  for (int r = 1; r <= t.rows(); ++r) s.rows.push_back(t.row_text(r));
  s.cursor_col = t.cursor_col();
  s.cursor_row = t.cursor_row();
  return s;
}

bool same(const ShownScreen& a, const ShownScreen& b) {
  return a.rows == b.rows && a.cursor_col == b.cursor_col && a.cursor_row == b.cursor_row;
}

// Drives the program through its screens as the in-process operator does:
// the keys come from `who`, asked each time the screen has changed since
// the last keys to one it knows, or the program waits for a key with the
// screen as it is (PtyTerminal::wait_for), rather than after a time. A
// run that ended stops the drive; a screen the operator has no keys for is
// where the run stuck.
void operate(PtyTerminal& t, MenuOperator& who, SeamRun& run) {
  std::optional<ShownScreen> answered;  // the screen the last keys were for
  for (;;) {
    bool changed = !answered;
    t.wait_for(
        [&] {
          const ShownScreen now = shown(t);
          changed = changed || !same(now, *answered);
          if (!changed) return false;
          return who.knows(now);
        },
        kStepTimeoutMs);
    if (t.wait_exit(0)) return;
    const ShownScreen now = shown(t);
    const std::string keys = who.keys_for(now);
    if (keys.empty()) {
      run.stuck_screen.clear();
      for (const std::string& row : now.rows) run.stuck_screen += row + "\n";
      return;
    }
    t.send(keys);
    answered = now;
  }
}

// The program run on `board` with `args`, `who` at its screens (none: a
// command, left to run to its end).
SeamRun binary_run(const Board& board, const std::vector<std::string>& args, MenuOperator* who) {
  const std::string records = board.new_records();
  write_file(records + "run.sh", kWrapper);
  PtyOptions pty;
  pty.argv = {"/bin/sh", records + "run.sh"};
  pty.argv.insert(pty.argv.end(), args.begin(), args.end());
  pty.env = {"PATH=/usr/bin:/bin",
             // No home under the board, whose files the library watches.
             "HOME=/nonexistent", "TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
             "OUT=" + records, "BIN=" + orvek_binary(), std::string("PRELOAD=") + kFaultPreload,
             "ORVEK_FAULT_DIR=" + board.root(), "ORVEK_FAULT_REPORT=" + records + "report"};
  // A sanitizer build reports through these.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) pty.env.push_back(std::string(name) + "=" + v);
  }
  pty.cwd = board.work_dir();

  SeamRun run;
  {
    PtyTerminal t(pty);
    if (who != nullptr) {
      operate(t, *who, run);
      run.misses_shown = who->misses_shown();
    }
    if (run.stuck_screen.empty() && t.wait_exit(kStepTimeoutMs)) {
      const std::string status = read_file(records + "status");
      if (!status.empty()) run.status = std::stoi(status);
    }
  }
  run.out = read_file(records + "stdout");
  run.err = read_file(records + "stderr");
  run.calls = parse_call_log(read_file(records + "report"));
  std::filesystem::remove_all(records);
  return run;
}

}  // namespace

SeamRun binary_screens(const Board& board, Operator who, const std::string& sysop,
                       const std::string& bbs) {
  MenuOperator at_keys(who, board.lord_dir(), board.module_dir(), sysop, bbs);
  return binary_run(board, {}, &at_keys);
}

SeamRun binary_command(const Board& board, const std::vector<std::string>& args) {
  return binary_run(board, args, nullptr);
}
