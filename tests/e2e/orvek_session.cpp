// SPDX-License-Identifier: MIT
#include "e2e/orvek_session.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/figures.h"
#include "e2e/orvek_binary.h"
#include "process/runtime_error.h"
#include "support/screen_texts.h"

namespace {

// The program's own process id comes from an inner shell that then execs it.
std::string wrapper(bool stderr_to_terminal) {
  // The inner shell gets $BIN as its $0 and the arguments as "$@". Since exec keeps the process
  // id, the number that echo $$ wrote is the program's own. The status has to be saved straight
  // after the program, before another command replaces $?, and stty runs on either side of it so
  // that the terminal modes can be compared.
  return std::string("stty -g >\"$OUT/before\"\n") +
         "sh -c 'echo $$ >\"$OUT/pid\"; exec \"$0\" \"$@\"' \"$BIN\" \"$@\"" +
         (stderr_to_terminal ? "" : " 2>\"$OUT/stderr\"") +
         "\n"
         "echo $? >\"$OUT/status\"\n"
         "stty -g >\"$OUT/after\"\n";
}

}  // namespace

// The script and its directories must exist before the terminal is made, as that starts the shell
// on them.
OrvekSession::OrvekSession(const SessionOptions& options) {
  dir_.mkdir("work");
  dir_.mkdir("out");
  dir_.write("out/run.sh", wrapper(options.stderr_to_terminal));
  env_ = {"PATH=/usr/bin:/bin",    "HOME=" + dir_.path(),    "OUT=" + (dir_ / "out"),
          "BIN=" + orvek_binary(), "LANG=" + options.locale, "LC_ALL=" + options.locale};
  // No value leaves TERM out of the environment altogether, while an empty string still sets it,
  // to nothing.
  if (options.term) env_.push_back("TERM=" + *options.term);
  env_.insert(env_.end(), options.extra_env.begin(), options.extra_env.end());
  // A sanitizer build reports through these.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) env_.push_back(std::string(name) + "=" + v);
  }
  PtyOptions pty;
  pty.argv = {"/bin/sh", dir_ / "out/run.sh"};
  pty.argv.insert(pty.argv.end(), options.args.begin(), options.args.end());
  pty.env = env_;
  pty.cwd = work_dir();
  pty.cols = options.cols;
  pty.rows = options.rows;
  pty.alternate_screen = options.alternate_screen;
  pty.background = options.background;
  pty.white = options.white;
  pty.background_after_attributes_ms = options.background_after_attributes_ms;
  pty.delay_ms = options.delay_ms;
  pty.byte_gap_ms = options.byte_gap_ms;
  pty.answer_delay_ms = options.answer_delay_ms;
  term_ = std::make_unique<PtyTerminal>(pty);
  figures().terminal_tried(!options.term           ? "(unset)"
                           : options.term->empty() ? "(empty)"
                                                   : *options.term);
}

bool OrvekSession::wait_for_menu(int timeout_ms) {
  PtyTerminal& t = *term_;
  return t.wait_for(
      [&] {
        // The menu's last row is not enough: it also stands while the quit question is shown. Row
        // 10 must be empty and the cursor back at column 1 of row 8.
        return t.row_text(6) == kMainQuit && t.row_text(10).empty() && t.cursor_row() == 8 &&
               t.cursor_col() == 1;
      },
      timeout_ms);
}

bool OrvekSession::wait_for_quit_question(int timeout_ms) {
  PtyTerminal& t = *term_;
  return t.wait_for(
      [&] {
        return t.row_text(10) == kQuitQuestion && t.cursor_row() == 10 && t.cursor_col() == 27;
      },
      timeout_ms);
}

void OrvekSession::signal_program(int sig) {
  // The inner shell writes the id just before it execs the program.
  std::string pid;
  term_->wait_for(
      [&] {
        // The closing newline shows that the number is complete; without it, a half-written 1234
        // could be read as 12 and the signal go to another process.
        pid = read_out("pid");
        return !pid.empty() && pid.back() == '\n';
      },
      5000);
  if (pid.empty()) return;
  ::kill(static_cast<pid_t>(std::stol(pid)), sig);
  figures().signal_delivered();
}

std::optional<int> OrvekSession::wait_end(int timeout_ms) {
  // Nothing is returned both on a timeout and when the script ended without leaving a status;
  // neither counts as an end observed.
  if (!term_->wait_exit(timeout_ms)) return std::nullopt;
  const std::string status = read_out("status");
  if (status.empty()) return std::nullopt;
  figures().end_observed();
  return std::stoi(status);
}

std::string OrvekSession::read_out(const char* name) const {
  return read_file(dir_ / (std::string("out/") + name));
}

std::string OrvekSession::modes_before() const {
  return read_out("before");
}
// Written by the script's last command, so it is to be read after wait_end().
std::string OrvekSession::modes_after() const {
  return read_out("after");
}
// With standard error sent to the terminal, the script makes no such file.
std::string OrvekSession::error_output() const {
  return read_out("stderr");
}

std::vector<std::string> OrvekSession::work_files() const {
  return names_in(work_dir());
}
