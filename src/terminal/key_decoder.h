// SPDX-License-Identifier: MIT
// Turns the bytes a terminal sends into keys: characters as code page 437
// bytes, cursor, function and Alt keys as PC scan codes. Pure: the
// terminal's own key sequences come in as a table, time as the moment each
// byte arrived.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "terminal/key.h"
#include "terminal/key_table.h"
#include "text/utf8.h"

// How long each byte of an escape sequence or of a UTF-8 character may take
// to come after the one before (vim's ttimeoutlen), so that keys arrive
// whole over a serial line or a slow relay. Past it, what has come is taken
// as it stands: a lone ESC is the Esc key.
inline constexpr int KEY_BYTE_WAIT_MS = 100;

// However the bytes trickle in, a key is given at least this many waits in
// all (the longest sequence of the usual forms has that many bytes after
// its ESC), or more when the terminal describes a longer one.
inline constexpr int KEY_WAITS = 6;

// ESC and a character within this are the Alt key and that character; one
// typed later is a key of its own after the Esc key.
inline constexpr int ALT_KEY_MS = 40;

// How long after the terminal was asked its questions, or after the last
// byte of an answer, another answer may still begin: a round trip over a
// link of up to 500 ms each way, with room to spare. Within it a lone Esc,
// or Esc and "[", waits to see whether an answer follows; within an answer
// each byte may take this long after the one before.
inline constexpr int ANSWER_WAIT_MS = 2000;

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

  // Decodes one byte that arrived at now_ms, appending any keys it
  // completes. A partial sequence whose wait ran out before it is ended
  // first, as expire() would.
  void feed(std::uint8_t byte, std::uint64_t now_ms, std::vector<Key>& out);
  // Ends a partial sequence whose wait has run out by now_ms: the wait for
  // its next byte, or its waits in all.
  void expire(std::uint64_t now_ms, std::vector<Key>& out);
  // Ends a partial sequence at once, as if its timeout had run out; an
  // answer not yet whole is dropped.
  void flush(std::vector<Key>& out);
  // True while an escape sequence, a UTF-8 character or an answer is
  // incomplete.
  bool pending() const {
    return !sequence_.empty() || utf8_reader_.pending() || answer_ != AnswerForm::None;
  }
  // Milliseconds from now_ms until the partial sequence's wait runs out (0
  // when it has); -1 when nothing is pending.
  int wait_ms(std::uint64_t now_ms) const;
  // Forgets any half-received sequence or answer.
  void reset();

  // The terminal was asked at now_ms for its background colour (OSC 11)
  // and then its device attributes. While an answer may still come, "ESC ]"
  // and "ESC [ ?" begin answers: each is read whole, however slowly its
  // bytes come, and given as a KeyKind::Answer, never as keys. A terminal
  // answers in order, so the attributes coming first mean no colour answer
  // will follow, unless `colour_after_attributes`: a multiplexer that
  // answers the attributes itself and passes the colour question on to the
  // terminal outside it, whose answer comes a round trip later.
  void expect_answers(std::uint64_t now_ms, bool colour_after_attributes = false);
  // True while an answer has begun, or one asked for may still begin.
  bool answer_may_come(std::uint64_t now_ms) const;
  // Milliseconds from now_ms until no answer can come any more (-1: none
  // can), for as long as nothing more arrives.
  int answers_wait_ms(std::uint64_t now_ms) const;

 private:
  void dispatch(std::uint8_t byte, std::vector<Key>& out);
  void feed_plain(std::uint8_t byte, std::vector<Key>& out);
  void feed_sequence(std::uint8_t byte, std::vector<Key>& out);
  void feed_utf8(std::uint8_t byte, std::vector<Key>& out);
  void emit_char(char32_t ch, std::vector<Key>& out);
  void emit_alt(std::uint8_t ch, std::vector<Key>& out);
  // What ESC and the byte after it are once no sequence can follow: the
  // Alt key, or the Esc key and that byte typed on its own.
  void esc_and(std::uint8_t second, std::vector<Key>& out);

  // Starts the clock of a partial sequence at its first byte.
  void start_waiting();
  void feed_answer(std::uint8_t byte, std::vector<Key>& out);
  void end_answer(std::vector<Key>& out);
  // An answer asked for may begin with a byte that comes at now_ms.
  bool answer_may_begin(std::uint64_t now_ms) const;
  // The sequence so far is "ESC" or "ESC [", which an answer may begin.
  bool may_begin_answer() const;
  // The moment after which no answer can come.
  std::uint64_t answers_deadline() const;

  enum class AnswerForm : std::uint8_t { None, Osc, Csi };

  KeyTable table_;
  bool utf8_;
  bool meta_bit_;
  std::uint8_t interrupt_;
  int byte_wait_ms_;
  int total_wait_ms_;                    // the waits a key is given in all
  std::uint64_t now_ms_ = 0;             // when the byte being decoded came
  std::uint64_t started_ms_ = 0;         // when the partial sequence's first byte came
  std::uint64_t last_ms_ = 0;            // when its latest byte came
  bool alt_ = false;                     // the byte after ESC came soon enough for an Alt key
  std::string sequence_;                 // an escape sequence in progress, ESC included
  bool overlong_ = false;                // the sequence outgrew the decoder: drop it all
  Utf8Reader utf8_reader_;               // a UTF-8 character in progress
  bool colour_outstanding_ = false;      // the colour answer has not come
  bool attributes_outstanding_ = false;  // nor the device attributes'
  bool colour_after_attributes_ = false;
  std::uint64_t answered_ms_ = 0;  // when the questions went, or an answer's latest byte came
  AnswerForm answer_ = AnswerForm::None;  // an answer in progress
  std::string answer_body_;               // after its "ESC ]" or "ESC ["
  bool answer_esc_ = false;               // an OSC answer's ESC, before its "\"
  bool answer_overlong_ = false;          // read to its end and dropped
};
