#include "runtime/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<Key> decode(const std::string& bytes, bool utf8 = true, bool end_with_timeout = true,
                        KeyTable table = common_key_table()) {
  KeyDecoder d(std::move(table), utf8, 3);
  std::vector<Key> out;
  for (unsigned char b : bytes) d.feed(b, out);
  if (end_with_timeout) d.escape_timeout(out);
  return out;
}

Key ch(std::uint8_t c) {
  return char_key(c);
}
Key sc(std::uint8_t c) {
  return scan_key(c);
}

struct SequenceCase {
  const char* what;
  std::string bytes;
  std::vector<Key> keys;
};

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
        SequenceCase{"Esc then a letter", "\x1bx", {ch(27), ch('x')}},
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
        SequenceCase{"Ctrl-Left Right End PageDown Home PageUp",
                     "\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[6;5~\x1b[1;5H\x1b[5;5~",
                     {sc(115), sc(116), sc(117), sc(118), sc(119), sc(132)}},
        SequenceCase{"keypad Enter", "\x1bOM", {ch(13)}},
        SequenceCase{"unknown sequences are dropped",
                     "\x1b[99~a\x1b[?1;2cb\x1b[<0;3;4Mc",
                     {ch('a'), ch('b'), ch('c')}},
        SequenceCase{"UTF-8 letters give their code page 437 byte",
                     "\xc3\xa9\xc3\x87\xc2\xb7",
                     {ch(0x82), ch(0x80), ch(0xFA)}},
        SequenceCase{"a character code page 437 lacks is ignored", "\xe2\x82\xac!", {ch('!')}},
        SequenceCase{"invalid UTF-8 is dropped", "\xc3(\xff\x80z\xe2\x82", {ch('('), ch('z')}},
        SequenceCase{"a sequence cut off by a control byte", "\x1b[1\r", {ch(13)}},
        SequenceCase{"the interrupt key is a break", "a\x03", {ch('a'), Key{KeyKind::Break, 0}}}));

TEST(KeyDecoder, WaitsForTheRestOfASequence) {
  KeyDecoder d(common_key_table(), true);
  std::vector<Key> out;
  for (unsigned char b : std::string("\x1b[1;5")) d.feed(b, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.pending());
  d.feed('D', out);
  EXPECT_EQ(out, std::vector<Key>{sc(115)});
  EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, TheTerminalsOwnTableWinsOverTheUsualForms) {
  KeyTable t;
  t.add("\x1b[11~", scan_key(59));  // as rxvt sends F1
  t.add("\x1b[Z", scan_key(15));
  t.add("\x1b[2;2~", char_key('!'));  // a made-up binding, to see which wins
  EXPECT_EQ(decode("\x1b[11~\x1b[Z\x1b[2;2~", true, true, t),
            (std::vector<Key>{sc(59), sc(15), ch('!')}));
}

TEST(KeyDecoder, WithoutUtf8EachHighByteIsLatin1) {
  EXPECT_EQ(decode("\xe9", false), std::vector<Key>{ch(0x82)});
  EXPECT_EQ(decode("\xfc", false), std::vector<Key>{ch(0x81)});
}

TEST(KeyDecoder, TimeoutReplaysWhatFollowedALoneEsc) {
  EXPECT_EQ(decode("\x1bO"), (std::vector<Key>{ch(27), ch('O')}));
  EXPECT_EQ(decode("\x1b[", true, false), std::vector<Key>{});
}

}  // namespace
