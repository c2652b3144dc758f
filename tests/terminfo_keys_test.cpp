// Keys decoded from each terminal's own terminfo description: the same
// sequence can be a key on one terminal and noise on another.
#include <gtest/gtest.h>
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/key_decoder.h"
#include "runtime/terminal.h"
#include "support/test_name.h"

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
  del_curterm(cur_term);
  for (const auto& [sequence, code] : c.keys) {
    std::vector<Key> out;
    for (unsigned char b : sequence) decoder.feed(b, 0, out);
    decoder.flush(out);
    EXPECT_EQ(out, std::vector<Key>{scan_key(code)}) << c.term << " " << sequence.substr(1);
  }
}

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

}  // namespace
