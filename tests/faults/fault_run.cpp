// SPDX-License-Identifier: MIT
#include "faults/fault_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "e2e/orvek_binary.h"
#include "pty/pty_terminal.h"
#include "support/build_paths.h"
#include "support/screen_texts.h"

namespace fs = std::filesystem;

namespace {

// The fault library is preloaded into the program only, not into the shell
// around it.
constexpr const char* kWrapper =
    "LD_PRELOAD=\"$PRELOAD\" \"$BIN\" \"$@\" >\"$OUT/stdout\" 2>\"$OUT/stderr\"\n"
    "echo $? >\"$OUT/status\"\n";

// Serves both as the default limit of one await and as the time run gives the program to exit
// after the last key.
constexpr int kStepTimeoutMs = 10000;

// Timeout is the one result that also fills out_.stuck_screen; Ended leaves it as it was, so the
// exit status tells the story.
enum class Seen { Screen, Ended, Timeout };

// Drives the program through its screens, waiting on what the screen shows
// rather than on time. A step that finds the program ended stops the drive.
class Driver {
 public:
  Driver(PtyTerminal& t, RunOutcome& out) : t_(t), out_(out) {}

  // The wait ends as soon as the screen cannot come to show what is
  // awaited (PtyTerminal::wait_for): the program ended, or waits for a key
  // with another screen.
  Seen await(const std::function<bool()>& condition, int timeout_ms = kStepTimeoutMs) {
    if (t_.wait_for(condition, timeout_ms)) return Seen::Screen;
    // A failed wait_for does not say why it failed, so a zero-length wait_exit separates a program
    // that has gone from one still standing at another screen.
    if (t_.wait_exit(0)) return Seen::Ended;
    out_.stuck_screen.clear();
    // Each row adds at least its newline, so even a blank screen leaves the text non-empty, and
    // run relies on that to recognise a stuck program.
    for (int r = 1; r <= t_.rows(); ++r) out_.stuck_screen += t_.row_text(r) + "\n";
    return Seen::Timeout;
  }

  bool main_menu() const {
    // Row 10 must be empty because the quit question appears there; without that test a menu with
    // the question still open would count as ready for a key.
    return t_.row_text(1).find(kMainTitle) != std::string::npos && t_.row_text(6) == kMainQuit &&
           t_.row_text(10).empty() && t_.cursor_row() == 8 && t_.cursor_col() == 1;
  }
  bool configuration_menu() const {
    return t_.row_text(1) == kConfigTitle && t_.row_text(8) == kConfigQuit &&
           t_.row_text(10).empty() && t_.cursor_row() == 9 && t_.cursor_col() == 1;
  }
  int rows_holding(const std::string& text) const {
    int n = 0;
    // A row counts when its whole text equals the prompt, so a prompt with something typed behind
    // it is not counted.
    for (int r = 1; r <= t_.rows(); ++r) n += t_.row_text(r) == text;
    return n;
  }
  // The prompt stands for the `nth` time with the cursor on the empty row
  // below it.
  bool prompt_ready(const std::string& prompt, int nth) const {
    const int row = t_.cursor_row();
    // The count tells a fresh prompt from an earlier one still on the screen, and row > 1 keeps
    // row_text from being asked for row 0.
    return rows_holding(prompt) == nth && row > 1 && t_.row_text(row - 1) == prompt &&
           t_.row_text(row).empty() && t_.cursor_col() == 1;
  }

  // Answers a directory dialogue until the configuration menu is back: a
  // failed probe shows its miss, waits two seconds and asks again.
  bool directory(char key, const std::string& prompt, const std::string& dir) {
    t_.send(std::string(1, key));
    // The loop has no limit of its own: it ends when the menu returns or an await fails. If the
    // first probe misses, the prompt stands twice, asked becomes 2, the await at the top is met at
    // once and the same directory is sent again.
    for (int asked = 1;; ++asked) {
      if (await([&] { return prompt_ready(prompt, asked); }) != Seen::Screen) return false;
      t_.send(dir + "\r");
      // Either outcome ends this wait, the menu for an accepted directory or one more prompt for a
      // miss. It gets 15000 ms rather than the default because the probe and the pause after a
      // miss both fall within it.
      const Seen s =
          await([&] { return configuration_menu() || prompt_ready(prompt, asked + 1); }, 15000);
      if (s != Seen::Screen) return false;
      if (configuration_menu()) return true;
    }
  }

  // Unlike directory, this asks once: the prompt must appear a single time, and the menu must
  // follow the answer.
  bool name(char key, const std::string& prompt, const std::string& text) {
    t_.send(std::string(1, key));
    if (await([&] { return prompt_ready(prompt, 1); }) != Seen::Screen) return false;
    t_.send(text + "\r");
    return await([&] { return configuration_menu(); }) == Seen::Screen;
  }

  bool quit() {
    t_.send("Q");
    if (await([&] {
          return t_.row_text(10) == kQuitQuestion && t_.cursor_row() == 10 && t_.cursor_col() == 27;
        }) != Seen::Screen) {
      return false;
    }
    t_.send("Y");
    // Returns without waiting for the program to end; run does that, since it also needs the exit
    // status.
    return true;
  }

  // A failed step just returns. The caller learns of it from stuck_screen or from the exit status,
  // so nothing is reported here.
  void configure(const Sandbox& box, const std::string& sysop, const std::string& bbs) {
    if (await([&] { return main_menu(); }) != Seen::Screen) return;
    t_.send("C");
    if (await([&] { return configuration_menu(); }) != Seen::Screen) return;
    if (!directory('L', kLordPrompt, box.lord_dir())) return;
    if (!directory('M', kModulePrompt, box.module_dir())) return;
    if (!name('S', kSysopPrompt, sysop)) return;
    if (!name('B', kBbsPrompt, bbs)) return;
    t_.send("Q");
    if (await([&] { return main_menu(); }) != Seen::Screen) return;
    quit();
  }

  void install() {
    if (await([&] { return main_menu(); }) != Seen::Screen) return;
    t_.send("I");
    auto installed = [&] { return t_.row_text(1) == kInstalled; };
    auto refused = [&] { return t_.row_text(1) == kRunConfigFirst; };
    if (await([&] { return installed() || refused(); }) != Seen::Screen) return;
    // The refusal waits for a key before the main menu returns, whereas after kInstalled the menu
    // is awaited with no key sent.
    if (refused()) t_.send(" ");
    if (await([&] { return main_menu(); }) != Seen::Screen) return;
    quit();
  }

 private:
  PtyTerminal& t_;
  RunOutcome& out_;
};

}  // namespace

Sandbox::Sandbox() : box_(dir_ / "box") {
  dir_.mkdir("box");
  dir_.mkdir("box/work");
  dir_.mkdir("box/lord");
  dir_.mkdir("box/igm");
  dir_.mkdir("out");
  dir_.write("out/run.sh", kWrapper);
}

// Shares the first sandbox's root but keeps its own out directory, so two programs can work on the
// same files without overwriting each other's status, output, report or pause mark.
Sandbox::Sandbox(const Sandbox* first) : box_(first->root()) {
  dir_.mkdir("out");
  dir_.write("out/run.sh", kWrapper);
}

bool Sandbox::wait_paused(int timeout_ms) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    // The mark is the path handed over in ORVEK_FAULT_PAUSE_MARK. One left by an earlier run would
    // end this wait at once, which is why reset removes it.
    if (fs::exists(dir_ / "out/paused")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void Sandbox::reset(const std::string& registry, const std::string& log,
                    const std::optional<std::string>& settings) {
  for (const auto& e : fs::directory_iterator(work_dir())) fs::remove_all(e.path());
  // A journal an earlier run left beside LORD's files goes too.
  for (const auto& e : fs::directory_iterator(lord_dir())) fs::remove_all(e.path());
  // lord_dir() and module_dir() already end in a separator, while work_dir() does not and needs
  // the slash added.
  write_file(lord_dir() + "3RDPARTY.DAT", registry);
  write_file(lord_dir() + "LOGNOW.TXT", log);
  write_file(module_dir() + "ORVEKCFG.EXE", "MZ module configuration program");
  // With nullopt the program starts with no settings file, as the work directory has just been
  // emptied.
  if (settings) write_file(work_dir() + "/ORVEK.DAT", *settings);
  for (const char* name : {"status", "stdout", "stderr", "report", "paused"}) {
    // Removing a file that is absent is no error, so this also works before the first run.
    fs::remove(dir_ / (std::string("out/") + name));
  }
}

std::optional<std::string> Sandbox::read(const std::string& path) const {
  return read_regular_file(path);
}

std::vector<std::string> Sandbox::work_files() const {
  return names_in(work_dir());
}

// Does not call reset, so a run starts from whatever files the previous one left in the box.
RunOutcome Sandbox::run(Script script, const Fault& fault, const std::string& sysop,
                        const std::string& bbs, const std::vector<std::string>& args) {
  const std::string out = dir_ / "out";
  PtyOptions pty;
  pty.argv = {"/bin/sh", out + "/run.sh"};
  // Arguments after the script name become "$@" in the wrapper, which passes them on to the
  // program unchanged.
  pty.argv.insert(pty.argv.end(), args.begin(), args.end());
  pty.env = {"PATH=/usr/bin:/bin",
             "HOME=" + dir_.path(),
             "TERM=xterm-256color",
             "LANG=C.UTF-8",
             "LC_ALL=C.UTF-8",
             "OUT=" + out,
             "BIN=" + orvek_binary(),
             std::string("PRELOAD=") + kFaultPreload,
             "ORVEK_FAULT_DIR=" + root(),
             "ORVEK_FAULT_NTH=" + std::to_string(fault.nth),
             "ORVEK_FAULT_ERRNO=" + std::to_string(fault.error),
             std::string("ORVEK_FAULT_SHORT=") + (fault.short_write ? "1" : "0"),
             std::string("ORVEK_FAULT_KILL=") + (fault.kill ? "1" : "0"),
             "ORVEK_FAULT_REPORT=" + out + "/report",
             std::string("ORVEK_FAULT_NOLOCK=") + (fault.no_locks ? "1" : "0"),
             "ORVEK_FAULT_PAUSE_OP=" + fault.pause_op,
             "ORVEK_FAULT_PAUSE_NAME=" + fault.pause_name,
             "ORVEK_FAULT_PAUSE_MS=" + std::to_string(fault.pause_ms),
             "ORVEK_FAULT_PAUSE_ERRNO=" + std::to_string(fault.pause_error),
             "ORVEK_FAULT_PAUSE_MARK=" + out + "/paused"};
  // A sanitizer build reports through these.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) pty.env.push_back(std::string(name) + "=" + v);
  }
  pty.cwd = work_dir();

  RunOutcome outcome;
  {
    PtyTerminal t(pty);
    Driver drive(t, outcome);
    // A script that is neither Configure nor Install gets no keys; the program is simply given
    // time to exit.
    if (script == Script::Configure) {
      drive.configure(*this, sysop, bbs);
    } else if (script == Script::Install) {
      drive.install();
    }
    // A stuck program is not waited for, as it would only use up the timeout; outcome.status then
    // keeps its initial value.
    if (outcome.stuck_screen.empty() && t.wait_exit(kStepTimeoutMs)) {
      const std::string status = read_file(out + "/status");
      // std::stoi throws on empty text, hence the test. It stops at the newline echo adds, so
      // "160\n" gives 160, and a program killed by signal 9 shows as 137, the shell's 128 + 9.
      if (!status.empty()) outcome.status = std::stoi(status);
    }
  }
  outcome.stdout_text = read_file(out + "/stdout");
  outcome.stderr_text = read_file(out + "/stderr");
  outcome.operations = parse_call_log(read_file(out + "/report"));
  return outcome;
}
