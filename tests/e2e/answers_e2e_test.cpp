// SPDX-License-Identifier: MIT
// The terminal's answers to the program's questions (its background colour,
// its device attributes) over slow links, through a relay between the
// emulated terminal and the program: however far apart their bytes come,
// however late and in whatever order, they never act as keys, are never
// typed into a field, and are never left for the shell once the program
// has ended. And Alt keys over a slow line, within ESCDELAY.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/orvek_session.h"
#include "support/screen_texts.h"
#include "support/temp_dir.h"
#include "support/test_name.h"

namespace {

constexpr const char* kWhiteAnswer = "rgb:ffff/ffff/ffff";
// Some stored settings, which the configuration screen would empty.
const std::string kStored = "\x01\x02stored settings\r\n";

// Waits until the relay has handed on everything it holds, then a little
// more for the program to take it in.
void let_the_relay_run_dry(PtyTerminal& t, int timeout_ms) {
  EXPECT_TRUE(t.wait_for([&] { return t.relay_empty(); }, timeout_ms)) << "the relay still holds";
  t.wait_for([] { return false; }, 300);
}

struct SlowLink {
  const char* what;
  int delay_ms;  // each way
  int byte_gap_ms;
  const char* escdelay;    // null: unset
  const char* background;  // the colour answer, "" for none
  int key_color;           // the key letters' colour once the answers are in
};

void PrintTo(const SlowLink& c, std::ostream* os) {
  *os << c.what;
}

class AnswersOverASlowLink : public testing::TestWithParam<SlowLink> {};

// The attributes' answer ends in "c", the menu's Configure key, which would
// empty the settings; its "[" would be Esc and a typed key.
TEST_P(AnswersOverASlowLink, NeverActAsKeys) {
  const SlowLink& c = GetParam();
  SessionOptions o;
  o.delay_ms = c.delay_ms;
  o.byte_gap_ms = c.byte_gap_ms;
  o.background = c.background;
  if (c.escdelay != nullptr) o.extra_env = {std::string("ESCDELAY=") + c.escdelay};
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  write_file(s.work_dir() + "/ORVEK.DAT", kStored);
  ASSERT_TRUE(s.wait_for_menu(10000));
  let_the_relay_run_dry(t, 30000);
  EXPECT_TRUE(s.wait_for_menu(100)) << "row 1: " << t.row_text(1);
  EXPECT_EQ(read_file(s.work_dir() + "/ORVEK.DAT"), kStored);
  EXPECT_EQ(t.cell(2, 4).fg, c.key_color) << "the colour answer counted";
  t.send("qy");
  ASSERT_EQ(s.wait_end(20000), 0);
  EXPECT_EQ(t.left_for_the_shell(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Links, AnswersOverASlowLink,
    testing::Values(SlowLink{"150 ms a byte, a white answer", 0, 150, nullptr, kWhiteAnswer, 0},
                    SlowLink{"400 ms a byte with ESCDELAY 300, no colour answer", 0, 400, "300", "",
                             -1},
                    // The questions alone take seconds to go out on such a
                    // line: the answers begin 2.4 s after them.
                    SlowLink{"300 ms a byte, the answers beginning 2.4 s late", 1200, 300, nullptr,
                             kWhiteAnswer, 0}),
    NameFromWhat{});

// Quit at once over a link of 500 ms each way: the program has ended before
// the answers come, and waits for them so that the shell is not handed them.
TEST(LateAnswers, AreNeverLeftForTheShell) {
  SessionOptions o;
  o.delay_ms = 500;
  o.background = kWhiteAnswer;
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  t.send("qy");
  ASSERT_EQ(s.wait_end(10000), 0);
  let_the_relay_run_dry(t, 5000);
  EXPECT_EQ(t.left_for_the_shell(), "");
}

// GNU screen answers the device attributes itself and passes the colour
// question on: its answer comes later, while a line is being typed.
TEST(LateAnswers, AreNeverTypedIntoAField) {
  SessionOptions o;
  o.term = "screen-256color";
  o.background = kWhiteAnswer;
  o.background_after_attributes_ms = 200;
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  t.send("cL");
  ASSERT_TRUE(t.wait_for_text(10, kLordPrompt, 5000));
  let_the_relay_run_dry(t, 5000);
  t.send("x\r");
  ASSERT_TRUE(t.wait_for_text(12, lord_miss(""), 5000));
  EXPECT_EQ(t.row_text(12), lord_miss("x"));
  EXPECT_EQ(t.cell(2, 4).fg, 0) << "the late colour answer counted: the key letters black";
}

bool configuration_at_rest(PtyTerminal& t, int timeout_ms) {
  return t.wait_for(
      [&] {
        return t.row_text(8) == kConfigQuit && t.row_text(10).empty() && t.cursor_row() == 9 &&
               t.cursor_col() == 1;
      },
      timeout_ms);
}

struct Held {
  const char* what;
  int answer_delay_ms;
};

void PrintTo(const Held& c, std::ostream* os) {
  *os << c.what;
}

class AnswersHeldBack : public testing::TestWithParam<Held> {};

// The answers held seconds after the questions, C pressed at once: C opens
// the configuration screen as pressed, and the answers, when they come,
// open no dialogue, type nothing and still tell the background.
TEST_P(AnswersHeldBack, OpenNoDialogueAndTypeNothing) {
  SessionOptions o;
  o.answer_delay_ms = GetParam().answer_delay_ms;
  o.background = kWhiteAnswer;
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  t.send("c");
  ASSERT_TRUE(configuration_at_rest(t, 5000)) << "row 10: " << t.row_text(10);
  let_the_relay_run_dry(t, GetParam().answer_delay_ms + 5000);
  EXPECT_TRUE(configuration_at_rest(t, 100)) << "row 10: " << t.row_text(10);
  EXPECT_FALSE(t.shows("ffff")) << "the colour answer typed";
  EXPECT_EQ(t.cell(2, 4).fg, 0) << "the late colour answer counted: the key letters black";
  t.send("Q");
  ASSERT_TRUE(s.wait_for_menu());
  t.send("qy");
  ASSERT_EQ(s.wait_end(), 0);
  EXPECT_EQ(t.left_for_the_shell(), "");
}

INSTANTIATE_TEST_SUITE_P(Delays, AnswersHeldBack,
                         testing::Values(Held{"held 2.1 s", 2100}, Held{"held 5 s", 5000}),
                         NameFromWhat{});

class ColourAfterTheAttributes : public testing::TestWithParam<const char*> {};

// On a link of 400 ms each way, the attributes answered first (as a
// multiplexer answers them itself) and the colour answer after them, both
// arriving while a line typed ahead is being typed, whatever TERM says.
TEST_P(ColourAfterTheAttributes, IsNeverTypedIntoTheLine) {
  SessionOptions o;
  o.term = GetParam();
  o.delay_ms = 400;
  o.background = kWhiteAnswer;
  o.background_after_attributes_ms = 200;
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  t.send("cLlo");
  ASSERT_TRUE(t.wait_for_text(10, kLordPrompt, 5000));
  t.send("rd/");
  let_the_relay_run_dry(t, 5000);
  t.send("\r");
  ASSERT_TRUE(t.wait_for_text(12, lord_miss(""), 5000));
  EXPECT_EQ(t.row_text(12), lord_miss("lord/"));
  EXPECT_EQ(t.cell(2, 4).fg, 0) << "the colour answer counted: the key letters black";
  t.send("\x03");
  ASSERT_EQ(s.wait_end(), 255);
  let_the_relay_run_dry(t, 5000);
  EXPECT_EQ(t.left_for_the_shell(), "");
}

INSTANTIATE_TEST_SUITE_P(Terms, ColourAfterTheAttributes,
                         testing::Values("xterm-256color", "tmux-256color", "linux",
                                         "screen-256color"),
                         [](const auto& info) { return test_name(info.param); });

// At 50 ms a byte with ESCDELAY=300, Esc and a key are that Alt key: Alt-C
// at the menu only draws it again (the settings stay), Alt-a in a line is
// ignored; Esc alone still clears the line once its wait is over.
TEST(AltKeysOnASlowLine, AreAltKeysWithinEscdelay) {
  SessionOptions o;
  o.byte_gap_ms = 50;
  o.extra_env = {"ESCDELAY=300"};
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  write_file(s.work_dir() + "/ORVEK.DAT", kStored);
  ASSERT_TRUE(s.wait_for_menu());
  let_the_relay_run_dry(t, 10000);
  t.send(
      "\x1b"
      "c");
  let_the_relay_run_dry(t, 5000);
  EXPECT_TRUE(s.wait_for_menu(1000)) << "row 1: " << t.row_text(1);
  EXPECT_EQ(read_file(s.work_dir() + "/ORVEK.DAT"), kStored) << "Alt-C acted as C";

  t.send(
      "cLab\x1b"
      "a");
  ASSERT_TRUE(t.wait_for_text(10, kLordPrompt, 5000));
  let_the_relay_run_dry(t, 5000);
  EXPECT_TRUE(t.shows("ab")) << "Alt-a cleared the line";
  t.send("\x1b");
  let_the_relay_run_dry(t, 5000);
  t.wait_for([] { return false; }, 400);  // past the Esc key's wait
  t.send("cd\r");
  ASSERT_TRUE(t.wait_for_text(12, lord_miss(""), 5000));
  EXPECT_EQ(t.row_text(12), lord_miss("cd"));
  t.send("\x03");
  ASSERT_EQ(s.wait_end(), 255);
  let_the_relay_run_dry(t, 5000);
  EXPECT_EQ(t.left_for_the_shell(), "");
}

}  // namespace
