// SPDX-License-Identifier: MIT
// Typed text and file contents are shown, never obeyed: whatever bytes
// come in, the program sends the terminal only its own control sequences.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/figures.h"
#include "e2e/orvek_binary.h"
#include "e2e/orvek_session.h"
#include "e2e/output_check.h"
#include "support/screen_texts.h"
#include "support/stored_form.h"
#include "support/temp_dir.h"

namespace {

// Bytes that would act on a terminal if passed through: clear screen, set
// title (OSC), a device control string, 8-bit CSI raw and as UTF-8,
// invalid UTF-8, and control bytes the line editor does not use.
const std::string kHostile[] = {
    "\x1b[2J",
    "\x1b]0;title\x07",
    "\x1bP1$qm\x1b\\",
    "\x9b"
    "2J",
    "\xc2\x9b"
    "2J",
    "\xff\xfe",
    "\xc3",
    "\x05\x07\x0e\x0f\x18\x1a\x7f",
};

void expect_clean(const std::string& raw) {
  figures().raw_check_done();
  const auto problems = unsafe_output(raw, "xterm-256color", true);
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems, first: " << problems.front();
}

TEST(TerminalSafety, KeysAtTheMenuAreNeitherEchoedNorObeyed) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu());
  const std::size_t before = t.raw_output().size();
  for (const auto& bytes : kHostile) t.send(bytes);
  t.send("\x1b[6~");
  ASSERT_TRUE(s.wait_for_quit_question());
  const std::string answer = t.raw_output().substr(before);
  EXPECT_EQ(count_of(answer, "\x1b[2J"), 0);
  EXPECT_EQ(answer.find("title"), std::string::npos);
  t.send("y");
  ASSERT_EQ(s.wait_end(), 0);
  expect_clean(t.raw_output());
}

TEST(TerminalSafety, TypedLinesAreEchoedAsTextOnly) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  const std::string lord = s.work_dir() + "/lord/";
  std::filesystem::create_directories(lord);
  write_file(lord + "3RDParty.dat", "");
  ASSERT_TRUE(s.wait_for_menu());
  t.send("c");
  ASSERT_TRUE(t.wait_for_text(8, kConfigQuit, 5000));

  // Each hostile piece is typed into the sysop's name, ended by a marker so
  // that we know it has been echoed; nothing the echo sends may act.
  t.send("s");
  ASSERT_TRUE(t.wait_for_text(10, kSysopPrompt, 5000));
  std::size_t before = t.raw_output().size();
  int marker = 0;
  for (const auto& bytes : kHostile) {
    const std::string mark = "m" + std::to_string(marker++);
    t.send(bytes + mark);
    ASSERT_TRUE(t.wait_for_text(11, mark, 5000)) << t.row_text(11);
    t.send("\x01");  // Ctrl-A empties the line for the next piece
    ASSERT_TRUE(t.wait_for([&] { return t.row_text(11).empty(); }, 5000));
  }
  std::string echo = t.raw_output().substr(before);
  EXPECT_EQ(count_of(echo, "\x1b[2J"), 0);
  EXPECT_EQ(echo.find("\x1b]"), std::string::npos);
  t.send("\r");
  ASSERT_TRUE(t.wait_for_text(8, kConfigQuit, 5000));

  // A wrong directory holding them is shown back in the miss message.
  t.send("l");
  ASSERT_TRUE(t.wait_for_text(10, kLordPrompt, 5000));
  before = t.raw_output().size();
  t.send("\x1b]0;title\x07/x\x1b[2J/\r");
  ASSERT_TRUE(t.wait_for_text(12, lord_miss(""), 5000)) << t.row_text(12);
  echo = t.raw_output().substr(before);
  EXPECT_EQ(count_of(echo, "\x1b[2J"), 0);
  EXPECT_EQ(echo.find("\x1b]"), std::string::npos);
  ASSERT_TRUE(t.wait_for_text(14, kLordPrompt, 5000));
  t.send(lord + "\r");
  ASSERT_TRUE(t.wait_for_text(8, kConfigQuit, 5000));
  t.send("q");
  ASSERT_TRUE(s.wait_for_menu());
  t.send("qy");
  ASSERT_EQ(s.wait_end(), 0);
  expect_clean(t.raw_output());
}

TEST(TerminalSafety, ASettingsFileHoldingControlSequencesIsNotObeyed) {
  SessionOptions o;
  o.stderr_to_terminal = true;  // the runtime error names the file on standard error
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  // A LORD directory that does not exist and is full of control sequences:
  // the install ends with runtime error 3, naming the file.
  const std::string plain = std::string("NAME\x1b[2J\r\nBBS\r\n") + "/no\x1b]0;title\x07where\x9b" +
                            "2J\xc2\x9b\x05/\r\n" + "/mod\x1b[H/\r\n";
  write_file(s.work_dir() + "/ORVEK.DAT", stored_form(plain));
  ASSERT_TRUE(s.wait_for_menu());
  const std::size_t before = t.raw_output().size();
  t.send("i");
  const auto status = s.wait_end();
  ASSERT_TRUE(status == 2 || status == 3) << status.value_or(-1);
  const std::string end = t.raw_output().substr(before);
  EXPECT_NE(end.find("Runtime error 00"), std::string::npos);
  EXPECT_NE(end.find("orvek-install: "), std::string::npos) << "the plain line on standard error";
  EXPECT_EQ(end.find("\x1b]"), std::string::npos);
  EXPECT_EQ(count_of(end, "\x1b[2J"), 0);
  expect_clean(t.raw_output());
}

// FIFOs planted where the program looks for files: the LORD probe and the
// settings probe answer "not found" at once instead of waiting on them.
TEST(PlantedFiles, AFifoWhereAFileIsExpectedIsNotWaitedOn) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  const std::string lord = s.work_dir() + "/lord/";
  std::filesystem::create_directories(lord);
  ASSERT_EQ(::mkfifo((lord + "3RDPARTY.DAT").c_str(), 0666), 0);
  ASSERT_EQ(::mkfifo((s.work_dir() + "/ORVEK.DAT").c_str(), 0666), 0);
  ASSERT_TRUE(s.wait_for_menu());
  t.send("i");
  ASSERT_TRUE(t.wait_for_text(1, kRunConfigFirst, 5000)) << t.row_text(1);
  t.send(" ");
  ASSERT_TRUE(s.wait_for_menu());
  t.send("cl" + lord + "\r");
  ASSERT_TRUE(t.wait_for_text(12, lord_miss(lord), 5000)) << t.row_text(12);
  s.signal_program(SIGTERM);
  EXPECT_EQ(s.wait_end(), 143);
  EXPECT_EQ(s.modes_after(), s.modes_before());
}

// Standard output a pipe whose reader has gone (orvek-install | true): the
// runtime error line cannot be written, yet the program is not killed by
// SIGPIPE; the line on standard error goes out and the status is the
// runtime error number.
TEST(ClosedPipe, ARuntimeErrorStillEndsWithItsNumberAndItsLine) {
  TempDir dir;
  dir.mkdir("work");
  dir.mkdir("out");
  write_file(dir / "work/ORVEK.DAT", stored_form("S\r\nB\r\n/no/such/lord/\r\n/m/\r\n"));
  PtyOptions pty;
  pty.argv = {"/bin/sh", "-c", "{ \"$BIN\" 2>\"$OUT/stderr\"; echo $? >\"$OUT/status\"; } | true"};
  pty.env = {"PATH=/usr/bin:/bin",    "TERM=xterm-256color",  "LANG=C.UTF-8",      "LC_ALL=C.UTF-8",
             "BIN=" + orvek_binary(), "OUT=" + (dir / "out"), "HOME=" + dir.path()};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) pty.env.push_back(std::string(name) + "=" + v);
  }
  pty.cwd = dir / "work";
  PtyTerminal t(pty);
  ASSERT_TRUE(t.wait_for([&] { return t.row_text(6) == kMainQuit; }, 5000));
  t.send("i");
  ASSERT_TRUE(t.wait_exit(10000).has_value());
  EXPECT_EQ(read_file(dir / "out/status"), "3\n");
  EXPECT_EQ(read_file(dir / "out/stderr"),
            "orvek-install: cannot open /no/such/lord/3RDPARTY.DAT for appending: no such "
            "directory\n");
}

TEST(OutputCheck, FlagsWhatTheTerminalWouldObey) {
  const std::string clean = "\x1b[1;1H\x1b[90mtext\u00B7\r\n";
  EXPECT_TRUE(unsafe_output(clean, "xterm-256color", true).empty());
  for (const std::string bad :
       {"\x1b]0;t\x07", "\x1bP1$qm\x1b\\", "\xc2\x9b", "\x9b", "\x1b#8", "\x05", "\x1b"}) {
    EXPECT_FALSE(unsafe_output(clean + bad, "xterm-256color", true).empty()) << bad;
  }
  EXPECT_FALSE(unsafe_output("\u00B7", "xterm-256color", false).empty());
}

}  // namespace
