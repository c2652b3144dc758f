// SPDX-License-Identifier: MIT
#include "terminal/terminal_answers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "terminal/key.h"

namespace {

// Runs the colour-answer and device-attributes parsers over the same pending bytes, one table row
// at a time, and compares both verdicts. A row gives the bytes from an ESC on and what each parser
// must say of them. Where one says Complete, the row also gives how many bytes belong to the
// answer and which code it yields. A row without a code stands for an answer that is complete but
// tells nothing.
struct ParseCase {
  const char* what;
  std::string pending;
  AnswerParse colour, attributes;
  std::size_t length = 0;                   // of the one that is complete
  std::optional<std::uint8_t> answer = {};  // what it says
};

// Each parser over the bytes pending from an ESC on: the first bytes both
// forms share with keys are partial for both, and from the third byte on
// at most one form goes on.
TEST(AnswerParsers, SayCompletePartialOrNotAnAnswer) {
  using enum AnswerParse;
  // Lengths include the answer's own terminator but not a byte that cut it short: "\x1b[?6\r" has
  // length 4, so the CR is left over as a key, while "\x1b]11;grey\x07" has length 10 with its
  // BEL.
  const ParseCase cases[] = {
      {"ESC alone", "\x1b", Partial, Partial},
      {"ESC ]", "\x1b]", Partial, NotAnAnswer},
      {"ESC [", "\x1b[", NotAnAnswer, Partial},
      {"a colour answer begun", "\x1b]11;rgb:ff", Partial, NotAnAnswer},
      {"any OSC number begins one", "\x1b]4", Partial, NotAnAnswer},
      {"a light colour, BEL", "\x1b]11;rgb:ffff/ffff/ffff\x07", Complete, NotAnAnswer, 24,
       answer::LIGHT_BACKGROUND},
      {"a dark colour, ESC \\", "\x1b]11;rgb:0/0/0\x1b\\", Complete, NotAnAnswer, 16,
       answer::DARK_BACKGROUND},
      {"its ESC, the \\ still to come", "\x1b]11;rgb:0/0/0\x1b", Partial, NotAnAnswer},
      {"a colour that cannot be read", "\x1b]11;grey\x07", Complete, NotAnAnswer, 10,
       answer::UNKNOWN_BACKGROUND},
      {"an answer to another question", "\x1b]10;rgb:0/0/0\x07", Complete, NotAnAnswer, 15},
      {"cut short by Enter", "\x1b]11;rgb\r", Complete, NotAnAnswer, 8},
      {"cut short by a key's ESC", "\x1b]11;rgb\x1b[", Complete, NotAnAnswer, 8},
      {"too long to be the one asked for", "\x1b]11;" + std::string(70, 'f') + "\x07", Complete,
       NotAnAnswer, 76},
      {"Alt-] and a key", "\x1b]x", NotAnAnswer, NotAnAnswer},
      {"the attributes begun", "\x1b[?1;", NotAnAnswer, Partial},
      {"the attributes", "\x1b[?62;22c", NotAnAnswer, Complete, 9, answer::DEVICE_ATTRIBUTES},
      {"another report", "\x1b[?1;2$y", NotAnAnswer, Complete, 8},
      {"the attributes cut short", "\x1b[?6\r", NotAnAnswer, Complete, 4},
      {"a cursor key", "\x1b[A", NotAnAnswer, NotAnAnswer},
      {"an SS3 key", "\x1bOP", NotAnAnswer, NotAnAnswer},
      {"Alt-x", "\x1bx", NotAnAnswer, NotAnAnswer},
  };
  for (const ParseCase& c : cases) {
    const ParsedAnswer colour = parse_colour_answer(c.pending);
    const ParsedAnswer attributes = parse_device_attributes(c.pending);
    EXPECT_EQ(colour.parse, c.colour) << c.what;
    EXPECT_EQ(attributes.parse, c.attributes) << c.what;
    // No row has both parsers Complete, so one reference serves for either. With neither Complete
    // it falls to the attributes, and the test below then leaves length and answer unchecked.
    const ParsedAnswer& whole = colour.parse == Complete ? colour : attributes;
    if (whole.parse == Complete) {
      EXPECT_EQ(whole.length, c.length) << c.what;
      EXPECT_EQ(whole.answer, c.answer) << c.what;
    }
  }
}

}  // namespace
