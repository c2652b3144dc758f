#include "terminal/key_decoder.h"

#include <string_view>
#include <utility>

#include "text/cp437.h"

namespace {

// A sequence longer than this is noise (or a report nobody asked for): it
// is read up to its final byte and dropped.
constexpr std::size_t kMaxSequence = 32;

enum Base { UP, DOWN, LEFT, RIGHT, HOME, END, PGUP, PGDN, INS, DEL, CENTER, BASE_COUNT };

// Scan codes for {plain, shift, ctrl, alt}, as the PC BIOS gives them.
constexpr std::uint8_t kBaseScan[BASE_COUNT][4] = {
    {72, 72, 141, 152}, {80, 80, 145, 160}, {75, 75, 115, 155}, {77, 77, 116, 157},
    {71, 71, 119, 151}, {79, 79, 117, 159}, {73, 73, 132, 153}, {81, 81, 118, 161},
    {82, 82, 146, 162}, {83, 83, 147, 163}, {76, 76, 143, 76},
};

Key base_key(int base, KeyModifier modifier) {
  return scan_key(kBaseScan[base][static_cast<int>(modifier)]);
}

// xterm's modifier parameter: 1 + (shift 1 | alt 2 | ctrl 4). The PC has
// one scan code per key and modifier; Ctrl wins over Alt, Alt over Shift.
KeyModifier modifier_of(int param) {
  const int bits = param > 1 ? param - 1 : 0;
  if (bits & 4) return KeyModifier::Ctrl;
  if (bits & 2) return KeyModifier::Alt;
  if (bits & 1) return KeyModifier::Shift;
  return KeyModifier::Plain;
}

struct CodeTo {
  int code;
  int value;
};

// "CSI n ~": the function keys' numbers, then the editing keys'.
constexpr CodeTo kTildeFunction[] = {{11, 1}, {12, 2}, {13, 3}, {14, 4},  {15, 5},  {17, 6},
                                     {18, 7}, {19, 8}, {20, 9}, {21, 10}, {23, 11}, {24, 12}};
constexpr CodeTo kTildeBase[] = {{1, HOME}, {7, HOME}, {2, INS},  {3, DEL},
                                 {4, END},  {8, END},  {5, PGUP}, {6, PGDN}};
// "CSI final" and "SS3 final": the cursor keys and their kin.
constexpr CodeTo kLetterBase[] = {{'A', UP},   {'B', DOWN}, {'C', RIGHT},  {'D', LEFT},
                                  {'H', HOME}, {'F', END},  {'E', CENTER}, {'G', CENTER}};

template <std::size_t N>
int look_up(const CodeTo (&table)[N], int code) {
  for (const CodeTo& e : table) {
    if (e.code == code) return e.value;
  }
  return -1;
}

// The numbers of a CSI or SS3 sequence under xterm's conventions.
struct CsiParams {
  int number = 1;    // the key's number
  int modifier = 1;  // xterm's modifier parameter
  char final = 0;
};

// Reads at most two numeric fields and the final byte of `body` (the
// sequence without ESC [ or ESC O); false for a form that is no key
// (private markers, intermediates, more fields, huge numbers).
bool read_csi_params(std::string_view body, CsiParams* p) {
  if (body.empty()) return false;
  p->final = body.back();
  const std::string_view params = body.substr(0, body.size() - 1);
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
      return false;
    }
  }
  p->number = field[0];
  p->modifier = field[1];
  return true;
}

// The key an SS3 sequence of the keypad or rxvt stands for.
bool ss3_key(char final, Key* key) {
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
    *key = base_key(bases[final - 'a'], KeyModifier::Ctrl);
    return true;
  }
  return false;
}

// The key a CSI or SS3 sequence stands for; false for one that is no key.
bool csi_key(char introducer, const CsiParams& p, Key* key) {
  const char final = p.final;
  const KeyModifier modifier = modifier_of(p.modifier);
  if (introducer == 'O' && ss3_key(final, key)) return true;
  if (introducer == '[' && final >= 'a' && final <= 'd') {  // rxvt's Shift-arrows
    static constexpr int bases[] = {UP, DOWN, RIGHT, LEFT};
    *key = base_key(bases[final - 'a'], KeyModifier::Shift);
    return true;
  }
  if (final >= 'P' && final <= 'S') {
    *key = scan_key(function_key_scan(final - 'P' + 1, modifier));
    return true;
  }
  if (final == 'Z' && introducer == '[') {
    *key = scan_key(scan::SHIFT_TAB);
    return true;
  }
  if (const int base = look_up(kLetterBase, final); base >= 0) {
    *key = base_key(base, modifier);
    return true;
  }
  if (introducer != '[') return false;
  // rxvt marks Shift with '$', Ctrl with '^' and both with '@'.
  KeyModifier tilde_modifier = modifier;
  if (final == '^' || final == '@') {
    tilde_modifier = KeyModifier::Ctrl;
  } else if (final == '$') {
    tilde_modifier = KeyModifier::Shift;
  } else if (final != '~') {
    return false;
  }
  if (const int fn = look_up(kTildeFunction, p.number); fn > 0) {
    *key = scan_key(function_key_scan(fn, tilde_modifier));
    return true;
  }
  if (const int base = look_up(kTildeBase, p.number); base >= 0) {
    *key = base_key(base, tilde_modifier);
    return true;
  }
  return false;
}

bool printable(std::uint8_t b) {
  return b >= 0x20 && b <= 0x7E;
}

}  // namespace

std::uint8_t function_key_scan(int n, KeyModifier modifier) {
  const int m = static_cast<int>(modifier);
  if (n <= 10) {
    static constexpr std::uint8_t first[4] = {59, 84, 94, 104};
    return static_cast<std::uint8_t>(first[m] + n - 1);
  }
  static constexpr std::uint8_t f11[4] = {133, 135, 137, 139};
  return static_cast<std::uint8_t>(f11[m] + (n - 11));
}

std::optional<Key> alt_key(std::uint8_t ch) {
  // The PC's keys in scan code order, each row from its first code.
  static constexpr struct {
    std::string_view keys;
    std::uint8_t first;
  } kRows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}, {"1234567890-=", 120}};
  if (ch == ' ') return char_key(' ');
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<std::uint8_t>(ch - 'A' + 'a');
  for (const auto& row : kRows) {
    if (const auto at = row.keys.find(static_cast<char>(ch)); at != std::string_view::npos) {
      return scan_key(static_cast<std::uint8_t>(row.first + at));
    }
  }
  return std::nullopt;
}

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

KeyDecoder::KeyDecoder(KeyTable table, bool utf8, std::uint8_t interrupt, bool meta_bit)
    : table_(std::move(table)), utf8_(utf8), meta_bit_(meta_bit), interrupt_(interrupt) {}

void KeyDecoder::reset() {
  sequence_.clear();
  overlong_ = false;
  utf8_needed_ = 0;
}

int KeyDecoder::wait_ms(std::uint64_t now_ms) const {
  if (!pending()) return -1;
  const std::uint64_t deadline = started_ms_ + ESCAPE_TIMEOUT_MS;
  return now_ms >= deadline ? 0 : static_cast<int>(deadline - now_ms);
}

void KeyDecoder::expire(std::uint64_t now_ms, std::vector<Key>& out) {
  if (pending() && wait_ms(now_ms) == 0) flush(out);
}

void KeyDecoder::feed(std::uint8_t byte, std::uint64_t now_ms, std::vector<Key>& out) {
  expire(now_ms, out);
  if (byte == interrupt_) {
    reset();
    out.push_back(Key{KeyKind::Break, 0});
    return;
  }
  now_ms_ = now_ms;
  dispatch(byte, out);
}

void KeyDecoder::dispatch(std::uint8_t byte, std::vector<Key>& out) {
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
    started_ms_ = now_ms_;  // the sequence is timed from its first byte
  } else if (byte == 0) {
    out.push_back(scan_key(scan::CTRL_AT));  // Ctrl-@, as the PC gives it
  } else if (byte == 0x7F) {
    out.push_back(char_key(8));  // Backspace
  } else if (byte < 0x80) {
    out.push_back(char_key(byte));
  } else if (utf8_) {
    feed_utf8(byte, out);
  } else if (meta_bit_) {
    // Alt with a key that has no PC Alt code gives nothing, as on the PC.
    const auto low = static_cast<std::uint8_t>(byte & 0x7F);
    if (printable(low)) emit_alt(low, out);
  } else {
    emit_char(byte, out);
  }
}

void KeyDecoder::feed_sequence(std::uint8_t byte, std::vector<Key>& out) {
  if (overlong_) {
    if (byte >= 0x20 && byte <= 0x3F) return;  // still its parameters
    reset();
    if (byte < 0x40 || byte > 0x7E) feed_plain(byte, out);  // a control or high byte ends it
    return;
  }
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
    if (byte == '[' || byte == 'O') return;  // CSI or SS3, or Alt-[ / Alt-O if nothing follows
    sequence_.clear();
    if (printable(byte)) {
      emit_alt(byte, out);  // ESC and a character together: Alt and that key
    } else {
      out.push_back(char_key(27));  // the Esc key, then that byte on its own
      feed_plain(byte, out);
    }
    return;
  }
  // rxvt ends its Shift forms ("CSI 2 $") with a byte that is otherwise a
  // parameter: after digits alone it ends the sequence.
  const bool rxvt_shift = byte == '$' && sequence_[1] == '[' && sequence_.size() > 3 &&
                          sequence_.find_first_not_of("0123456789", 2) == sequence_.size() - 1;
  if (byte >= 0x20 && byte <= 0x3F && !rxvt_shift) {
    if (sequence_.size() > kMaxSequence) {
      sequence_.resize(2);  // what is left is only read to its end
      overlong_ = true;
    }
    return;
  }
  if ((byte >= 0x40 && byte <= 0x7E) || rxvt_shift) {
    Key key;
    CsiParams params;
    const char introducer = sequence_[1];
    const bool known = read_csi_params(std::string_view(sequence_).substr(2), &params) &&
                       csi_key(introducer, params, &key);
    sequence_.clear();
    if (known) out.push_back(key);
    return;  // an unknown sequence is a key this program does not know
  }
  // A control or high byte breaks the sequence off: drop it, keep the byte.
  sequence_.clear();
  feed_plain(byte, out);
}

void KeyDecoder::feed_utf8(std::uint8_t byte, std::vector<Key>& out) {
  if (utf8_needed_ == 0) {
    started_ms_ = now_ms_;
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
    feed_plain(byte, out);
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

void KeyDecoder::emit_alt(std::uint8_t ch, std::vector<Key>& out) {
  if (auto key = alt_key(ch)) out.push_back(*key);
}

void KeyDecoder::flush(std::vector<Key>& out) {
  utf8_needed_ = 0;  // a UTF-8 character cut short is dropped
  if (overlong_) {
    reset();
    return;
  }
  if (sequence_.empty()) return;
  // What came is taken as it stands: ESC alone is the Esc key, ESC and a
  // character Alt and that key, and anything after them typed on its own.
  const std::string rest = sequence_.substr(1);
  sequence_.clear();
  if (rest.empty()) {
    out.push_back(char_key(27));
    return;
  }
  const auto second = static_cast<std::uint8_t>(rest[0]);
  if (printable(second)) {
    emit_alt(second, out);
  } else {
    out.push_back(char_key(27));
    feed_plain(second, out);
  }
  for (std::size_t i = 1; i < rest.size(); ++i) dispatch(static_cast<std::uint8_t>(rest[i]), out);
  if (pending()) flush(out);
}
