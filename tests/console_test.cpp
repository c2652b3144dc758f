// SPDX-License-Identifier: MIT
#include "terminal/console.h"

#include <cstdint>
#include <string>
#include <vector>

#include "rules/typed_text.h"
#include "support/link_keys.h"
#include "support/scripted_console.h"
#include "support/test_name.h"
#include "terminal/key_decoder.h"

namespace {

using Console = ConsoleTest;

// A key without a character comes as two reads, 0 and then its scan code, 81 for Page Down. The
// second half must come without another wait, or a caller that got the 0 could take the next key
// typed for the scan code.
TEST_F(Console, ReadKeyGivesZeroThenTheScanCode) {
  keys.press_scan(scan::PAGE_DOWN);
  keys.type("a");
  EXPECT_EQ(read_key(), 0);
  EXPECT_EQ(keys.waits, 1);
  EXPECT_EQ(read_key(), 81);
  EXPECT_EQ(keys.waits, 1) << "the scan code comes at once";
  EXPECT_EQ(read_key(), 'a');
  EXPECT_EQ(row_text(1), "") << "no echo";
}

struct LineCase {
  const char* what;
  std::string typed;  // ends with the Enter that ends the line
  std::string line;
  std::string echo;  // row 1 afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineCase. Without it a failure would print the case as raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.what;
}

class LineEditing : public ConsoleTest, public ::testing::WithParamInterface<LineCase> {};

// The cursor is checked in every case, the empty line included: Enter alone must still move to the
// start of row 2.
TEST_P(LineEditing, EditsAndEchoes) {
  const LineCase& c = GetParam();
  keys.type(c.typed);
  std::string got;
  EXPECT_FALSE(run([&] { got = read_line(TYPED_TEXT_MAX_LENGTH); }).ended);
  EXPECT_EQ(got, c.line) << c.what;
  EXPECT_EQ(row_text(1), c.echo) << c.what;
  EXPECT_EQ(cursor_col(), 1) << c.what;
  EXPECT_EQ(cursor_row(), 2) << c.what;
}

// Some literals are cut in two because a hex escape takes every hex digit after it: "\x1bde" would
// be one oversized character, not Esc, d, e. The Ctrl-F case needs a retype buffer with nothing
// left in it by an earlier test.
INSTANTIATE_TEST_SUITE_P(
    Table, LineEditing,
    ::testing::Values(LineCase{"plain text", "Dark Cloud\r", "Dark Cloud", "Dark Cloud"},
                      LineCase{"empty line", "\r", "", ""},
                      LineCase{"backspace rubs out", "abc\bd\r", "abd", "abd"},
                      LineCase{"Ctrl-S rubs out too", "abc\x13\r", "ab", "ab"},
                      LineCase{"backspace at the start does nothing", "\b\ba\r", "a", "a"},
                      LineCase{"Esc clears the line",
                               "abc\x1b"
                               "de\r",
                               "de", "de"},
                      LineCase{"Ctrl-A clears the line", "abc\x01x\r", "x", "x"},
                      LineCase{"other control bytes are ignored",
                               "a\x1a\t\x02\x07"
                               "b\r",
                               "ab", "ab"},
                      LineCase{"high bytes are kept", "\x82\xff\r", "\x82\xff", "\x82\xff"},
                      LineCase{"Ctrl-F on a fresh buffer types nothing", "\x06x\r", "x", "x"}),
    NameFromWhat{});

TEST_F(Console, CursorAndFunctionKeysAreIgnoredInALine) {
  keys.type("a");
  keys.press_scan(scan::LEFT);  // its scan code must not become a "K"
  // The PC's scan code for F1 is 59, which is also ';', so a scan code taken for a character would
  // show up in the line here too.
  keys.press_scan(scan::F1);
  keys.type("b\r");
  std::string got;
  run([&] { got = read_line(TYPED_TEXT_MAX_LENGTH); });
  EXPECT_EQ(got, "ab");
}

// The last four of the 130 are dropped while Enter still ends the line. The echo wraps at column
// 80, so 126 characters fill row 1 and put 46 on row 2, and the line end leaves the cursor on row
// 3.
TEST_F(Console, LineHoldsAtMost126Bytes) {
  keys.type(std::string(130, 'x') + "\r");
  std::string got;
  run([&] { got = read_line(TYPED_TEXT_MAX_LENGTH); });
  EXPECT_EQ(got, std::string(126, 'x'));
  EXPECT_EQ(row_text(1), std::string(80, 'x'));
  EXPECT_EQ(row_text(2), std::string(46, 'x'));
  EXPECT_EQ(cursor_row(), 3);
}

// The limit is the caller's, up to a text's 255 bytes.
TEST_F(Console, LineHoldsWhatItsCallerAllows) {
  // What goes over the limit is used up, not kept for the next read: otherwise the second line
  // would begin with left-over y's instead of "abc".
  keys.type(std::string(300, 'y') + "\r" + "abcdef\r");
  std::string longest, short_one;
  run([&] {
    longest = read_line(1000);
    short_one = read_line(3);
  });
  EXPECT_EQ(longest, std::string(LINE_BUFFER_LENGTH, 'y'));
  EXPECT_EQ(short_one, "abc");
}

// Typing overwrites the previous line place by place, and a recall goes on from the place reached.
// "D:" covers "C:", so Ctrl-F adds "\LORD\"; three Ctrl-D then take 'D', ':' and '\' from the line
// that made.
TEST_F(Console, CtrlFAndCtrlDRetypeWhatEarlierLinesLeft) {
  std::string first, second, third, fourth;
  keys.type("C:\\LORD\\\r");
  keys.type("\x06\r");          // the whole previous line
  keys.type("D:\x06\r");        // the rest of it, behind what is typed
  keys.type("\x04\x04\x04\r");  // three of its characters
  run([&] {
    first = read_line(TYPED_TEXT_MAX_LENGTH);
    second = read_line(TYPED_TEXT_MAX_LENGTH);
    third = read_line(TYPED_TEXT_MAX_LENGTH);
    fourth = read_line(TYPED_TEXT_MAX_LENGTH);
  });
  EXPECT_EQ(first, "C:\\LORD\\");
  EXPECT_EQ(second, "C:\\LORD\\");
  EXPECT_EQ(third, "D:\\LORD\\");
  EXPECT_EQ(fourth, "D:\\");
  EXPECT_EQ(row_text(2), "C:\\LORD\\") << "retyped characters are echoed";
}

TEST_F(Console, CtrlFStopsAtTheEndOfTheLastLine) {
  std::string a, b;
  keys.type("abcdef\r");
  keys.type("xy\r");
  keys.type("\x06\r");
  run([&] {
    // Its result is dropped on purpose: the call is there to leave a longer line in the buffer
    // before "xy" is typed over it.
    read_line(TYPED_TEXT_MAX_LENGTH);
    a = read_line(TYPED_TEXT_MAX_LENGTH);
    b = read_line(TYPED_TEXT_MAX_LENGTH);
  });
  EXPECT_EQ(a, "xy");
  EXPECT_EQ(b, "xy") << "the line end of the shorter line stops the recall";
}

// Three backspaces leave "he", and Ctrl-F brings back "llo": rubbing out steps back in the buffer
// but leaves its characters there.
TEST_F(Console, RubbedOutCharactersCanBeRetyped) {
  std::string got;
  keys.type("hello\b\b\b\x06\r");
  run([&] { got = read_line(TYPED_TEXT_MAX_LENGTH); });
  EXPECT_EQ(got, "hello");
}

// The break ends the program from within read_line, so no Enter is needed. "^C" is echoed right
// behind the typed text and the cursor goes to the next row.
TEST_F(Console, BreakInsideALineEndsWith255) {
  keys.type("abc");
  keys.press(Key{KeyKind::Break, 0});
  const RunResult r = run([] { read_line(TYPED_TEXT_MAX_LENGTH); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(row_text(1), "abc^C");
  EXPECT_EQ(cursor_row(), 2);
}

TEST_F(Console, BreakTakesEffectAtTheNextWrite) {
  keys.press(Key{KeyKind::Break, 0});
  keys.type("zz");  // typed after it, never read
  const RunResult r = run([] { write_text("hello"); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(row_text(1), "^C") << "nothing more is written";
  // The "zz" is thrown away by a single discard, so keys typed ahead of the end do not outlive it.
  EXPECT_EQ(keys.left(), 0u);
  EXPECT_EQ(keys.discards, 1);
}

// As the menu goes on after the install's message: clear, colour, write.
TEST_F(Console, BreakDuringAPauseIsTakenAtTheNextWriteInItsColour) {
  set_text_color(LIGHT_BLUE);
  write_line("Quorix Orvek IGM successfully installed ...");
  pause(2000);
  keys.press(Key{KeyKind::Break, 0});  // typed while the pause ran
  const RunResult r = run([] {
    clear_screen();
    set_text_color(DARK_GRAY);
    write_line("title");
  });
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(row_text(1), "^C");
  // One colour digit for each character of "^C", 8 being dark gray. The break therefore passed
  // through clear_screen and set_text_color and was taken by write_line; taken sooner, it would
  // have shown in light blue.
  EXPECT_EQ(row_colors(1), "88");
  EXPECT_EQ(row_text(2), "");
  EXPECT_EQ(cursor_row(), 2);
}

TEST_F(Console, PauseWaitsOnTheClockAndShowsTheScreen) {
  write_text("x");
  pause(2000);
  EXPECT_EQ(clock.pauses, std::vector<std::uint64_t>{2000});
  EXPECT_EQ(display.presents, 1);
}

// The resize is handled inside the pause, and the list still holds one entry of the full 2000,
// neither a shortened one nor a second.
TEST_F(Console, ResizeDuringAPauseRedrawsAndTheFullPauseStillRuns) {
  clock.interrupt_next = Key{KeyKind::Resize, 0};
  pause(2000);
  EXPECT_EQ(display.resizes, 1);
  EXPECT_EQ(clock.pauses, std::vector<std::uint64_t>{2000});
}

// A signal's status is 128 plus its number, here 128 + 1 = 129, unlike the 255 of a break.
TEST_F(Console, SignalDuringAPauseEnds) {
  clock.interrupt_next = Key{KeyKind::Signal, 1};
  const RunResult r = run([] { pause(2000); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 129);
}

// read_key deals with the resize itself and waits on, so its caller gets 'k' and never sees the
// resize.
TEST_F(Console, ResizeWhileWaitingForAKeyRedraws) {
  keys.press(Key{KeyKind::Resize, 0});
  keys.type("k");
  EXPECT_EQ(read_key(), 'k');
  EXPECT_EQ(display.resizes, 1);
}

TEST_F(Console, WriteLineEndsWithCarriageReturnAndLineFeed) {
  move_cursor(10, 3);
  write_line("ab");
  EXPECT_EQ(cursor_col(), 1);
  EXPECT_EQ(cursor_row(), 4);
  EXPECT_EQ(row_text(3), "         ab");
}

struct SplitLineCase {
  const char* what;
  std::vector<LinkKeys::Chunk> chunks;  // ends with the Enter that ends the line
  std::string line;
};

void PrintTo(const SplitLineCase& c, std::ostream* os) {
  *os << c.what;
}

class SplitKeysInALine : public ::testing::TestWithParam<SplitLineCase> {};

// This suite has no console fixture, because its bytes must pass through a real KeyDecoder. It
// therefore starts the console itself on local objects, and must detach it before they are
// destroyed.
TEST_P(SplitKeysInALine, AreTheKeysTyped) {
  const SplitLineCase& c = GetParam();
  LinkKeys keys(c.chunks, KeyDecoder(KeyTable{}, true));
  RecordingDisplay display;
  VirtualClock clock;
  console_start(keys, display, clock);
  std::string got;
  // An exception leaving here would skip the stop and detach below, so it is turned into a
  // recorded failure and the test goes on.
  try {
    got = read_line(TYPED_TEXT_MAX_LENGTH);
  } catch (const ScriptEnded&) {
    ADD_FAILURE() << "the line was not ended";
  }
  console_stop();
  console_detach();
  EXPECT_EQ(got, c.line) << c.what;
}

// The numbers beside the chunks matter: "[D" at 10 still joins the Esc sent at 0, while "ab" at
// 100 finds the Esc already taken as a key of its own. The bytes C3 A9 are one letter in UTF-8,
// which reaches the line as the single code page byte 82.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitKeysInALine,
    ::testing::Values(
        SplitLineCase{"a Left arrow split after its Esc is ignored",
                      {{"ab\x1b", 0}, {"[D", 10}, {"c\r", 20}},
                      "abc"},
        SplitLineCase{"a UTF-8 letter split after its first byte, three times",
                      {{"a\xc3", 0},
                       {"\xa9", 10},
                       {"a\xc3", 20},
                       {"\xa9", 30},
                       {"a\xc3", 40},
                       {"\xa9\r", 50}},
                      "a\x82"
                      "a\x82"
                      "a\x82"},
        SplitLineCase{"Alt-X in a line is ignored", {{"hello\x1bx", 0}, {"\r", 10}}, "hello"},
        SplitLineCase{"Esc alone still clears the line", {{"hello\x1b", 0}, {"ab\r", 100}}, "ab"},
        SplitLineCase{"an over-long sequence types nothing",
                      {{"a\x1b[" + std::string(40, '1') + "~", 0}, {"\r", 10}},
                      "a"}),
    NameFromWhat{});

}  // namespace
