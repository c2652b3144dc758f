// Turns the bytes a terminal sends into keys: characters as code page 437
// bytes, cursor and function keys as PC scan codes. Pure: the terminal's
// own key sequences come in as a table, time as explicit timeouts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/key.h"

struct KeyTable {
  std::vector<std::pair<std::string, Key>> entries;
  void add(std::string sequence, Key key);
};

// The sequences common terminals send beside their terminfo description
// (Home and End as ESC [ 1 ~ and ESC [ 4 ~, the Linux console's F1-F5).
KeyTable common_key_table();

class KeyDecoder {
 public:
  // `table` is matched first (the terminal's own description); the usual
  // CSI and SS3 forms with xterm modifiers are understood beside it. `utf8`
  // says how bytes from 128 up are read: as UTF-8, or one character each
  // (ISO 8859-1). `interrupt` is the byte that means Ctrl-Break.
  KeyDecoder(KeyTable table, bool utf8, std::uint8_t interrupt = 3);

  // Decodes one byte, appending any keys it completes.
  void feed(std::uint8_t byte, std::vector<Key>& out);
  // True while an escape sequence or a UTF-8 character is incomplete.
  bool pending() const { return !sequence_.empty() || utf8_needed_ > 0; }
  // The escape timeout ran out: a lone ESC is the Esc key.
  void escape_timeout(std::vector<Key>& out);
  // Forgets any half-received sequence.
  void reset();

 private:
  void feed_plain(std::uint8_t byte, std::vector<Key>& out);
  void feed_sequence(std::uint8_t byte, std::vector<Key>& out);
  void feed_utf8(std::uint8_t byte, std::vector<Key>& out);
  void emit_char(char32_t ch, std::vector<Key>& out);

  KeyTable table_;
  bool utf8_;
  std::uint8_t interrupt_;
  std::string sequence_;  // an escape sequence in progress, ESC included
  char32_t utf8_value_ = 0;
  int utf8_needed_ = 0;
  char32_t utf8_min_ = 0;
};
