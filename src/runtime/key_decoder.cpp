#include "runtime/key_decoder.h"

#include <cstdlib>

#include "runtime/cp437.h"

namespace {

// A sequence longer than this is noise (or a report nobody asked for).
constexpr std::size_t kMaxSequence = 32;

enum Base { UP, DOWN, LEFT, RIGHT, HOME, END, PGUP, PGDN, INS, DEL, CENTER, BASE_COUNT };

// Scan codes for {plain, shift, ctrl, alt}, as the PC BIOS gives them.
constexpr std::uint8_t kBaseScan[BASE_COUNT][4] = {
    {72, 72, 141, 152}, {80, 80, 145, 160}, {75, 75, 115, 155}, {77, 77, 116, 157},
    {71, 71, 119, 151}, {79, 79, 117, 159}, {73, 73, 132, 153}, {81, 81, 118, 161},
    {82, 82, 146, 162}, {83, 83, 147, 163}, {76, 76, 143, 76},
};

// xterm's modifier parameter: 1 + (shift 1 | alt 2 | ctrl 4).
int modifier_column(int param) {
  const int bits = param > 1 ? param - 1 : 0;
  if (bits & 4) return 2;
  if (bits & 2) return 3;
  if (bits & 1) return 1;
  return 0;
}

std::uint8_t function_scan(int n, int column) {  // n is 1..12
  if (n <= 10) {
    static constexpr std::uint8_t first[4] = {59, 84, 94, 104};
    return static_cast<std::uint8_t>(first[column] + n - 1);
  }
  static constexpr std::uint8_t f11[4] = {133, 135, 137, 139};
  return static_cast<std::uint8_t>(f11[column] + (n - 11));
}

// The function key number of a "CSI n ~" code, or 0.
int tilde_function(int code) {
  switch (code) {
    case 11:
      return 1;
    case 12:
      return 2;
    case 13:
      return 3;
    case 14:
      return 4;
    case 15:
      return 5;
    case 17:
      return 6;
    case 18:
      return 7;
    case 19:
      return 8;
    case 20:
      return 9;
    case 21:
      return 10;
    case 23:
      return 11;
    case 24:
      return 12;
    default:
      return 0;
  }
}

int tilde_base(int code) {
  switch (code) {
    case 1:
    case 7:
      return HOME;
    case 2:
      return INS;
    case 3:
      return DEL;
    case 4:
    case 8:
      return END;
    case 5:
      return PGUP;
    case 6:
      return PGDN;
    default:
      return -1;
  }
}

int letter_base(char c) {
  switch (c) {
    case 'A':
      return UP;
    case 'B':
      return DOWN;
    case 'C':
      return RIGHT;
    case 'D':
      return LEFT;
    case 'H':
      return HOME;
    case 'F':
      return END;
    case 'E':
    case 'G':
      return CENTER;
    default:
      return -1;
  }
}

// The key a CSI or SS3 sequence stands for under xterm's conventions; false
// for one that is no key. `body` is the sequence without ESC [ or ESC O.
bool decode_csi(char introducer, const std::string& body, Key* key) {
  if (body.empty()) return false;
  const char final = body.back();
  const std::string params = body.substr(0, body.size() - 1);
  // At most two numeric fields: the key's number and xterm's modifier.
  int field[2] = {1, 1};
  int fields = 0;
  int value = -1;
  for (std::size_t i = 0; i <= params.size(); ++i) {
    const char c = i < params.size() ? params[i] : ';';
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 9999) return false;
    } else if (c == ';') {
      if (fields == 2) return false;
      if (value >= 0) field[fields] = value;
      ++fields;
      value = -1;
    } else {
      return false;  // private markers and intermediates: not a key
    }
  }
  const int number = field[0];
  const int column = modifier_column(field[1]);

  if (introducer == 'O') {
    if (final == 'M') {
      *key = char_key(13);  // keypad Enter
      return true;
    }
    if (final >= 'j' && final <= 'y') {
      static constexpr char keypad[] = "*+,-./0123456789";
      *key = char_key(static_cast<std::uint8_t>(keypad[final - 'j']));
      return true;
    }
    if (final >= 'a' && final <= 'd') {  // rxvt's Ctrl-arrows
      static constexpr int bases[] = {UP, DOWN, RIGHT, LEFT};
      *key = scan_key(kBaseScan[bases[final - 'a']][2]);
      return true;
    }
  }
  if (introducer == '[' && final >= 'a' && final <= 'd') {  // rxvt's Shift-arrows
    static constexpr int bases[] = {UP, DOWN, RIGHT, LEFT};
    *key = scan_key(kBaseScan[bases[final - 'a']][1]);
    return true;
  }
  if (final == 'P' || final == 'Q' || final == 'R' || final == 'S') {
    *key = scan_key(function_scan(final - 'P' + 1, column));
    return true;
  }
  if (final == 'Z' && introducer == '[') {
    *key = scan_key(scan::SHIFT_TAB);
    return true;
  }
  const int letter = letter_base(final);
  if (letter >= 0) {
    *key = scan_key(kBaseScan[letter][column]);
    return true;
  }
  if (introducer == '[' && (final == '~' || final == '^' || final == '$' || final == '@')) {
    int col = column;
    if (final == '^' || final == '@') col = 2;
    if (final == '$') col = 1;
    if (const int fn = tilde_function(number); fn != 0) {
      *key = scan_key(function_scan(fn, col));
      return true;
    }
    if (const int base = tilde_base(number); base >= 0) {
      *key = scan_key(kBaseScan[base][col]);
      return true;
    }
  }
  return false;
}

}  // namespace

void KeyTable::add(std::string sequence, Key key) {
  if (sequence.size() < 2 || sequence[0] != '\x1b') return;  // only escape sequences
  for (auto& e : entries) {
    if (e.first == sequence) return;  // the first description of a sequence wins
  }
  entries.emplace_back(std::move(sequence), key);
}

KeyTable common_key_table() {
  KeyTable t;
  // The Linux console's F1-F5.
  t.add("\x1b[[A", scan_key(59));
  t.add("\x1b[[B", scan_key(60));
  t.add("\x1b[[C", scan_key(61));
  t.add("\x1b[[D", scan_key(62));
  t.add("\x1b[[E", scan_key(63));
  return t;
}

KeyDecoder::KeyDecoder(KeyTable table, bool utf8, std::uint8_t interrupt)
    : table_(std::move(table)), utf8_(utf8), interrupt_(interrupt) {}

void KeyDecoder::reset() {
  sequence_.clear();
  utf8_needed_ = 0;
}

void KeyDecoder::feed(std::uint8_t byte, std::vector<Key>& out) {
  if (byte == interrupt_) {
    reset();
    out.push_back(Key{KeyKind::Break, 0});
    return;
  }
  if (!sequence_.empty()) {
    feed_sequence(byte, out);
  } else if (utf8_needed_ > 0) {
    feed_utf8(byte, out);
  } else {
    feed_plain(byte, out);
  }
}

void KeyDecoder::feed_plain(std::uint8_t byte, std::vector<Key>& out) {
  if (byte == 27) {
    sequence_.assign(1, '\x1b');
  } else if (byte == 0) {
    out.push_back(scan_key(scan::CTRL_AT));  // Ctrl-@, as the PC gives it
  } else if (byte == 0x7F) {
    out.push_back(char_key(8));  // Backspace
  } else if (byte < 0x80) {
    out.push_back(char_key(byte));
  } else if (utf8_) {
    feed_utf8(byte, out);
  } else {
    emit_char(byte, out);
  }
}

void KeyDecoder::feed_sequence(std::uint8_t byte, std::vector<Key>& out) {
  sequence_.push_back(static_cast<char>(byte));
  bool prefix = false;
  for (const auto& [seq, key] : table_.entries) {
    if (seq == sequence_) {
      sequence_.clear();
      out.push_back(key);
      return;
    }
    if (seq.size() > sequence_.size() && seq.compare(0, sequence_.size(), sequence_) == 0) {
      prefix = true;
    }
  }
  if (prefix) return;

  if (sequence_.size() == 2) {
    if (byte == '[' || byte == 'O') return;
    // ESC followed by anything else: the Esc key, then that byte on its own.
    sequence_.clear();
    out.push_back(char_key(27));
    feed_plain(byte, out);
    return;
  }
  if (byte >= 0x20 && byte <= 0x3F) {
    if (sequence_.size() > kMaxSequence) sequence_.clear();
    return;
  }
  if (byte >= 0x40 && byte <= 0x7E) {
    Key key;
    const char introducer = sequence_[1];
    const std::string body = sequence_.substr(2);
    sequence_.clear();
    if (decode_csi(introducer, body, &key)) out.push_back(key);
    return;  // an unknown sequence is a key this program does not know
  }
  // A control or high byte breaks the sequence off: drop it, keep the byte.
  sequence_.clear();
  feed_plain(byte, out);
}

void KeyDecoder::feed_utf8(std::uint8_t byte, std::vector<Key>& out) {
  if (utf8_needed_ == 0) {
    if (byte >= 0xC2 && byte <= 0xDF) {
      utf8_value_ = byte & 0x1F;
      utf8_needed_ = 1;
      utf8_min_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      utf8_value_ = byte & 0x0F;
      utf8_needed_ = 2;
      utf8_min_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      utf8_value_ = byte & 0x07;
      utf8_needed_ = 3;
      utf8_min_ = 0x10000;
    }
    return;  // a stray continuation or an invalid lead byte is dropped
  }
  if ((byte & 0xC0) != 0x80) {
    utf8_needed_ = 0;  // the character was cut short: drop it, keep the byte
    feed(byte, out);
    return;
  }
  utf8_value_ = (utf8_value_ << 6) | (byte & 0x3F);
  if (--utf8_needed_ > 0) return;
  const char32_t ch = utf8_value_;
  if (ch < utf8_min_ || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return;
  emit_char(ch, out);
}

void KeyDecoder::emit_char(char32_t ch, std::vector<Key>& out) {
  if (auto b = unicode_to_cp437(ch)) out.push_back(char_key(*b));
}

void KeyDecoder::escape_timeout(std::vector<Key>& out) {
  if (!sequence_.empty()) {
    const std::string rest = sequence_.substr(1);
    sequence_.clear();
    out.push_back(char_key(27));
    for (unsigned char b : rest) feed(b, out);
  }
  if (utf8_needed_ > 0) utf8_needed_ = 0;
}
