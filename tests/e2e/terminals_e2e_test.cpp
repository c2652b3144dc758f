// SPDX-License-Identifier: MIT
// The menu on the terminals the program meets in practice, at other sizes,
// across a resize and in a locale without UTF-8.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <tuple>

#include "e2e/figures.h"
#include "e2e/orvek_session.h"
#include "e2e/output_check.h"
#include "support/screen_texts.h"
#include "support/stored_form.h"
#include "support/temp_dir.h"
#include "support/test_name.h"

namespace {

// How the menu's three colours reach a terminal that does not say its
// background: the palette index libvterm records (-1: the terminal's
// default colour) and whether bold stands in for brightness. The white is
// the terminal's own foreground, bold; the dark grey, with 256 colours the
// palette's #5F5F5F, with eight bold black. A terminal without colours
// shows all of it plain, in the default colour.
struct TermCase {
  const char* term;
  int dark_gray, white, red;
  bool dark_gray_bold, white_bold;
};

constexpr TermCase kTerms[] = {
    {"xterm-256color", 59, -1, 1, false, true},
    {"tmux-256color", 59, -1, 1, false, true},
    {"xterm", 0, -1, 1, true, true},
    {"screen", 0, -1, 1, true, true},
    {"linux", 0, -1, 1, true, true},
    {"vt100", -1, -1, -1, false, false},
};

void PrintTo(const TermCase& c, std::ostream* os) {
  *os << c.term;
}

std::string repeated(const char* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

void expect_menu_text(PtyTerminal& t, const char* dot, int last_row = 8) {
  EXPECT_EQ(t.row_text(1), std::string(22, ' ') + kMainTitle);
  EXPECT_EQ(t.row_text(2), repeated(dot, 80));
  EXPECT_EQ(t.row_text(3), "");
  EXPECT_EQ(t.row_text(4), kMainConfigure);
  EXPECT_EQ(t.row_text(5), kMainInstall);
  EXPECT_EQ(t.row_text(6), kMainQuit);
  for (int r = 7; r <= last_row; ++r) EXPECT_EQ(t.row_text(r), "") << "row " << r;
}

void expect_clean_output(const PtyTerminal& t, const std::string& term, bool utf8) {
  const auto problems = unsafe_output(t.raw_output(), term, utf8);
  figures().raw_check_done();
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems, first: " << problems.front();
}

class ManyTerminals : public testing::TestWithParam<TermCase> {};

TEST_P(ManyTerminals, MenuColoursQuitAndRestoredModes) {
  const TermCase& c = GetParam();
  SessionOptions o;
  o.term = c.term;
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu()) << t.row_text(1);
  expect_menu_text(t, "\u00B7");
  EXPECT_EQ(t.cell(23, 1).fg, c.dark_gray);
  EXPECT_EQ(t.cell(23, 1).bold, c.dark_gray_bold);
  EXPECT_EQ(t.cell(2, 4).fg, c.white);
  EXPECT_EQ(t.cell(2, 4).bold, c.white_bold);
  EXPECT_EQ(t.cell(29, 4).fg, c.red);
  EXPECT_FALSE(t.cell(29, 4).bold);

  // Page Down as this terminal sends it; a terminal without the key gets Q.
  const std::string page_down = terminfo_string(c.term, "knp");
  t.send(page_down.empty() ? "Q" : page_down);
  ASSERT_TRUE(s.wait_for_quit_question()) << t.row_text(10);
  t.send("y");
  ASSERT_EQ(s.wait_end(), 0);
  expect_menu_text(t, "\u00B7");
  EXPECT_EQ(t.row_text(10), kQuitQuestion);
  EXPECT_EQ(s.modes_after(), s.modes_before());
  expect_clean_output(t, c.term, true);
  // The program drew on the normal screen: it never entered the alternate
  // one, nor left it, nor reset the terminal's palette.
  for (const char* cap : {"smcup", "rmcup", "oc"}) {
    const std::string text = terminfo_string(c.term, cap);
    EXPECT_TRUE(text.empty() || t.raw_output().find(text) == std::string::npos) << cap;
  }
}

INSTANTIATE_TEST_SUITE_P(Terms, ManyTerminals, testing::ValuesIn(kTerms),
                         [](const auto& info) { return test_name(info.param.term); });

// Each way the program ends, on terminals with and without an alternate
// screen, and on ones that ignore the requests for it (GNU screen with
// altscreen off, mosh): the last screen's rows stay where they stood, and
// what comes next (the runtime error's two lines, the shell's prompt) starts
// below the lowest row in use, or on the program's cursor row if that is
// lower.
enum class Ending { Quit, CtrlC, RuntimeError, Sigterm };

struct EndCase {
  const char* what;
  Ending ending;
  int status;
  int last_row;  // the lowest row the end leaves in use (0: behind the explanation)
  int next_row;  // where the terminal's cursor stands afterwards (0: the row after that)
};

constexpr EndCase kEnds[] = {
    // The question on row 10, the cursor behind it.
    {"quit", Ending::Quit, 0, 10, 11},
    // "^C" and a line break where the menu's cursor rested, on row 8.
    {"Ctrl-C", Ending::CtrlC, 255, 8, 9},
    // The menu ends on row 6, its cursor on row 8: the error's line goes on
    // row 8, the explanation from row 9 (wrapped, it can take two rows).
    {"runtime error", Ending::RuntimeError, 2, 0, 0},
    {"SIGTERM", Ending::Sigterm, 143, 6, 8},
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.what;
}

struct Emulated {
  const char* what;
  const char* term;
  bool alternate_screen;
};

constexpr Emulated kEmulated[] = {
    {"xterm-256color", "xterm-256color", true},
    {"xterm-256color without an alternate screen", "xterm-256color", false},
    {"screen with altscreen off", "screen", false},
    {"linux", "linux", true},
    {"vt100", "vt100", true},
};

class EachEnd : public testing::TestWithParam<std::tuple<EndCase, Emulated>> {};

TEST_P(EachEnd, KeepsTheLastScreenWhereItStoodAndGoesOnBelowIt) {
  const auto& [c, emulated] = GetParam();
  SessionOptions o;
  o.term = emulated.term;
  o.alternate_screen = emulated.alternate_screen;
  o.stderr_to_terminal = true;
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  const std::string lord = s.work_dir() + "/lord/";
  if (c.ending == Ending::RuntimeError) {
    // LORD's announcement file is missing: the install fails on it.
    std::filesystem::create_directories(lord);
    write_file(lord + "3RDPARTY.DAT", "");
    write_file(s.work_dir() + "/ORVEK.DAT",
               stored_form("SYSOP\r\nBBS\r\n" + lord + "\r\n/module/\r\n"));
  }
  ASSERT_TRUE(s.wait_for_menu()) << t.row_text(1);
  switch (c.ending) {
    case Ending::Quit:
      t.send("q");
      ASSERT_TRUE(s.wait_for_quit_question());
      t.send("y");
      break;
    case Ending::CtrlC:
      t.send("\x03");
      break;
    case Ending::RuntimeError:
      t.send("i");
      break;
    case Ending::Sigterm:
      s.signal_program(SIGTERM);
      break;
  }
  ASSERT_EQ(s.wait_end(), c.status);

  expect_menu_text(t, "\u00B7", 7);
  if (c.ending == Ending::Quit) {
    EXPECT_EQ(t.row_text(10), kQuitQuestion);
  }
  if (c.ending == Ending::CtrlC) {
    EXPECT_EQ(t.row_text(8), "^C");
  }
  if (c.ending == Ending::RuntimeError) {
    EXPECT_TRUE(std::regex_match(t.row_text(8),
                                 std::regex(runtime_error_start(2) + "[0-9A-F]{4}:[0-9A-F]{4}\\.")))
        << t.row_text(8);
  }
  int last_row = c.last_row;
  std::string explanation;
  if (c.ending == Ending::RuntimeError) {
    for (last_row = 9; last_row < t.rows() && !t.row_text(last_row + 1).empty(); ++last_row) {
    }
    for (int r = 9; r <= last_row; ++r) explanation += t.row_text(r);
    EXPECT_EQ(explanation.rfind("orvek-install: ", 0), 0u) << explanation;
    EXPECT_NE(explanation.find(lord + "LOGNOW.TXT"), std::string::npos) << explanation;
  }
  int next_row = c.next_row != 0 ? c.next_row : last_row + 1;
  // The program ends by SIGTERM itself, once the terminal is put back, and
  // the shell that ran it may say so: its line is then the next output, and
  // stands where that belongs.
  int shell_row = 0;
  if (c.ending == Ending::Sigterm && t.row_text(next_row) == "Terminated") shell_row = next_row++;
  for (int r = last_row + 1; r <= t.rows(); ++r) {
    if (r == shell_row) continue;
    EXPECT_EQ(t.row_text(r), "") << "row " << r;
  }
  EXPECT_EQ(t.cursor_row(), next_row);
  EXPECT_EQ(t.cursor_col(), 1);
  EXPECT_EQ(s.modes_after(), s.modes_before());
}

INSTANTIATE_TEST_SUITE_P(OnFiveTerminals, EachEnd,
                         testing::Combine(testing::ValuesIn(kEnds), testing::ValuesIn(kEmulated)),
                         [](const auto& info) {
                           return test_name(std::string(std::get<0>(info.param).what) + " on " +
                                            std::get<1>(info.param).what);
                         });

TEST(TerminalSizes, LinesAndColumnsInTheEnvironmentDoNotShrinkTheScreen) {
  SessionOptions o;
  o.extra_env = {"LINES=5", "COLUMNS=30"};
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu()) << t.row_text(1);
  expect_menu_text(t, "\u00B7");
  t.send("q");
  ASSERT_TRUE(s.wait_for_quit_question()) << t.row_text(10);
  t.send("y");
  ASSERT_EQ(s.wait_end(), 0);
  EXPECT_EQ(t.row_text(10), kQuitQuestion);
}

TEST(TerminalSizes, On80x24TheMenuShowsAndTheQuitWorks) {
  SessionOptions o;
  o.rows = 24;
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu());
  expect_menu_text(t, "\u00B7");
  t.send("q");
  ASSERT_TRUE(s.wait_for_quit_question());
  t.send("y");
  ASSERT_EQ(s.wait_end(), 0);
  expect_menu_text(t, "\u00B7");
  EXPECT_EQ(t.row_text(10), kQuitQuestion);
  EXPECT_EQ(s.modes_after(), s.modes_before());
}

// xterm's default size: after four missed directories the prompt and the
// line typed are on row 25, which the rows shown follow.
TEST(TerminalSizes, On80x24TheLineTypedOnRow25IsInSight) {
  SessionOptions o;
  o.rows = 24;
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu());
  t.send("cL");
  for (int miss = 0; miss < 4; ++miss) {
    const int row = 10 + 4 * miss;
    ASSERT_TRUE(t.wait_for_text(row, kLordPrompt, 5000)) << "miss " << miss;
    t.send("nowhere/\r");
    // The last message on row 24, with the cursor below it on row 25: shown
    // one row up.
    ASSERT_TRUE(t.wait_for_text(miss < 3 ? row + 2 : 23, lord_miss("nowhere/"), 5000))
        << "miss " << miss;
  }
  t.send("typed");
  ASSERT_TRUE(t.wait_for_text(24, "typed", 5000)) << "the typed line is hidden";
  EXPECT_EQ(t.row_text(24), "typed");
  EXPECT_EQ(t.cursor_row(), 24);
  EXPECT_EQ(t.cursor_col(), 6);
  EXPECT_EQ(t.row_text(23), kLordPrompt);
  t.send("\x03");
  ASSERT_EQ(s.wait_end(), 255);
  // The last screen stays as it stood, and what follows goes below it.
  EXPECT_EQ(t.row_text(23), "typed^C");
  EXPECT_EQ(s.modes_after(), s.modes_before());
}

TEST(TerminalSizes, On132x43TheScreenStandsAtTheTopLeft) {
  SessionOptions o;
  o.cols = 132;
  o.rows = 43;
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu());
  expect_menu_text(t, "\u00B7", 43);
  for (int col = 81; col <= 132; ++col) EXPECT_EQ(t.cell(col, 2).text, " ") << "col " << col;
  EXPECT_EQ(t.cell(80, 2).text, "\u00B7");
  t.send("Q");
  ASSERT_TRUE(s.wait_for_quit_question());
  t.send("y");
  ASSERT_EQ(s.wait_end(), 0);
  EXPECT_EQ(t.row_text(2), repeated("\u00B7", 80));
  EXPECT_EQ(s.modes_after(), s.modes_before());
}

TEST(TerminalSizes, AResizeWhileWaitingRedrawsTheScreen) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu());
  t.send("q");
  ASSERT_TRUE(s.wait_for_quit_question());
  // Shrunk, the terminal shows the part that fits, down to the cursor's
  // row (10): rows 2 to 10.
  t.resize(40, 9);
  ASSERT_TRUE(t.wait_for([&] { return t.row_text(1) == repeated("\u00B7", 40); }, 5000));
  EXPECT_EQ(t.row_text(3), kMainConfigure);
  EXPECT_EQ(t.row_text(9), kQuitQuestion);
  EXPECT_EQ(t.cursor_row(), 9);
  // Grown again, the columns and rows the shrink dropped are drawn afresh.
  t.resize(100, 30);
  ASSERT_TRUE(t.wait_for(
      [&] { return t.row_text(2) == repeated("\u00B7", 80) && t.row_text(10) != ""; }, 5000));
  expect_menu_text(t, "\u00B7");
  EXPECT_EQ(t.row_text(10), kQuitQuestion);
  EXPECT_EQ(t.cell(29, 4).fg, 1);
  EXPECT_EQ(t.cursor_col(), 27);
  EXPECT_EQ(t.cursor_row(), 10);
  t.send("y");
  ASSERT_EQ(s.wait_end(), 0);
  EXPECT_EQ(s.modes_after(), s.modes_before());
}

// The one place the link's gap must be real time: the program reads
// ESCDELAY itself. A Page Down whose Esc comes 300 ms before the rest is
// Page Down ("Q", the quit question) under ESCDELAY=5000; with the usual
// 100 ms wait it would be Esc and three typed characters.
TEST(TerminalKeys, EscdelaySetsTheWaitForEachByteOfAKey) {
  SessionOptions o;
  o.extra_env = {"ESCDELAY=5000"};
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu());
  t.send("\x1b");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  t.send("[6~");
  ASSERT_TRUE(s.wait_for_quit_question()) << t.row_text(10);
  t.send("y");
  ASSERT_EQ(s.wait_end(), 0);
}

TEST(TerminalLocale, WithoutUtf8TheGlyphsBecomeAsciiLookAlikes) {
  SessionOptions o;
  o.locale = "C";
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu());
  expect_menu_text(t, ".");
  EXPECT_EQ(t.cell(2, 4).fg, -1) << "the terminal's own foreground";
  EXPECT_TRUE(t.cell(2, 4).bold);
  t.send("\x1b[6~");
  ASSERT_TRUE(s.wait_for_quit_question());
  t.send("y");
  ASSERT_EQ(s.wait_end(), 0);
  expect_menu_text(t, ".");
  // Nothing but ASCII went to the terminal, the final reprint included.
  expect_clean_output(t, "xterm-256color", false);
}

}  // namespace
