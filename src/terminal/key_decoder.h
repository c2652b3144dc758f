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

// How long the rest of an escape sequence or of a UTF-8 character may take
// to arrive, counted from its first byte. Past it, what has come is taken
// as it stands: a lone ESC is the Esc key.
inline constexpr int ESCAPE_TIMEOUT_MS = 40;

class KeyDecoder {
 public:
  // `table` is matched first (the terminal's own description); the usual
  // CSI and SS3 forms with xterm modifiers are understood beside it. `utf8`
  // says how bytes from 128 up are read: as UTF-8, or one character each
  // (ISO 8859-1); with `meta_bit` (an 8-bit terminal whose Alt key sets the
  // eighth bit) a byte from 128 up is Alt and the character below it.
  // `interrupt` is the byte that means Ctrl-Break.
  KeyDecoder(KeyTable table, bool utf8, std::uint8_t interrupt = 3, bool meta_bit = false);

  // Decodes one byte that arrived at now_ms, appending any keys it
  // completes. A partial sequence whose timeout ran out before it is ended
  // first, as expire() would.
  void feed(std::uint8_t byte, std::uint64_t now_ms, std::vector<Key>& out);
  // Ends a partial sequence whose timeout has run out by now_ms.
  void expire(std::uint64_t now_ms, std::vector<Key>& out);
  // Ends a partial sequence at once, as if its timeout had run out.
  void flush(std::vector<Key>& out);
  // True while an escape sequence or a UTF-8 character is incomplete.
  bool pending() const { return !sequence_.empty() || utf8_needed_ > 0; }
  // Milliseconds from now_ms until the partial sequence's timeout (0 when
  // it has run out), or -1 when nothing is pending.
  int wait_ms(std::uint64_t now_ms) const;
  // Forgets any half-received sequence.
  void reset();

 private:
  void dispatch(std::uint8_t byte, std::vector<Key>& out);
  void feed_plain(std::uint8_t byte, std::vector<Key>& out);
  void feed_sequence(std::uint8_t byte, std::vector<Key>& out);
  void feed_utf8(std::uint8_t byte, std::vector<Key>& out);
  void emit_char(char32_t ch, std::vector<Key>& out);
  void emit_alt(std::uint8_t ch, std::vector<Key>& out);

  KeyTable table_;
  bool utf8_;
  bool meta_bit_;
  std::uint8_t interrupt_;
  std::uint64_t now_ms_ = 0;      // when the byte being decoded came
  std::uint64_t started_ms_ = 0;  // when the partial sequence's first byte came
  std::string sequence_;          // an escape sequence in progress, ESC included
  bool overlong_ = false;         // the sequence outgrew the decoder: drop it all
  char32_t utf8_value_ = 0;
  int utf8_needed_ = 0;
  char32_t utf8_min_ = 0;
};
