// SPDX-License-Identifier: MIT
// Turns the bytes a terminal sends into keys: characters as code page 437
// bytes, cursor, function and Alt keys as PC scan codes, and the terminal's
// answers (terminal_answers) as answers, never keys. Pure: the terminal's
// own key sequences come in as a table, time as the moment each byte
// arrived.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key.h"
#include "terminal/key_table.h"
#include "text/utf8.h"

// How long each byte of an escape sequence or of a UTF-8 character may take
// to come after the one before (vim's ttimeoutlen), so that keys arrive
// whole over a serial line or a slow relay; ESCDELAY sets it. Past it, what
// has come is taken as it stands: a lone ESC is the Esc key, ESC and a key
// within it are that Alt key.
inline constexpr int KEY_BYTE_WAIT_MS = 100;

// However the bytes trickle in, a key is given at least this many waits in
// all (the longest sequence of the usual forms has that many bytes after
// its ESC), or more when the terminal describes a longer one.
inline constexpr int KEY_WAITS = 6;

// How long each byte of an answer may take after the one before, however
// slow the line: an answer begun is dropped, never typed, once it has
// waited this long. While the answers are expected, a lone ESC, or ESC and
// "[" or "]", waits this long too to see whether an answer follows.
inline constexpr int ANSWER_WAIT_MS = 2000;

// The answers are expected from the questions until the device attributes
// have come (every terminal with colours answers them, last), or at most
// this long after the questions, or after an answer's latest byte.
inline constexpr int ANSWERS_EXPECTED_MS = 30000;

// The byte wait ncurses' ESCDELAY (in milliseconds) asks for: a whole
// number from 1 to 10000, else (unset, empty, anything else) the default.
int key_byte_wait_ms(const char* escdelay);

class KeyDecoder {
 public:
  // `table` is matched first (the terminal's own description); the usual
  // CSI and SS3 forms with xterm modifiers are understood beside it. `utf8`
  // says how bytes from 128 up are read: as UTF-8, or one character each
  // (ISO 8859-1); with `meta_bit` (an 8-bit terminal whose Alt key sets the
  // eighth bit) a byte from 128 up is Alt and the character below it.
  // `interrupt` is the byte that means Ctrl-Break; `byte_wait_ms` how long
  // each byte of a key may take after the one before.
  KeyDecoder(KeyTable table, bool utf8, std::uint8_t interrupt = ctrl::CTRL_C,
             bool meta_bit = false, int byte_wait_ms = KEY_BYTE_WAIT_MS);

  // Decodes one byte that arrived at now_ms, appending any keys and
  // answers (KeyKind::Answer) it completes. Pending bytes whose wait ran
  // out before it are ended first, as expire() would.
  void feed(std::uint8_t byte, std::uint64_t now_ms, std::vector<Key>& out);
  // Ends pending bytes whose wait has run out by now_ms.
  void expire(std::uint64_t now_ms, std::vector<Key>& out);
  // Ends pending bytes at once, as if their wait had run out: what may be
  // a key is taken as it stands, an answer not yet whole is dropped.
  void flush(std::vector<Key>& out);
  // True while an escape sequence, a UTF-8 character or an answer is
  // incomplete.
  bool pending() const { return !pending_.empty() || utf8_reader_.pending(); }
  // Milliseconds from now_ms until the pending bytes' wait runs out (0
  // when it has); -1 when nothing is pending.
  int wait_ms(std::uint64_t now_ms) const;
  // Forgets any half-received sequence or answer; answers still expected
  // stay expected.
  void reset();

  // The terminal was asked at now_ms for its background colour (OSC 11)
  // and then for its device attributes: both are expected until the
  // attributes have come (a colour answer passed on by a multiplexer,
  // which answers the attributes itself, may follow them a round trip
  // later). Answers are read as answers whether expected or not; while
  // they are expected, the first bytes they share with keys wait for them.
  void expect_answers(std::uint64_t now_ms);
  // True while an answer has begun, or one asked for may still begin.
  bool answer_may_come(std::uint64_t now_ms) const;
  // Milliseconds from now_ms until no answer can come any more (-1: none
  // can), for as long as nothing more arrives.
  int answers_wait_ms(std::uint64_t now_ms) const;

 private:
  // What is still to come of the answers asked for.
  enum class Awaited : std::uint8_t { Nothing, Both, Attributes, Colour };

  void dispatch(std::uint8_t byte, std::uint64_t now_ms, std::vector<Key>& out);
  void feed_plain(std::uint8_t byte, std::uint64_t now_ms, std::vector<Key>& out);
  void feed_escape(std::uint8_t byte, std::uint64_t now_ms, std::vector<Key>& out);
  void feed_utf8(std::uint8_t byte, std::uint64_t now_ms, std::vector<Key>& out);
  // The pending bytes as an answer: true when they are one, whole or in
  // part, and have been dealt with.
  bool take_answer(std::uint64_t now_ms, std::vector<Key>& out);
  void note_answer(std::uint8_t answer, std::uint64_t now_ms);
  // The pending bytes as a key: taken when complete, else left to wait.
  void take_key(std::uint64_t now_ms, std::vector<Key>& out);
  // Bytes that were pending and turned out no part of what they seemed,
  // read again as they came.
  void read_again(std::string_view bytes, std::uint64_t now_ms, std::vector<Key>& out);
  void emit_char(char32_t ch, std::vector<Key>& out);
  void emit_alt(std::uint8_t ch, std::vector<Key>& out);
  // What ESC and the byte after it are once no sequence can follow: the
  // Alt key, or the Esc key and that byte typed on its own.
  void esc_and(std::uint8_t second, std::uint64_t now_ms, std::vector<Key>& out);

  // What pending bytes are, as far as they go: a key's, the first bytes
  // an answer shares with keys, or an answer's beyond doubt.
  enum class Pending : std::uint8_t { Key, AnswerOrKey, Answer };
  static Pending pending_kind(std::string_view bytes);
  // When an answer's next byte is given up, counted from its latest.
  std::uint64_t answer_byte_deadline() const;
  bool expected(std::uint64_t now_ms) const;

  KeyTable table_;
  bool utf8_;
  bool meta_bit_;
  std::uint8_t interrupt_;
  int byte_wait_ms_;
  int total_wait_ms_;           // the waits a key is given in all
  std::string pending_;         // an escape sequence or answer in progress, ESC included
  std::uint64_t first_ms_ = 0;  // when its first byte came (or a UTF-8 character's)
  std::uint64_t last_ms_ = 0;   // when its latest byte came
  bool alt_ = false;            // the byte after ESC came within the key's wait
  Utf8Reader utf8_reader_;      // a UTF-8 character in progress
  Awaited awaited_ = Awaited::Nothing;
  std::uint64_t expected_until_ms_ = 0;  // when the answers awaited are given up
};
