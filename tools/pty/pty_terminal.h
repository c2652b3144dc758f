// SPDX-License-Identifier: MIT
// Runs a program in a pseudo-terminal and emulates the terminal on the
// other side, so that the end-to-end tests, the screen pictures and the
// terminal benchmark read the screen a user would see, cell by cell, and
// every byte the program wrote, and time them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PtyOptions {
  std::vector<std::string> argv;  // program and arguments (argv[0] is the path)
  std::vector<std::string> env;   // the whole environment, "NAME=value"
  std::string cwd;                // working directory of the child
  int cols = 80, rows = 25;
  // The terminal's output processing off (no carriage return before each
  // line feed), for a stream shown byte for byte as it was written.
  bool raw_output = false;
  // Whether the emulated terminal keeps an alternate screen; without one it
  // ignores the requests for it, as GNU screen with altscreen off and mosh do.
  bool alternate_screen = true;
  // What the emulated terminal answers when asked for its background colour
  // (OSC 11), e.g. "rgb:ffff/ffff/ffff"; empty: it gives no answer, as
  // libvterm gives none. Its default colours are then black on that colour.
  std::string background;
  // The terminal is black on white whatever it answers (libvterm answers
  // the device attributes and nothing of its colours).
  bool white = false;
  // The colour answer comes this long after the device attributes instead
  // of before them, as GNU screen passes it on from the terminal it runs in
  // after answering the attributes itself; 0: before them.
  int background_after_attributes_ms = 0;
  // A relay of the test's own between the terminal and the program: every
  // byte takes `delay_ms` each way, and those going to the program (keys
  // and answers alike) arrive at least `byte_gap_ms` apart.
  int delay_ms = 0;
  int byte_gap_ms = 0;
  // The terminal's answers alone (to every question, not the keys typed)
  // are held this long more, as a link that is slow only one way, or a
  // multiplexer that takes its time, would hold them.
  int answer_delay_ms = 0;
};

// What one cell of the emulated screen holds. fg is the palette index
// (0-255), -1 for the terminal's default colour, 256 + 0xRRGGBB for a
// direct colour.
struct CellInfo {
  std::string text;
  int fg = -1;
  int bg = -1;  // the same for the background
  bool bold = false;
};

struct PtyEmulator;

class PtyTerminal {
 public:
  // Opens a pseudo-terminal, makes it the controlling terminal of a new
  // session and starts the program there. Throws std::runtime_error when
  // the terminal cannot be set up; a program that cannot be started ends
  // with status 127.
  explicit PtyTerminal(const PtyOptions& options);
  // Kills the child's process group and reaps the child if still running.
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Types bytes at the keyboard.
  void send(std::string_view bytes);
  // Types the Down key as the terminal sends it in the modes the program
  // has set (application cursor keys or not).
  void send_down();
  // Feeds the program's output to the emulator until the condition holds
  // or the time is up; true when it held. The wait ends sooner, false, once
  // the screen cannot come to hold it: the program has ended, or waits for
  // a key with the screen otherwise.
  bool wait_for(const std::function<bool()>& condition, int timeout_ms);
  // Waits until row (1-based) contains the text.
  bool wait_for_text(int row, std::string_view utf8, int timeout_ms);
  // Feeds the program's output to the emulator until it has sent nothing
  // for quiet_ms, or limit_ms have passed: the bytes that came meanwhile.
  std::string read_until_quiet(int quiet_ms, int limit_ms = 10000);

  using Clock = std::chrono::steady_clock;
  // When the program was started, and when the last of its bytes reached
  // the terminal (its start, before any came).
  Clock::time_point started_at() const { return started_at_; }
  Clock::time_point last_output_at() const { return last_output_at_; }

  // A row of the screen in UTF-8, trailing blanks trimmed.
  std::string row_text(int row) const;
  // Every row so, each ended by a line feed.
  std::string screen_text() const;
  // Whether some row contains the text.
  bool shows(std::string_view utf8) const;
  CellInfo cell(int col, int row) const;  // 1-based
  int cursor_col() const;                 // 1-based
  int cursor_row() const;

  // Changes the terminal's size; the kernel sends the child SIGWINCH.
  void resize(int cols, int rows);
  // Sends a signal to the child.
  void signal(int sig);
  // Waits for the child to end, feeding its output meanwhile: its exit
  // status, 128 + signal when a signal killed it, nothing on timeout.
  std::optional<int> wait_exit(int timeout_ms);
  // Once the program has ended: its peak resident memory, in KiB.
  long peak_rss_kib() const { return peak_rss_kib_; }

  // Every byte the child wrote to the terminal (that the relay delivered).
  const std::string& raw_output() const;
  // True once the relay has delivered every byte it holds.
  bool relay_empty() const;
  // After the end: what reached the terminal's input and was not read, which
  // the shell would take as typed.
  std::string left_for_the_shell();

  int cols() const { return cols_; }
  int rows() const { return rows_; }

 private:
  // Reads what the child has written, waiting up to timeout_ms; false when
  // there was nothing.
  bool pump(int timeout_ms);
  // Whether the program has ended (it is then waited for), or is waiting
  // for a key: nothing it shows can change until one is sent.
  bool ended();
  // Reaps the program if it has ended (or, with `block`, once it ends),
  // keeping its status and peak memory; true once it has been reaped.
  bool reap(bool block);
  bool waiting_for_key() const;
  void feed(const char* bytes, std::size_t n);
  void answer_background_question();
  // Bytes on their way to the program, through the relay if there is one;
  // the terminal's answers go through answer_to_program.
  void to_program(std::string_view bytes);
  void answer_to_program(std::string_view bytes);
  // Hands on what the relay holds that is due by now; the milliseconds
  // until its next byte is due, or -1.
  int deliver();

  PtyEmulator* emulator_ = nullptr;
  int master_ = -1;
  int slave_ = -1;  // held open so that output written just before the end stays readable
  pid_t pid_ = -1;
  std::optional<int> status_;
  long peak_rss_kib_ = 0;
  Clock::time_point started_at_, last_output_at_;
  std::string raw_;
  std::string background_;
  int background_after_ms_ = 0;
  std::size_t asked_up_to_ = 0;  // raw_ looked through for questions up to here
  int delay_ms_ = 0, byte_gap_ms_ = 0, answer_delay_ms_ = 0;
  struct Timed {
    long long due_ms;
    std::string bytes;
  };
  std::deque<Timed> to_terminal_, to_program_;  // the relay's bytes in flight
  std::deque<Timed> held_answers_;              // answers held before they go on
  long long last_to_program_ms_ = 0;
  std::string late_answer_;  // the colour answer, to follow the attributes
  int cols_, rows_;
};
