// SPDX-License-Identifier: MIT
// The terminal's answers to the two questions the program asks, each read
// by a parser of its own from the bytes pending after an ESC: the colour
// answer ("ESC ] Ps ; text", ended by BEL or ESC \) and the device
// attributes ("ESC [ ? params c"). No key a terminal sends has either form,
// so the form alone says whether bytes are an answer, whenever they come.
// Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

enum class AnswerParse : std::uint8_t {
  Complete,     // an answer, or one cut short or too long: `length` bytes of it
  Partial,      // the first bytes of one, its rest still to come
  NotAnAnswer,  // bytes of some other kind, a key's
};

struct ParsedAnswer {
  AnswerParse parse = AnswerParse::NotAnAnswer;
  // Complete: how many of the pending bytes the answer took. What follows
  // them (the control byte that cut an answer short, say) is no part of it.
  std::size_t length = 0;
  // Complete: what the answer says (one of answer::), or nothing for an
  // answer cut short, too long to be the one asked for, or to another
  // question: dropped whole.
  std::optional<std::uint8_t> answer;
};

// The pending bytes, from their ESC on, as the answer to the colour
// question (OSC 11): "ESC ]" and a digit begin an answer of this form.
ParsedAnswer parse_colour_answer(std::string_view pending);

// The pending bytes, from their ESC on, as the device attributes' answer:
// "ESC [ ?" begins one, its final byte ends it ("c": the attributes; any
// other: a report nobody asked for, dropped).
ParsedAnswer parse_device_attributes(std::string_view pending);

// The first bytes both forms share with keys ("ESC", "ESC [", "ESC ]"):
// with no more of them, they may still be a key's.
inline bool shared_with_keys(std::string_view pending) {
  return pending.size() <= 2;
}
