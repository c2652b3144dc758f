// SPDX-License-Identifier: MIT
// The main menu and the quit confirmation, run for real in an emulated
// xterm: what the user sees, the keys, and each way the program ends.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "e2e/orvek_session.h"
#include "support/screen_texts.h"
#include "support/stored_form.h"
#include "support/temp_dir.h"
#include "support/test_name.h"

namespace {

// The colours as xterm-256color draws them where the terminal does not say
// its background: the dark grey as the palette's #5F5F5F, the white as the
// terminal's own foreground (-1), bold.
constexpr int kDarkGray = 59, kWhite = -1, kRed = 1;

std::string middle_dots(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\u00B7";
  return s;
}

// The menu's rows as they stand on screen, with its colours.
void expect_menu(PtyTerminal& t) {
  EXPECT_EQ(t.row_text(1), std::string(22, ' ') + kMainTitle);
  EXPECT_EQ(t.row_text(2), middle_dots(80));
  EXPECT_EQ(t.row_text(3), "");
  EXPECT_EQ(t.row_text(4), kMainConfigure);
  EXPECT_EQ(t.row_text(5), kMainInstall);
  EXPECT_EQ(t.row_text(6), kMainQuit);
  EXPECT_EQ(t.row_text(7), "");
  EXPECT_EQ(t.cell(23, 1).fg, kDarkGray);
  EXPECT_EQ(t.cell(1, 2).fg, kDarkGray);
  EXPECT_EQ(t.cell(80, 2).fg, kDarkGray);
  for (int row : {4, 5, 6}) {
    EXPECT_EQ(t.cell(1, row).fg, kDarkGray) << "row " << row;
    EXPECT_EQ(t.cell(2, row).fg, kWhite) << "row " << row;
    EXPECT_EQ(t.cell(3, row).fg, kDarkGray) << "row " << row;
    EXPECT_EQ(t.cell(5, row).fg, kDarkGray) << "row " << row;
  }
  for (int col = 29; col <= 40; ++col) EXPECT_EQ(t.cell(col, 4).fg, kRed) << "col " << col;
  EXPECT_TRUE(t.cell(2, 4).bold) << "the PC's bright white";
  EXPECT_FALSE(t.cell(3, 4).bold);
}

TEST(MenuEndToEnd, DrawsTheMenuWithItsColoursAndRestsTheCursorOnRow8) {
  OrvekSession s;
  ASSERT_TRUE(s.wait_for_menu()) << s.term().row_text(1);
  expect_menu(s.term());
  EXPECT_EQ(s.term().cursor_col(), 1);
  EXPECT_EQ(s.term().cursor_row(), 8);
}

TEST(MenuEndToEnd, UnknownKeysAreNotEchoedAndTheConfirmationIsLeftByAnyOtherKey) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu());
  t.send("z7 \x1b[A");  // unknown keys: the menu stays, nothing is echoed
  t.send("Q");
  ASSERT_TRUE(s.wait_for_quit_question());
  EXPECT_EQ(t.row_text(8), "");
  EXPECT_EQ(t.cell(19, 10).fg, kWhite);
  EXPECT_EQ(t.cell(23, 10).fg, kWhite);
  EXPECT_EQ(t.cell(20, 10).fg, kDarkGray);
  t.send("n");  // back to a freshly drawn menu: the question is gone
  ASSERT_TRUE(s.wait_for_menu());
  expect_menu(t);
  t.send("x");
  t.send("q");
  ASSERT_TRUE(s.wait_for_quit_question());
  t.send("Y");
  EXPECT_EQ(s.wait_end(), 0);
}

TEST(MenuEndToEnd, PageDownThenYesEndsWithStatus0TheScreenKeptAndTheModesRestored) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu());
  t.send("\x1b[6~");
  ASSERT_TRUE(s.wait_for_quit_question());
  t.send("y");
  ASSERT_EQ(s.wait_end(), 0);
  // The program has left the alternate screen and printed its last screen
  // again on the normal one, so it stays in view above the shell's prompt.
  expect_menu(t);
  EXPECT_EQ(t.row_text(10), kQuitQuestion);
  EXPECT_EQ(t.cell(19, 10).fg, kWhite);
  EXPECT_FALSE(s.modes_before().empty());
  EXPECT_EQ(s.modes_after(), s.modes_before());
  EXPECT_EQ(s.error_output(), "");
  EXPECT_TRUE(s.work_files().empty());
}

TEST(MenuEndToEnd, CtrlCShowsCaretCAndEndsWith255) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu());
  t.send("\x03");
  ASSERT_EQ(s.wait_end(), 255);
  EXPECT_EQ(t.row_text(8), "^C");
  expect_menu(t);
  EXPECT_EQ(s.modes_after(), s.modes_before());
}

// Bytes as a slow link delivers them: the first part, and 10 ms later the
// rest, well inside the escape timeout.
void send_split(PtyTerminal& t, const std::string& first, const std::string& rest) {
  t.send(first);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  t.send(rest);
}

// Opens the sysop's name dialogue once the menu stands: typing goes to row 11.
bool open_name_dialogue(OrvekSession& s) {
  PtyTerminal& t = s.term();
  if (!s.wait_for_menu()) return false;
  t.send("cs");
  return t.wait_for([&] { return t.cursor_row() == 11; }, 5000);
}

TEST(SlowLink, ACursorKeySplitInTwoStillActsOnTheMenu) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  const std::string page_down = "\x1b[6~";  // "Q" on the menu
  for (std::size_t cut = 1; cut < page_down.size(); ++cut) {
    ASSERT_TRUE(s.wait_for_menu()) << "cut after " << cut;
    send_split(t, page_down.substr(0, cut), page_down.substr(cut));
    ASSERT_TRUE(s.wait_for_quit_question()) << "cut after " << cut << ": " << t.row_text(10);
    t.send("n");
  }
  t.send("\x03");
  EXPECT_EQ(s.wait_end(), 255);
}

TEST(SlowLink, SplitKeysInADialogueAreTheKeysTyped) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  ASSERT_TRUE(open_name_dialogue(s)) << t.row_text(1);
  send_split(t, "ab\x1b", "[D");  // the Left arrow does nothing in a line
  t.send("c");
  ASSERT_TRUE(t.wait_for_text(11, "abc", 5000)) << t.row_text(11);
  for (int i = 0; i < 3; ++i) send_split(t, "a\xc3", "\xa9");
  ASSERT_TRUE(t.wait_for([&] { return t.row_text(11) == "abca\u00e9a\u00e9a\u00e9"; }, 5000))
      << t.row_text(11);
  t.send("\x03");
  ASSERT_EQ(s.wait_end(), 255);
  EXPECT_EQ(s.modes_after(), s.modes_before());
}

TEST(AltKeys, HaveNoCharacterOnTheMenuOrInALine) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu());
  t.send(
      "\x1bq\x1b"
      "c");  // Alt-Q and Alt-C: the menu is only drawn again
  t.send("Q");
  ASSERT_TRUE(s.wait_for_quit_question()) << t.row_text(10);
  t.send("\x1by");  // Alt-Y is not "y": back to the menu
  ASSERT_TRUE(s.wait_for_menu()) << t.row_text(10);
  EXPECT_TRUE(s.work_files().empty()) << "the configuration screen was never opened";
  ASSERT_TRUE(open_name_dialogue(s));
  t.send("hello\x1bx!");  // Alt-X leaves the line as it is
  ASSERT_TRUE(t.wait_for([&] { return t.row_text(11) == "hello!"; }, 5000)) << t.row_text(11);
  t.send("\x1b");  // Esc alone still empties it
  ASSERT_TRUE(t.wait_for([&] { return t.row_text(11).empty() && t.cursor_col() == 1; }, 5000))
      << t.row_text(11);
  t.send("\x03");
  EXPECT_EQ(s.wait_end(), 255);
}

TEST(AltKeys, InAnAsciiLocaleTheMetaKeysEighthBitIsAlt) {
  SessionOptions o;
  o.locale = "C";  // xterm's description says its meta key sets the eighth bit
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  ASSERT_TRUE(open_name_dialogue(s)) << t.row_text(1);
  t.send(
      "a\xe9\xf8"
      "b");  // Alt-I and Alt-X between two letters
  ASSERT_TRUE(t.wait_for([&] { return t.row_text(11) == "ab"; }, 5000)) << t.row_text(11);
  t.send("\x03");
  EXPECT_EQ(s.wait_end(), 255);
}

// Saved settings naming a LORD directory that holds both of LORD's files.
void ready_to_install(const std::string& work) {
  const std::string lord = work + "/lord/";
  std::filesystem::create_directories(lord);
  for (const char* name : {"3RDPARTY.DAT", "LOGNOW.TXT"}) write_file(lord + name, "");
  write_file(work + "/ORVEK.DAT", stored_form("SYSOP\r\nBBS\r\n" + lord + "\r\n/module/\r\n"));
}

TEST(MenuEndToEnd, CtrlCDuringTheInstallMessageEndsOnTheClearedScreen) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  ready_to_install(s.work_dir());
  ASSERT_TRUE(s.wait_for_menu());
  t.send("i");
  ASSERT_TRUE(t.wait_for_text(1, kInstalled, 5000));
  t.send("\x03");  // taken once the two seconds are over, at the menu's first write
  ASSERT_EQ(s.wait_end(), 255);
  EXPECT_EQ(t.row_text(1), "^C");
  EXPECT_EQ(t.cell(1, 1).fg, kDarkGray) << "in the menu's dark grey, set after its clear";
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(t.row_text(r), "") << "row " << r;
  EXPECT_EQ(t.cursor_row(), 2);
  EXPECT_EQ(s.modes_after(), s.modes_before());
}

class NoCursorAddressing : public testing::TestWithParam<std::optional<std::string>> {};

TEST_P(NoCursorAddressing, SaysSoOnStandardErrorEndsWith1AndTouchesNothing) {
  SessionOptions o;
  o.term = GetParam();
  OrvekSession s(o);
  ASSERT_EQ(s.wait_end(), 1);
  const std::string err = s.error_output();
  EXPECT_NE(err.find("cursor addressing"), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
  EXPECT_EQ(s.term().raw_output(), "") << "nothing sent to the terminal";
  EXPECT_TRUE(s.work_files().empty());
  EXPECT_EQ(s.modes_after(), s.modes_before());
}

TEST(TerminalCheck, ATermHoldingControlBytesIsShownEscaped) {
  SessionOptions o;
  o.term = "\x1b]0;owned\x07\x1b[2J";
  OrvekSession s(o);
  ASSERT_EQ(s.wait_end(), 1);
  // Only the first line: under the leak checker, the curses library's own
  // start-up for an unknown terminal is reported behind it.
  const std::string err = s.error_output();
  EXPECT_EQ(err.substr(0, err.find('\n') + 1),
            "orvek-install: needs a terminal with cursor addressing; TERM is "
            "\"\\x1B]0;owned\\x07\\x1B[2J\", which is not known here\n");
  EXPECT_EQ(s.term().raw_output(), "");
}

INSTANTIATE_TEST_SUITE_P(UnsetOrDumb, NoCursorAddressing,
                         testing::Values(std::nullopt, std::optional<std::string>("dumb"),
                                         std::optional<std::string>("")),
                         [](const auto& info) {
                           return !info.param           ? std::string("unset")
                                  : info.param->empty() ? std::string("empty")
                                                        : test_name(*info.param);
                         });

}  // namespace
