// SPDX-License-Identifier: MIT
// Keys decoded from each terminal's own terminfo description: the same
// sequence can be a key on one terminal and noise on another. And the
// terminal's key reader, fed through a pipe on a clock of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "process/clock.h"
#include "support/test_name.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal.h"

namespace {

struct TermCase {
  const char* term;
  std::vector<std::pair<std::string, std::uint8_t>> keys;  // sequence, scan code
};

class TerminfoKeys : public ::testing::TestWithParam<TermCase> {};

TEST_P(TerminfoKeys, DecodeAsTheTerminalDescribesThem) {
  const TermCase& c = GetParam();
  int err = 0;
  ASSERT_EQ(setupterm(const_cast<char*>(c.term), STDOUT_FILENO, &err), OK) << c.term;
  KeyDecoder decoder(terminfo_key_table(), true);
  // The table is built from the terminal setupterm made current, so the description may be
  // released only after that.
  del_curterm(cur_term);
  for (const auto& [sequence, code] : c.keys) {
    std::vector<Key> out;
    // Every byte is fed with time 0, so no waiting time passes inside a sequence; flush then makes
    // the decoder give out whatever it still holds.
    for (unsigned char b : sequence) decoder.feed(b, 0, out);
    decoder.flush(out);
    // The whole list is compared, so a sequence broken into several keys fails even if the right
    // one is among them. The message leaves out the leading escape byte, which would act on the
    // terminal showing it.
    EXPECT_EQ(out, std::vector<Key>{scan_key(code)}) << c.term << " " << sequence.substr(1);
  }
}

// The same scan code comes from different bytes: 71 is ESC O H on xterm-256color, ESC [ 1 ~ on
// linux and screen, and ESC [ 7 ~ on rxvt.
INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminfoKeys,
    ::testing::Values(
        TermCase{"xterm-256color",
                 {{"\x1bOP", 59},
                  {"\x1b[1;2P", 84},
                  {"\x1bOH", 71},
                  {"\x1bOF", 79},
                  {"\x1bOA", 72},
                  {"\x1b[6~", 81},
                  {"\x1b[1;5D", 115},
                  {"\x1b[24~", 134}}},
        TermCase{"linux",
                 {{"\x1b[[A", 59},
                  {"\x1b[[E", 63},
                  {"\x1b[25~", 84},
                  {"\x1b[1~", 71},
                  {"\x1b[4~", 79},
                  {"\x1b[3~", 83}}},
        TermCase{"rxvt", {{"\x1b[11~", 59}, {"\x1b[25~", 84}, {"\x1b[7~", 71}, {"\x1b[8~", 79}}},
        TermCase{"screen", {{"\x1b[1~", 71}, {"\x1b[4~", 79}, {"\x1bOP", 59}, {"\x1b[5~", 73}}},
        TermCase{"vt100", {{"\x1bOP", 59}, {"\x1bOS", 62}, {"\x1bOB", 80}}}),
    [](const auto& info) { return test_name(info.param.term); });

// xterm's description and the usual forms the decoder knows without it
// agree on every key but the keypad's centre, which the usual forms take
// as the keypad's "5" (application mode) and xterm names kb2.
TEST(TerminfoDescriptions, XtermsAgreesWithTheUsualForms) {
  for (const char* term : {"xterm-256color", "tmux-256color"}) {
    int err = 0;
    ASSERT_EQ(setupterm(const_cast<char*>(term), STDOUT_FILENO, &err), OK) << term;
    const KeyTable described = terminfo_key_table();
    // tigetstr answers null for a capability the terminal lacks and -1 for a name that is no
    // string capability; both become an empty string. The text is copied because it belongs to the
    // description released just below.
    const char* centre = tigetstr("kb2");
    const std::string kb2 =
        centre != nullptr && centre != reinterpret_cast<char*>(-1) ? centre : "";
    del_curterm(cur_term);
    // Without a minimum size, an empty table would let the loop below pass without comparing
    // anything.
    EXPECT_GT(described.entries.size(), 60u) << term;
    for (const auto& [sequence, key] : described.entries) {
      if (sequence == kb2) continue;
      // An empty table leaves the decoder only the forms it knows by itself, and a new decoder for
      // each sequence keeps leftovers of one from reaching the next.
      KeyDecoder usual(KeyTable{}, true);
      std::vector<Key> out;
      for (unsigned char b : sequence) usual.feed(b, 0, out);
      usual.flush(out);
      EXPECT_EQ(out, std::vector<Key>{key}) << term << " " << sequence.substr(1);
    }
  }
}

// At namespace scope so that the clock lambda can read it without a capture; SetUp puts it back to
// 1000 for each test.
std::uint64_t test_now = 0;

class TerminalKeyReader : public ::testing::Test {
 protected:
  void SetUp() override {
    // Non-blocking, so that reading an empty pipe fails at once instead of hanging the test.
    ASSERT_EQ(::pipe2(link_, O_NONBLOCK), 0);
    test_now = 1000;
    keys_ = std::make_unique<TerminalKeys>(link_[0], KeyDecoder(KeyTable{}, true),
                                           [] { return test_now; });
  }
  void TearDown() override {
    // The reader goes first, while the descriptor it was given is still open.
    keys_.reset();
    ::close(link_[0]);
    ::close(link_[1]);
  }
  void arrive(const std::string& bytes) {
    ASSERT_EQ(::write(link_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Looks for Ctrl-Break as each write does, taking in what has arrived.
  bool poll_break() {
    int signal = 0;
    return keys_->poll_break(&signal);
  }

  int link_[2] = {-1, -1};
  std::unique_ptr<TerminalKeys> keys_;
};

// The escape is taken in at 1000, looked at again at 1010 and completed at 1020. Neither break
// check may turn it into a key, or the arrow would come out as three keys.
TEST_F(TerminalKeyReader, APartialKeySeenBetweenKeysWaitsForItsRest) {
  arrive("ab\x1b");
  EXPECT_FALSE(poll_break());
  test_now += 10;
  EXPECT_FALSE(poll_break()) << "looked at again within the timeout";
  arrive("[D");
  test_now += 10;
  EXPECT_EQ(keys_->wait_key(), char_key('a'));
  EXPECT_EQ(keys_->wait_key(), char_key('b'));
  EXPECT_EQ(keys_->wait_key(), scan_key(scan::LEFT));
}

TEST_F(TerminalKeyReader, PastItsTimeoutWhatCameIsTakenAsItStands) {
  arrive("\x1b");
  EXPECT_FALSE(poll_break());
  // Exactly the waiting time later already counts as too late: the escape stands alone as 27, and
  // the bytes that follow are ordinary characters.
  test_now += KEY_BYTE_WAIT_MS;
  arrive("[D");
  EXPECT_EQ(keys_->wait_key(), char_key(27));
  EXPECT_EQ(keys_->wait_key(), char_key('['));
  EXPECT_EQ(keys_->wait_key(), char_key('D'));
}

// C3 A9 is one character in UTF-8, and 0x82 is the same letter in code page 437. The lone C3 must
// survive two break checks for the halves to meet.
TEST_F(TerminalKeyReader, AUtf8CharacterSplitAroundABreakCheckIsOneCharacter) {
  arrive("a\xc3");
  EXPECT_FALSE(poll_break());
  test_now += 10;
  EXPECT_FALSE(poll_break());
  arrive("\xa9");
  EXPECT_EQ(keys_->wait_key(), char_key('a'));
  EXPECT_EQ(keys_->wait_key(), char_key(0x82));
}

TEST_F(TerminalKeyReader, AnswersGoToTheirTakerNotToTheProgram) {
  std::vector<std::uint8_t> taken;
  keys_->expect_answers([&](std::uint8_t a) {
    taken.push_back(a);
    // Returning true asks for a redraw, which reaches the program as a Redraw key in the answer's
    // place among the typed keys. The device attributes return false and leave no key behind.
    return a == answer::LIGHT_BACKGROUND;
  });
  arrive("a\x1b]11;rgb:ffff/ffff/ffff\x07\x1b[?1;2c");
  EXPECT_FALSE(poll_break());
  arrive("c");
  EXPECT_EQ(keys_->wait_key(), char_key('a'));
  EXPECT_EQ(keys_->wait_key(), (Key{KeyKind::Redraw, 0})) << "a light background: draw again";
  EXPECT_EQ(keys_->wait_key(), char_key('c')) << "the attributes' c is no key";
  EXPECT_EQ(taken,
            (std::vector<std::uint8_t>{answer::LIGHT_BACKGROUND, answer::DEVICE_ATTRIBUTES}));
}

TEST_F(TerminalKeyReader, TheEndWaitsForTheAnswersStillToCome) {
  int taken = 0;
  keys_->expect_answers([&](std::uint8_t) {
    ++taken;
    return false;
  });
  arrive("\x1b]11;rgb:0/0/0\x07\x1b[?6c");
  // The test's clock stands still during this call, so it is the second answer that ends the wait,
  // not the 60000 ms.
  keys_->await_answers(60000);  // returns as the last one comes
  char left[8];
  // The write end is still open, so an empty pipe gives -1 here, where a closed one would give 0.
  EXPECT_EQ(::read(link_[0], left, sizeof left), -1) << "read from the terminal";
  arrive("x");
  EXPECT_EQ(keys_->wait_key(), char_key('x')) << "nothing of the answers is a key";
  EXPECT_EQ(taken, 2);
}

// A terminal that answers nothing: once the time the answers are expected
// since they were asked for has passed, the end waits for nothing.
TEST_F(TerminalKeyReader, TheEndWaitsNoLongerOnceNoAnswerCanCome) {
  keys_->expect_answers([](std::uint8_t) { return false; });
  test_now += ANSWERS_EXPECTED_MS;
  keys_->await_answers(60000);  // would block on the silent link if it waited
  arrive("x");
  EXPECT_EQ(keys_->wait_key(), char_key('x'));
}

// A pause and the end's wait take the host's and the terminal's news as
// every key read does: a hang-up cuts them short; Ctrl-Break typed during
// a pause waits for its end, where the next write takes it.
TEST_F(TerminalKeyReader, APauseAndTheEndsWaitTakeTheTerminalsNewsAsAKeyReadDoes) {
  RealClock clock(keys_.get());
  arrive("\x03");
  EXPECT_EQ(clock.sleep_until(monotonic_ms() + 50), Key{}) << "the pause runs its course";
  EXPECT_TRUE(poll_break()) << "and Ctrl-Break is taken after it";

  keys_->discard_pending();
  keys_->expect_answers([](std::uint8_t) { return false; });
  ::close(link_[1]);
  link_[1] = -1;
  EXPECT_EQ(clock.sleep_until(monotonic_ms() + 5000), (Key{KeyKind::Signal, SIGHUP}));
  keys_->await_answers(60000);  // would wait for answers that cannot come
  int signal = 0;
  EXPECT_FALSE(keys_->poll_break(&signal));
  EXPECT_EQ(signal, SIGHUP);
}

}  // namespace
