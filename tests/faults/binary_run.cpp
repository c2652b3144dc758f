// SPDX-License-Identifier: MIT
#include "faults/binary_run.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "e2e/orvek_binary.h"
#include "pty/pty_terminal.h"
#include "support/build_paths.h"
#include "support/screen_texts.h"
#include "support/temp_dir.h"

namespace {

// The fault library is preloaded into the program only, not into the shell
// around it.
constexpr const char* kWrapper =
    "LD_PRELOAD=\"$PRELOAD\" \"$BIN\" \"$@\" >\"$OUT/stdout\" 2>\"$OUT/stderr\"\n"
    "echo $? >\"$OUT/status\"\n";

constexpr int kStepTimeoutMs = 10000;

// Drives the program through its screens as the in-process operator does,
// waiting on what the screen shows rather than on time. A step that finds
// the program ended, or a screen it does not know, stops the drive.
class Driver {
 public:
  Driver(PtyTerminal& t, SeamRun& run) : t_(t), run_(run) {}

  // The wait ends as soon as the screen cannot come to show what is
  // awaited (PtyTerminal::wait_for): the program ended, or waits for a key
  // with another screen.
  bool await(const std::function<bool()>& condition, int timeout_ms = kStepTimeoutMs) {
    if (t_.wait_for(condition, timeout_ms)) return true;
    if (t_.wait_exit(0)) return false;
    run_.stuck_screen.clear();
    for (int r = 1; r <= t_.rows(); ++r) run_.stuck_screen += t_.row_text(r) + "\n";
    return false;
  }

  bool main_menu() const {
    return t_.row_text(1).find(kMainTitle) != std::string::npos && t_.row_text(6) == kMainQuit &&
           t_.row_text(10).empty() && t_.cursor_row() == 8 && t_.cursor_col() == 1;
  }
  bool configuration_menu() const {
    return t_.row_text(1) == kConfigTitle && t_.row_text(8) == kConfigQuit &&
           t_.row_text(10).empty() && t_.cursor_row() == 9 && t_.cursor_col() == 1;
  }
  int rows_holding(const std::string& text) const {
    int n = 0;
    for (int r = 1; r <= t_.rows(); ++r) n += t_.row_text(r) == text;
    return n;
  }
  // The prompt stands for the `nth` time with the cursor on the empty row
  // below it.
  bool prompt_ready(const std::string& prompt, int nth) const {
    const int row = t_.cursor_row();
    return rows_holding(prompt) == nth && row > 1 && t_.row_text(row - 1) == prompt &&
           t_.row_text(row).empty() && t_.cursor_col() == 1;
  }

  // Answers a directory dialogue until the configuration menu is back: a
  // failed probe shows its miss, waits two seconds and asks again.
  bool directory(char key, const std::string& prompt, const std::string& dir) {
    t_.send(std::string(1, key));
    for (int asked = 1;; ++asked) {
      if (!await([&] { return prompt_ready(prompt, asked); })) return false;
      if (asked > 1) ++run_.misses_shown;
      t_.send(dir + "\r");
      if (!await([&] { return configuration_menu() || prompt_ready(prompt, asked + 1); }, 15000)) {
        return false;
      }
      if (configuration_menu()) return true;
    }
  }

  bool name(char key, const std::string& prompt, const std::string& text) {
    t_.send(std::string(1, key));
    if (!await([&] { return prompt_ready(prompt, 1); })) return false;
    t_.send(text + "\r");
    return await([&] { return configuration_menu(); });
  }

  void quit() {
    t_.send("Q");
    if (!await([&] {
          return t_.row_text(10) == kQuitQuestion && t_.cursor_row() == 10 && t_.cursor_col() == 27;
        })) {
      return;
    }
    t_.send("Y");
  }

  void configure(const Board& board, const std::string& sysop, const std::string& bbs) {
    if (!await([&] { return main_menu(); })) return;
    t_.send("C");
    if (!await([&] { return configuration_menu(); })) return;
    if (!directory('L', kLordPrompt, board.lord_dir())) return;
    if (!directory('M', kModulePrompt, board.module_dir())) return;
    if (!name('S', kSysopPrompt, sysop)) return;
    if (!name('B', kBbsPrompt, bbs)) return;
    t_.send("Q");
    if (!await([&] { return main_menu(); })) return;
    quit();
  }

  void install() {
    if (!await([&] { return main_menu(); })) return;
    t_.send("I");
    auto installed = [&] { return t_.row_text(1) == kInstalled; };
    auto refused = [&] { return t_.row_text(1) == kRunConfigFirst; };
    if (!await([&] { return installed() || refused(); })) return;
    if (refused()) {
      ++run_.misses_shown;
      t_.send(" ");
    }
    if (!await([&] { return main_menu(); })) return;
    quit();
  }

 private:
  PtyTerminal& t_;
  SeamRun& run_;
};

// The program run on `board` with `args`, `drive` at its screens.
SeamRun binary_run(const Board& board, const std::vector<std::string>& args,
                   const std::function<void(Driver&)>& drive) {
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
    Driver driver(t, run);
    drive(driver);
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
  return binary_run(board, {}, [&](Driver& d) {
    if (who == Operator::Configure) {
      d.configure(board, sysop, bbs);
    } else {
      d.install();
    }
  });
}

SeamRun binary_command(const Board& board, const std::vector<std::string>& args) {
  return binary_run(board, args, [](Driver&) {});
}
