// SPDX-License-Identifier: MIT
// The terminal's answers to the program's questions (its background colour,
// its device attributes) over slow links, through a relay between the
// emulated terminal and the program: however far apart their bytes come,
// and however late, they never act as keys, are never typed into a field,
// and are never left for the shell once the program has ended.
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
  o.byte_gap_ms = c.byte_gap_ms;
  o.background = c.background;
  if (c.escdelay != nullptr) o.extra_env = {std::string("ESCDELAY=") + c.escdelay};
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  write_file(s.work_dir() + "/ORVEK.DAT", kStored);
  ASSERT_TRUE(s.wait_for_menu());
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
    testing::Values(SlowLink{"150 ms a byte, a white answer", 150, nullptr, kWhiteAnswer, 0},
                    SlowLink{"400 ms a byte with ESCDELAY 300, no colour answer", 400, "300", "",
                             15}),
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

}  // namespace
