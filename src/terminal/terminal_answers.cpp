// SPDX-License-Identifier: MIT
#include "terminal/terminal_answers.h"

#include "terminal/key.h"
#include "terminal/palette.h"

namespace {

// An answer longer than this is none the program asked for: it is read to
// its end and dropped.
constexpr std::size_t kMaxAnswerText = 64;

constexpr ParsedAnswer kNotAnAnswer{AnswerParse::NotAnAnswer, 0, std::nullopt};
constexpr ParsedAnswer kPartial{AnswerParse::Partial, 0, std::nullopt};

// The bytes up to `length` dropped, what follows them read on its own.
ParsedAnswer dropped(std::size_t length) {
  return ParsedAnswer{AnswerParse::Complete, length, std::nullopt};
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::uint8_t background_answer(std::string_view color) {
  switch (background_of_color(color)) {
    case Background::Light:
      return answer::LIGHT_BACKGROUND;
    case Background::Dark:
      return answer::DARK_BACKGROUND;
    case Background::Unknown:
      break;
  }
  return answer::UNKNOWN_BACKGROUND;
}

}  // namespace

ParsedAnswer parse_colour_answer(std::string_view p) {
  if (p.empty() || p[0] != '\x1b') return kNotAnAnswer;
  if (p.size() == 1) return kPartial;
  if (p[1] != ']') return kNotAnAnswer;
  if (p.size() == 2) return kPartial;
  if (!is_digit(p[2])) return kNotAnAnswer;
  for (std::size_t i = 3; i < p.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(p[i]);
    std::size_t end = 0;  // the answer's length with its terminator, once found
    if (b == ctrl::BEL) {
      end = i + 1;
    } else if (b == ctrl::ESC) {
      if (i + 1 == p.size()) return kPartial;   // ESC \ ends it, perhaps
      if (p[i + 1] != '\\') return dropped(i);  // cut short: the ESC begins what follows
      end = i + 2;
    } else if (b < 0x20 || b == ctrl::DEL) {
      return dropped(i);  // cut short by a control byte, which is read on its own
    } else {
      continue;
    }
    const std::string_view text = p.substr(2, i - 2);
    if (text.size() > kMaxAnswerText || text.substr(0, 3) != "11;") return dropped(end);
    return ParsedAnswer{AnswerParse::Complete, end, background_answer(text.substr(3))};
  }
  return kPartial;
}

ParsedAnswer parse_device_attributes(std::string_view p) {
  if (p.empty() || p[0] != '\x1b') return kNotAnAnswer;
  if (p.size() == 1) return kPartial;
  if (p[1] != '[') return kNotAnAnswer;
  if (p.size() == 2) return kPartial;
  if (p[2] != '?') return kNotAnAnswer;
  for (std::size_t i = 3; i < p.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(p[i]);
    if (b >= 0x20 && b <= 0x3F) continue;         // parameters and intermediates
    if (b < 0x20 || b > 0x7E) return dropped(i);  // cut short by a control or high byte
    if (b != 'c' || i > 3 + kMaxAnswerText) return dropped(i + 1);
    return ParsedAnswer{AnswerParse::Complete, i + 1, answer::DEVICE_ATTRIBUTES};
  }
  return kPartial;
}
