// SPDX-License-Identifier: MIT
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/key_print.h"
#include "support/test_name.h"

namespace {

Key ch(std::uint8_t c) {
  return char_key(c);
}
Key sc(std::uint8_t c) {
  return scan_key(c);
}

// Bytes as they come off the link: each chunk at its own moment (ms).
struct Chunk {
  std::string bytes;
  // A point in time, not the gap since the chunk before: {"[", 90} and {"D", 180} are 90 ms apart.
  // Chunks are listed in rising order.
  std::uint64_t at_ms = 0;
};

// Feeds the chunks in order; once the link falls quiet, a sequence still
// open is ended when its wait runs out.
std::vector<Key> run(KeyDecoder& d, const std::vector<Chunk>& chunks,
                     int byte_wait = KEY_BYTE_WAIT_MS) {
  std::vector<Key> out;
  std::uint64_t last = 0;
  for (const Chunk& c : chunks) {
    // The loop variable is unsigned so that a byte such as 0xC3 arrives as 195 and not as a
    // negative number. Nothing calls expire between chunks, so when a chunk comes past the wait,
    // feed itself has to end the open sequence, going by the new byte's time.
    for (unsigned char b : c.bytes) d.feed(b, c.at_ms, out);
    last = c.at_ms;
  }
  // This is the very end of the wait counted from the last byte, not a moment after it, so
  // byte_wait has to be the wait the decoder was built with.
  d.expire(last + static_cast<std::uint64_t>(byte_wait), out);
  return out;
}

// The 3 given to the decoder is Ctrl-C's byte, which the cases expect back as a Break. The pending
// check can hold for every caller because this decoder is never told to expect answers, the one
// kind of input whose wait does not run out.
std::vector<Key> decode_chunks(const std::vector<Chunk>& chunks, bool utf8 = true,
                               KeyTable table = KeyTable{}, bool meta_bit = false) {
  KeyDecoder d(std::move(table), utf8, 3, meta_bit);
  std::vector<Key> out = run(d, chunks);
  EXPECT_FALSE(d.pending()) << "the wait ends every sequence";
  return out;
}

// All the bytes share one moment, so an Esc with a letter right behind it counts as Alt and the
// letter: "\x1bx" gives scan code 45, not the two keys 27 and 'x'.
std::vector<Key> decode(const std::string& bytes, bool utf8 = true, KeyTable table = KeyTable{}) {
  return decode_chunks({{bytes, 0}}, utf8, std::move(table));
}

struct SequenceCase {
  const char* what;
  std::string bytes;
  std::vector<Key> keys;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SequenceCase; the label then stands for the whole case in messages.
void PrintTo(const SequenceCase& c, std::ostream* os) {
  *os << c.what;
}

class Sequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Sequences, DecodeToPcKeys) {
  const SequenceCase& c = GetParam();
  EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sequences,
    ::testing::Values(
        SequenceCase{"printable ASCII", "aZ ~", {ch('a'), ch('Z'), ch(' '), ch('~')}},
        SequenceCase{"Enter", "\r", {ch(13)}}, SequenceCase{"DEL is Backspace", "\x7f", {ch(8)}},
        SequenceCase{"Ctrl-H is Backspace", "\x08", {ch(8)}},
        SequenceCase{"control keys give their byte",
                     "\x01\x04\x06\x13\x1a\t\n",
                     {ch(1), ch(4), ch(6), ch(19), ch(26), ch(9), ch(10)}},
        SequenceCase{"Ctrl-@ is the PC's 0 and 3", std::string(1, '\0'), {sc(3)}},
        SequenceCase{"Esc alone after the timeout", "\x1b", {ch(27)}},
        SequenceCase{"two Escs", "\x1b\x1b", {ch(27), ch(27)}},
        SequenceCase{"Esc and a letter together are Alt and the letter", "\x1bx", {sc(45)}},
        SequenceCase{"Esc and a control byte are two keys", "\x1b\r", {ch(27), ch(13)}},
        SequenceCase{"Alt-Space is a space", "\x1b ", {ch(' ')}},
        SequenceCase{
            "Alt with a key the PC has no Alt code for gives nothing", "\x1b!\x1b/a", {ch('a')}},
        SequenceCase{"cursor keys, normal mode",
                     "\x1b[A\x1b[B\x1b[C\x1b[D",
                     {sc(72), sc(80), sc(77), sc(75)}},
        SequenceCase{"cursor keys, application mode",
                     "\x1bOA\x1bOB\x1bOC\x1bOD",
                     {sc(72), sc(80), sc(77), sc(75)}},
        SequenceCase{"Home and End, every usual form",
                     "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
                     {sc(71), sc(79), sc(71), sc(79), sc(71), sc(79), sc(71), sc(79)}},
        SequenceCase{"Insert Delete PageUp PageDown",
                     "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
                     {sc(82), sc(83), sc(73), sc(81)}},
        SequenceCase{"F1-F4 as SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {sc(59), sc(60), sc(61), sc(62)}},
        SequenceCase{"F5-F12",
                     "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
                     {sc(63), sc(64), sc(65), sc(66), sc(67), sc(68), sc(133), sc(134)}},
        SequenceCase{"Linux console F1-F5", "\x1b[[A\x1b[[E", {sc(59), sc(63)}},
        SequenceCase{"Shift-F1 and Shift-F10", "\x1b[1;2P\x1b[21;2~", {sc(84), sc(93)}},
        SequenceCase{"Ctrl-F1 and Ctrl-F10", "\x1b[1;5P\x1b[21;5~", {sc(94), sc(103)}},
        SequenceCase{"Alt-F1 and Alt-F10", "\x1b[1;3P\x1b[21;3~", {sc(104), sc(113)}},
        SequenceCase{"Shift Ctrl and Alt F11 and F12",
                     "\x1b[23;2~\x1b[24;5~\x1b[23;3~",
                     {sc(135), sc(138), sc(139)}},
        SequenceCase{"Ctrl-Left Right End PageDown Home PageUp",
                     "\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[6;5~\x1b[1;5H\x1b[5;5~",
                     {sc(115), sc(116), sc(117), sc(118), sc(119), sc(132)}},
        SequenceCase{"rxvt's Shift and Ctrl forms",
                     "\x1b[a\x1bOb\x1b[3^\x1b[2$\x1b[23$z",
                     {sc(72), sc(145), sc(147), sc(82), sc(135), ch('z')}},
        SequenceCase{"keypad Enter", "\x1bOM", {ch(13)}},
        SequenceCase{"unknown sequences are dropped",
                     "\x1b[99~a\x1b[?1;2$yb\x1b[<0;3;4Mc",
                     {ch('a'), ch('b'), ch('c')}},
        SequenceCase{"an over-long sequence is dropped up to its final byte",
                     "\x1b[" + std::string(40, '1') + "~a",
                     {ch('a')}},
        SequenceCase{"UTF-8 letters give their code page 437 byte",
                     "\xc3\xa9\xc3\x87\xc2\xb7",
                     {ch(0x82), ch(0x80), ch(0xFA)}},
        SequenceCase{"a character code page 437 lacks is ignored", "\xe2\x82\xac!", {ch('!')}},
        SequenceCase{"invalid UTF-8 is dropped", "\xc3(\xff\x80z\xe2\x82", {ch('('), ch('z')}},
        SequenceCase{"a sequence cut off by a control byte", "\x1b[1\r", {ch(13)}},
        SequenceCase{"an over-long sequence cut off by a control byte",
                     "\x1b[" + std::string(40, '2') + "\r",
                     {ch(13)}},
        SequenceCase{"the interrupt key is a break", "a\x03", {ch('a'), Key{KeyKind::Break, 0}}}),
    NameFromWhat{});

// Alt and every letter and digit, as the PC numbers its keys: the top row
// from 16, the home row from 30, the bottom row from 44, the digit row (with
// minus and equals) from 120.
struct AltCase {
  char key;
  std::uint8_t scan;
};

// Within a row the codes follow the keys from left to right, which is why '0' comes after '9' with
// 129 and not before '1'.
constexpr AltCase kAltKeys[] = {
    {'q', 16},  {'w', 17},  {'e', 18},  {'r', 19},  {'t', 20},  {'y', 21},  {'u', 22},  {'i', 23},
    {'o', 24},  {'p', 25},  {'a', 30},  {'s', 31},  {'d', 32},  {'f', 33},  {'g', 34},  {'h', 35},
    {'j', 36},  {'k', 37},  {'l', 38},  {'z', 44},  {'x', 45},  {'c', 46},  {'v', 47},  {'b', 48},
    {'n', 49},  {'m', 50},  {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124}, {'6', 125},
    {'7', 126}, {'8', 127}, {'9', 128}, {'0', 129}, {'-', 130}, {'=', 131},
};

// ESC and a key within the wait for a key's next byte (ESCDELAY) are that
// Alt key, however slow the line; typed later, they are two keys.
TEST(AltKeys, EscAndAKeyWithinTheKeysWaitIsThatAltKey) {
  for (const AltCase& c : kAltKeys) {
    const std::vector<Key> alt{sc(c.scan)};
    const std::vector<Key> two{ch(27), ch(static_cast<std::uint8_t>(c.key))};
    EXPECT_EQ(decode_chunks({{std::string("\x1b") + c.key, 0}}), alt) << c.key;
    if (c.key >= 'a' && c.key <= 'z') {
      const char upper = static_cast<char>(c.key - 'a' + 'A');
      EXPECT_EQ(decode_chunks({{std::string("\x1b") + upper, 0}}), alt) << upper;
    }
    for (const int at : {40, 60, KEY_BYTE_WAIT_MS - 1, KEY_BYTE_WAIT_MS, KEY_BYTE_WAIT_MS + 1}) {
      EXPECT_EQ(
          decode_chunks({{"\x1b", 0}, {std::string(1, c.key), static_cast<std::uint64_t>(at)}}),
          at < KEY_BYTE_WAIT_MS ? alt : two)
          << c.key << " at " << at;
    }
  }
  // A wait set by ESCDELAY holds for Alt keys too: 50 ms a byte with
  // ESCDELAY=300 is still Alt-C, and Esc typed 300 ms before C two keys.
  const int wait = key_byte_wait_ms("300");
  for (const auto& [at, keys] :
       {std::pair{50, std::vector<Key>{sc(46)}}, {299, {sc(46)}}, {300, {ch(27), ch('c')}}}) {
    KeyDecoder d(KeyTable{}, true, 3, false, wait);
    EXPECT_EQ(run(d, {{"\x1b", 0}, {"c", static_cast<std::uint64_t>(at)}}, wait), keys) << at;
  }
}

TEST(AltKeys, AnEightBitTerminalsMetaKeyGivesTheAltKey) {
  const KeyTable none;
  // The meta key sets the top bit: 0xF1 less 0x80 is 0x71, 'q', hence 16; the others are 'a', '1'
  // and '='. UTF-8 is off here because there such bytes are parts of characters.
  EXPECT_EQ(decode_chunks({{"\xf1\xe1\xb1\xbd", 0}}, false, none, true),
            (std::vector<Key>{sc(16), sc(30), sc(120), sc(131)}));
  // 0xA1 less 0x80 is 0x21, '!'. The byte must vanish altogether and not fall back to its Latin-1
  // character.
  EXPECT_EQ(decode_chunks({{"\xa1z", 0}}, false, none, true), std::vector<Key>{ch('z')})
      << "Alt-! has no PC code";
  EXPECT_EQ(decode_chunks({{"\xe9", 0}}, false, none, false), std::vector<Key>{ch(0x82)})
      << "without a meta key the byte is Latin-1";
}

// Every way each sequence can be cut in two by the link: with the second
// part inside the wait it is still the key; past the wait the two parts are
// two separate inputs.
struct SplitCase {
  const char* what;
  std::string bytes;
  // The keys for bytes and after together, when there is something typed behind the sequence.
  std::vector<Key> keys;
  std::string after = "";  // typed behind it, in the second part
};

// Each entry needs at least two bytes, or there is no place to cut it. Unless it has text in
// after, its two parts read alone must not add up to the same keys, as the test checks that too.
std::vector<SplitCase> split_cases() {
  return {
      {"Up", "\x1b[A", {sc(72)}},
      {"Up in application mode", "\x1bOA", {sc(72)}},
      {"Home", "\x1b[H", {sc(71)}},
      {"End as SS3", "\x1bOF", {sc(79)}},
      {"Home as CSI 1", "\x1b[1~", {sc(71)}},
      {"Insert", "\x1b[2~", {sc(82)}},
      {"Delete", "\x1b[3~", {sc(83)}},
      {"Page Up", "\x1b[5~", {sc(73)}},
      {"Page Down", "\x1b[6~", {sc(81)}},
      {"End as CSI 8", "\x1b[8~", {sc(79)}},
      {"F1 as SS3", "\x1bOP", {sc(59)}},
      {"F5", "\x1b[15~", {sc(63)}},
      {"F12", "\x1b[24~", {sc(134)}},
      {"Shift-F1", "\x1b[1;2P", {sc(84)}},
      {"Ctrl-Left", "\x1b[1;5D", {sc(115)}},
      {"Ctrl-F10", "\x1b[21;5~", {sc(103)}},
      {"Shift-Tab", "\x1b[Z", {sc(15)}},
      {"keypad Enter", "\x1bOM", {ch(13)}},
      {"rxvt Ctrl-Up", "\x1bOa", {sc(141)}},
      {"rxvt Ctrl-Delete", "\x1b[3^", {sc(147)}},
      {"rxvt Shift-Insert", "\x1b[2$", {sc(82)}},
      {"two-byte UTF-8", "\xc3\xa9", {ch(0x82)}},
      {"three-byte UTF-8", "\xe2\x96\x91", {ch(0xB0)}},
      // Code page 437 has no character outside the first plane: the letter
      // behind it shows that none of its bytes leaks out.
      {"four-byte UTF-8 and a letter", "\xf0\x9f\x98\x80", {ch('x')}, "x"},
      {"Linux F1", "\x1b[[A", {sc(59)}},
      {"Linux F2", "\x1b[[B", {sc(60)}},
      {"Linux F3", "\x1b[[C", {sc(61)}},
      {"Linux F4", "\x1b[[D", {sc(62)}},
      {"Linux F5", "\x1b[[E", {sc(63)}},
  };
}

void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.what;
}

class SplitByTheLink : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitByTheLink, IsOneKeyWithinTheWaitAndTwoInputsPastIt) {
  const SplitCase& c = GetParam();
  // The cut runs from 1 to one short of the length, so neither part is ever empty.
  for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
    const std::string head = c.bytes.substr(0, cut);
    const std::string tail = c.bytes.substr(cut) + c.after;
    // For a cut right after Esc, 10 ms lies inside the Alt key's 40 ms, while the next check lies
    // beyond them; an introducer such as "[" has to begin a sequence in both.
    EXPECT_EQ(decode_chunks({{head, 0}, {tail, 10}}), c.keys) << "cut after " << cut;
    EXPECT_EQ(decode_chunks({{head, 0}, {tail, KEY_BYTE_WAIT_MS - 1}}), c.keys)
        << "cut after " << cut;
    // What two separate inputs give is worked out by two fresh decoders. For Up cut after Esc, the
    // head gives 27 and the tail '[' and 'A'; cut after "[", the head is Alt-[ and gives nothing,
    // and the tail gives 'A'.
    std::vector<Key> apart = decode(head);
    const std::vector<Key> rest = decode(tail);
    apart.insert(apart.end(), rest.begin(), rest.end());
    EXPECT_EQ(decode_chunks({{head, 0}, {tail, KEY_BYTE_WAIT_MS + 10}}), apart)
        << "cut after " << cut;
    // With the four-byte character both ways of reading leave just the 'x' behind it, so there the
    // results are equal and this check would fail.
    if (c.after.empty()) {
      EXPECT_NE(apart, c.keys) << "cut after " << cut << ": the parts alone are not the key";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EverySequence, SplitByTheLink, ::testing::ValuesIn(split_cases()),
                         NameFromWhat{});

struct TimingCase {
  const char* what;
  // Times count from the start of the case, as in every Chunk.
  std::vector<Chunk> chunks;
  std::vector<Key> keys;
};

TEST(Timing, EachByteIsWaitedForFromTheOneBefore) {
  const TimingCase cases[] = {
      TimingCase{"Left arrow split after Esc, behind typed text",
                 {{"ab\x1b", 0}, {"[D", 10}},
                 {ch('a'), ch('b'), sc(75)}},
      TimingCase{"Left arrow a byte every 90 ms", {{"\x1b", 0}, {"[", 90}, {"D", 180}}, {sc(75)}},
      TimingCase{"Left arrow in three parts, the last past the wait",
                 {{"\x1b", 0}, {"[", 30}, {"D", 131}},
                 {ch('D')}},
      TimingCase{"Esc then a bracket within the wait begins a sequence",
                 {{"\x1b", 0}, {"[D", 60}},
                 {sc(75)}},
      TimingCase{"Esc then a bracket typed past the wait",
                 {{"\x1b", 0}, {"[D", 101}},
                 {ch(27), ch('['), ch('D')}},
      TimingCase{"Esc then O within the wait and nothing more is Alt-O",
                 {{"\x1b", 0}, {"O", 60}},
                 {sc(24)}},
      TimingCase{"Esc then O typed past the wait is two keys",
                 {{"\x1b", 0}, {"O", 101}},
                 {ch(27), ch('O')}},
      TimingCase{
          "Ctrl-F10 a byte every 90 ms",
          {{"\x1b", 0}, {"[", 90}, {"2", 180}, {"1", 270}, {";", 360}, {"5", 450}, {"~", 540}},
          {sc(103)}},
      TimingCase{
          "a letter and a UTF-8 character split, three times",
          {{"a\xc3", 0}, {"\xa9", 10}, {"a\xc3", 20}, {"\xa9", 30}, {"a\xc3", 40}, {"\xa9", 50}},
          {ch('a'), ch(0x82), ch('a'), ch(0x82), ch('a'), ch(0x82)}},
      TimingCase{"a three-byte UTF-8 character a byte every 90 ms",
                 {{"\xe2", 0}, {"\x96", 90}, {"\x91", 180}},
                 {ch(0xB0)}},
      TimingCase{"a UTF-8 character whose end comes too late is dropped",
                 {{"\xc3", 0}, {"\xa9z", 101}},
                 {ch('z')}},
      TimingCase{"an over-long sequence split within the wait",
                 {{"\x1b[" + std::string(20, '1'), 0}, {std::string(20, '1') + "~a", 10}},
                 {ch('a')}},
      TimingCase{"an over-long sequence ended by the wait leaves nothing",
                 {{"\x1b[" + std::string(40, '1'), 0}},
                 {}},
  };
  for (const TimingCase& c : cases) EXPECT_EQ(decode_chunks(c.chunks), c.keys) << c.what;
}

TEST(KeyDecoder, WaitsForEachByteOfASequenceAndForSixWaitsInAll) {
  KeyDecoder d(KeyTable{}, true);
  std::vector<Key> out;
  for (unsigned char b : std::string("\x1b[1;5")) d.feed(b, 100, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.pending());
  // The wait is counted from the last byte, at 100, so 10 ms of it are gone by 110. This is the
  // time a caller may sleep before it has to call expire.
  EXPECT_EQ(d.wait_ms(110), KEY_BYTE_WAIT_MS - 10);
  d.expire(199, out);
  EXPECT_TRUE(d.pending()) << "not yet";
  // Arriving at the same 199 at which expire found nothing to end, the final byte still completes
  // Ctrl-Left.
  d.feed('D', 199, out);
  EXPECT_EQ(out, std::vector<Key>{sc(115)});
  EXPECT_FALSE(d.pending());
  // With nothing open there is no limit to sleep towards, which -1 stands for.
  EXPECT_EQ(d.wait_ms(199), -1);

  // Parameters trickling in for ever: each byte within the wait of the one
  // before, but the waits in all run out after six.
  d.feed(27, 1000, out);
  // The second sequence begins at 1000, and its six waits are counted from that Esc, not from the
  // bytes behind it.
  d.feed('[', 1090, out);
  for (int i = 2; i <= 6; ++i) d.feed('1', 1000 + 90 * i, out);
  // The last '1' came at 1540, so its own wait would end a full KEY_BYTE_WAIT_MS later, but the
  // limit for the whole sequence comes sooner and wins. Were the wait 100 ms, 1600 less 1540 would
  // leave 60.
  EXPECT_EQ(d.wait_ms(1540), 1000 + 6 * KEY_BYTE_WAIT_MS - 1540);
  d.expire(1000 + 6 * KEY_BYTE_WAIT_MS, out);
  EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, AWaitSetByEscdelayHoldsForEachByte) {
  const int wait = key_byte_wait_ms("150");
  ASSERT_EQ(wait, 150);
  // One gap just inside the 150 ms and one just past it. Both are longer than the default wait, so
  // the arrow at 149 comes out whole only if the decoder uses the wait it was given.
  for (const int gap : {149, 151}) {
    KeyDecoder d(KeyTable{}, true, 3, false, wait);
    std::vector<Key> out;
    const std::string up = "\x1bOA";
    for (std::size_t i = 0; i < up.size(); ++i) d.feed(up[i], 1000 + gap * i, out);
    d.expire(1000 + gap * up.size() + wait, out);
    // One check for both gaps: the result must be the Up key at 149 and must be something else at
    // 151.
    EXPECT_EQ(out == std::vector<Key>{sc(72)}, gap < wait) << gap;
  }
}

TEST(KeyDecoder, EscdelayIsAWholeNumberOfMilliseconds) {
  const struct {
    // Null stands for a variable that is not set.
    const char* escdelay;
    int wait;
  } cases[] = {{nullptr, KEY_BYTE_WAIT_MS},
               {"", KEY_BYTE_WAIT_MS},
               {"1", 1},
               {"25", 25},
               {"10000", 10000},
               {"0", KEY_BYTE_WAIT_MS},
               {"10001", KEY_BYTE_WAIT_MS},
               {"25ms", KEY_BYTE_WAIT_MS},
               {"-5", KEY_BYTE_WAIT_MS},
               {" 25", KEY_BYTE_WAIT_MS},
               {"99999999999999999999", KEY_BYTE_WAIT_MS}};
  // The limits are tried from both sides: 1 and 10000 are taken, while 0 and 10001 give the
  // default, as does a number too big for any integer type here. A blank in front or letters
  // behind spoil the whole value; "25ms" is not read as 25.
  for (const auto& c : cases) {
    EXPECT_EQ(key_byte_wait_ms(c.escdelay), c.wait) << (c.escdelay ? c.escdelay : "(unset)");
  }
}

// The answers of a terminal asked for its background colour, then for its
// device attributes (which end in "c", the menu's Configure key).
const std::string kLightAnswer = "\x1b]11;rgb:ffff/ffff/ffff\x1b\\";
// Ended by BEL, where the light one ends in ST, which is Esc and a backslash; terminals use
// either, so both ends are covered.
const std::string kDarkAnswer = "\x1b]11;rgb:0000/0000/0000\x07";
const std::string kAttributes = "\x1b[?62;22c";
// An answer comes out of the decoder in the same list as the keys. Its kind sets it apart from a
// typed key, and its value says which answer it is.
constexpr Key kLight{KeyKind::Answer, answer::LIGHT_BACKGROUND};
constexpr Key kDark{KeyKind::Answer, answer::DARK_BACKGROUND};
constexpr Key kUnknown{KeyKind::Answer, answer::UNKNOWN_BACKGROUND};
constexpr Key kAttributesAnswer{KeyKind::Answer, answer::DEVICE_ATTRIBUTES};

std::vector<Key> decode_asked(const std::vector<Chunk>& chunks, int byte_wait = KEY_BYTE_WAIT_MS) {
  KeyDecoder d(KeyTable{}, true, 3, false, byte_wait);
  d.expect_answers(0);
  return run(d, chunks, byte_wait);
}

// Each byte a chunk of its own, `gap` ms after the one before.
std::vector<Chunk> byte_by_byte(const std::string& bytes, std::uint64_t gap) {
  std::vector<Chunk> chunks;
  for (std::size_t i = 0; i < bytes.size(); ++i) chunks.push_back({bytes.substr(i, 1), gap * i});
  return chunks;
}

TEST(Answers, AreReadWholeAndNeverAsKeys) {
  // A control byte inside an answer ends it and still counts as a key, so Enter and Ctrl-C are not
  // lost. In the case cut off by a key's Esc, "[" follows where ST would have a backslash, so the
  // answer is dropped and that same Esc begins the Up key. An answer that is too long is skipped
  // as far as its end, and only the 'x' behind it is typed.
  const TimingCase cases[] = {
      {"a light background, ended by ST", {{kLightAnswer, 0}}, {kLight}},
      {"a dark background, ended by BEL", {{kDarkAnswer, 0}}, {kDark}},
      {"a colour that cannot be read", {{"\x1b]11;grey\x07", 0}}, {kUnknown}},
      {"the device attributes", {{kAttributes, 0}}, {kAttributesAnswer}},
      {"both, then the Configure key",
       {{kLightAnswer + kAttributes + "c", 0}},
       {kLight, kAttributesAnswer, ch('c')}},
      {"between typed keys",
       {{"a" + kDarkAnswer + "b\x1b[A", 0}},
       {ch('a'), kDark, ch('b'), sc(72)}},
      {"an answer to another question", {{"\x1b]10;rgb:0/0/0\x07x", 0}}, {ch('x')}},
      {"an over-long answer is dropped whole",
       {{"\x1b]11;" + std::string(100, 'f') + "\x07x", 0}},
       {ch('x')}},
      {"cut off by Enter", {{"\x1b]11;rgb:ff\r", 0}}, {ch(13)}},
      {"cut off by a key's Esc", {{"\x1b]11;rgb:ff\x1b[A", 0}}, {sc(72)}},
      {"the attributes cut off by Enter", {{"\x1b[?62\r", 0}}, {ch(13)}},
      {"Ctrl-C within an answer", {{"\x1b]11;rgb\x03", 0}}, {Key{KeyKind::Break, 0}}},
  };
  for (const TimingCase& c : cases) EXPECT_EQ(decode_asked(c.chunks), c.keys) << c.what;
}

TEST(Answers, SplitAnywhereAndComingSlowlyAreStillAnswers) {
  for (const auto& [bytes, key] :
       {std::pair{kLightAnswer, kLight}, {kDarkAnswer, kDark}, {kAttributes, kAttributesAnswer}}) {
    const std::vector<Key> alone{key};
    // Its rest, from its Esc on, may take up to the answers' time.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      const std::string head = bytes.substr(0, cut), tail = bytes.substr(cut);
      EXPECT_EQ(decode_asked({{head, 0}, {tail, KEY_BYTE_WAIT_MS - 1}}), alone) << cut;
      EXPECT_EQ(decode_asked({{head, 0}, {tail, ANSWER_WAIT_MS - 1}}), alone) << cut;
    }
    for (const auto& [gap, wait] : {std::pair{30, KEY_BYTE_WAIT_MS}, {90, 150}}) {
      std::vector<Chunk> chunks;
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        chunks.push_back({bytes.substr(i, 1), static_cast<std::uint64_t>(gap) * i});
      }
      EXPECT_EQ(decode_asked(chunks, wait), alone) << "a byte every " << gap << " ms";
    }
  }
}

// Over a slow link the answers' bytes come further apart than a key's
// wait: while an answer may still come, a lone Esc waits to see whether
// "[" or "]" follows, and the attributes' final "c" never opens the
// configuration screen.
TEST(Answers, FarApartBytesAreStillAnswers) {
  const std::string both = kLightAnswer + kAttributes;
  for (const auto& [gap, wait] : {std::pair{150, KEY_BYTE_WAIT_MS}, {400, 300}, {400, 100}}) {
    EXPECT_EQ(decode_asked(byte_by_byte(both, gap), wait),
              (std::vector<Key>{kLight, kAttributesAnswer}))
        << "a byte every " << gap << " ms, a key's wait " << wait << " ms";
  }
  // The answers' time runs from their latest byte, so a slow first answer
  // leaves the second its time too.
  EXPECT_EQ(decode_asked({{kDarkAnswer, ANSWER_WAIT_MS - 1},
                          {"\x1b", 2 * ANSWER_WAIT_MS - 2},
                          {"[", 3 * ANSWER_WAIT_MS - 3},
                          {"?6c", 4 * ANSWER_WAIT_MS - 4}}),
            (std::vector<Key>{kDark, kAttributesAnswer}));
}

TEST(Answers, EscAloneIsTheEscKeyOnceNoAnswerCanBeginWithIt) {
  KeyDecoder d(KeyTable{}, true);
  d.expect_answers(0);
  std::vector<Key> out;
  d.feed(27, 10, out);
  EXPECT_EQ(d.wait_ms(10), ANSWER_WAIT_MS);
  d.expire(10 + KEY_BYTE_WAIT_MS, out);
  EXPECT_TRUE(out.empty()) << "an answer's first byte, perhaps";
  d.expire(10 + ANSWER_WAIT_MS, out);
  EXPECT_EQ(out, std::vector<Key>{ch(27)}) << "held, never lost";
  // Once both answers have come, Esc is the Esc key after a key's wait.
  KeyDecoder answered(KeyTable{}, true);
  answered.expect_answers(0);
  out.clear();
  for (unsigned char b : kDarkAnswer + kAttributes) answered.feed(b, 50, out);
  answered.feed(27, 60, out);
  answered.expire(60 + KEY_BYTE_WAIT_MS, out);
  EXPECT_EQ(out, (std::vector<Key>{kDark, kAttributesAnswer, ch(27)}));
}

TEST(Answers, BegunWaitForEachByteUpToTheAnswersTime) {
  KeyDecoder d(KeyTable{}, true);
  d.expect_answers(0);
  std::vector<Key> out;
  for (unsigned char b : std::string("\x1b]11;rgb:ff")) d.feed(b, 100, out);
  EXPECT_EQ(d.wait_ms(100), ANSWER_WAIT_MS);
  d.expire(100 + ANSWER_WAIT_MS - 1, out);
  EXPECT_TRUE(d.pending());
  EXPECT_TRUE(d.answer_may_come(100 + ANSWER_WAIT_MS - 1));
  // Cut off for good: dropped, and what is typed later is keys again.
  d.expire(100 + ANSWER_WAIT_MS, out);
  EXPECT_FALSE(d.pending());
  d.feed('x', 5000, out);
  EXPECT_EQ(out, std::vector<Key>{ch('x')});
}

// Expected from the questions until the attributes came, a colour answer
// a round trip after them; a silent terminal's for ANSWERS_EXPECTED_MS.
TEST(Answers, AreExpectedUntilTheAttributesCame) {
  KeyDecoder d(KeyTable{}, true);
  std::vector<Key> out;
  d.expect_answers(0);
  EXPECT_TRUE(d.answer_may_come(0));
  EXPECT_EQ(d.answers_wait_ms(500), ANSWERS_EXPECTED_MS - 500);
  for (unsigned char b : kAttributes) d.feed(b, 5000, out);
  EXPECT_EQ(out, std::vector<Key>{kAttributesAnswer});
  EXPECT_EQ(d.answers_wait_ms(5000), ANSWER_WAIT_MS) << "a colour answer passed on may follow";
  EXPECT_FALSE(d.answer_may_come(5000 + ANSWER_WAIT_MS));
  EXPECT_EQ(d.answers_wait_ms(5000 + ANSWER_WAIT_MS), -1);

  KeyDecoder both(KeyTable{}, true);
  both.expect_answers(0);
  for (unsigned char b : kDarkAnswer + kAttributes) both.feed(b, 10, out);
  EXPECT_FALSE(both.answer_may_come(10)) << "both came: nothing more to wait for";

  KeyDecoder silent(KeyTable{}, true);
  silent.expect_answers(1000);
  EXPECT_TRUE(silent.answer_may_come(1000 + ANSWERS_EXPECTED_MS - 1));
  EXPECT_FALSE(silent.answer_may_come(1000 + ANSWERS_EXPECTED_MS));
  EXPECT_EQ(silent.answers_wait_ms(1000 + ANSWERS_EXPECTED_MS), -1);
}

// The form alone makes an answer: asked for or not, expected or long past
// it, before or after the attributes, no byte of one is a key. Timing
// decides only what a lone Esc is.
TEST(Answers, AreKnownByTheirFormWhenever) {
  for (const bool asked : {false, true}) {
    KeyDecoder d(KeyTable{}, true);
    if (asked) d.expect_answers(0);
    std::vector<Key> out;
    const std::uint64_t late = 10 * ANSWERS_EXPECTED_MS;  // long after the questions
    for (unsigned char b : kAttributes + "a" + kLightAnswer + "b") d.feed(b, late, out);
    EXPECT_EQ(out, (std::vector<Key>{kAttributesAnswer, ch('a'), kLight, ch('b')})) << asked;
    // Cut off by the link, an answer begun is dropped, never typed.
    out.clear();
    for (unsigned char b : std::string("\x1b]11;rgb:ff")) d.feed(b, late + 10, out);
    d.expire(late + 10 + ANSWER_WAIT_MS, out);
    for (unsigned char b : std::string("\x1b[?1;2")) d.feed(b, late + 5000, out);
    d.expire(late + 5000 + ANSWER_WAIT_MS, out);
    d.feed('x', late + 9000, out);
    EXPECT_EQ(out, std::vector<Key>{ch('x')}) << asked;
  }
  // Esc and "]" or "[" and a key are still keys: Alt-] gives nothing and
  // what follows is typed; Esc and "[A" is Up.
  EXPECT_EQ(decode("\x1b]x\x1b[A"), (std::vector<Key>{ch('x'), sc(72)}));
}

// Over a line of 300 ms a byte, the answers begin long after the
// questions and take seconds in all: still answers, at 2.1 s, 5 s or 25 s.
TEST(Answers, ComingLateAndSlowlyAreStillAnswers) {
  for (const std::uint64_t start : {2100, 5000, 25000}) {
    KeyDecoder d(KeyTable{}, true);
    d.expect_answers(0);
    std::vector<Key> out;
    std::uint64_t at = start;
    for (unsigned char b : kLightAnswer + kAttributes) {
      d.feed(b, at, out);
      at += 300;
    }
    d.expire(at + ANSWER_WAIT_MS, out);
    EXPECT_EQ(out, (std::vector<Key>{kLight, kAttributesAnswer})) << start;
  }
}

TEST(Answers, ThroughAMultiplexerTheColourMayFollowTheAttributes) {
  KeyDecoder d(KeyTable{}, true);
  d.expect_answers(0);
  std::vector<Key> out;
  for (unsigned char b : kAttributes) d.feed(b, 5, out);
  EXPECT_TRUE(d.answer_may_come(5)) << "the colour answer is still on its way";
  for (unsigned char b : std::string("ab") + kLightAnswer) d.feed(b, 900, out);
  EXPECT_EQ(out, (std::vector<Key>{kAttributesAnswer, ch('a'), ch('b'), kLight}));
  EXPECT_FALSE(d.answer_may_come(900));
}

TEST(KeyDecoder, TheTerminalsOwnTableWinsOverTheUsualForms) {
  KeyTable t;
  t.add("\x1b[11~", scan_key(59));  // as rxvt sends F1
  t.add("\x1b[Z", scan_key(15));
  // By the usual forms this would be Insert with Shift, so a '!' can only have come from the
  // table.
  t.add("\x1b[2;2~", char_key('!'));  // a made-up binding, to see which wins
  EXPECT_EQ(decode("\x1b[11~\x1b[Z\x1b[2;2~", true, t),
            (std::vector<Key>{sc(59), sc(15), ch('!')}));
}

TEST(KeyDecoder, WithoutUtf8EachHighByteIsLatin1) {
  // 0xE9 is e-acute in Latin-1 and 0x82 in code page 437; 0xFC is u-umlaut, there 0x81. With UTF-8
  // on, either byte alone would be an unfinished or invalid character.
  EXPECT_EQ(decode("\xe9", false), std::vector<Key>{ch(0x82)});
  EXPECT_EQ(decode("\xfc", false), std::vector<Key>{ch(0x81)});
}

TEST(KeyDecoder, ATimedOutIntroducerIsAltAndWhatFollowsIsTyped) {
  // Esc and "O" come together here, so they are an Alt key once the wait ends; with 60 ms between
  // them they would be two keys, as the timing cases show.
  EXPECT_EQ(decode("\x1bO"), std::vector<Key>{sc(24)}) << "Alt-O";
  EXPECT_EQ(decode("\x1b[1"), std::vector<Key>{ch('1')}) << "Alt-[ has no PC code";
}

}  // namespace
