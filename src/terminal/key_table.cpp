// SPDX-License-Identifier: MIT
#include "terminal/key_table.h"

#include <array>
#include <string>

namespace {

// The PC's scan codes of one key: plain, with Shift, with Ctrl, with Alt
// (KeyModifier's order).
using PcScans = std::array<std::uint8_t, 4>;

// The cursor and editing keys, one row each, as tmux's tty-keys.c lists
// them: the terminfo capability of the plain key; the stem of the
// capabilities of its modified forms (see kModifierNames); the final bytes
// of its usual "CSI final" and "SS3 final" forms and the numbers of its
// "CSI n ~" forms; and the scan codes the PC gives for it.
struct EditKey {
  const char* cap;
  const char* modified;  // null: terminfo names no modified form
  std::string_view finals;
  std::array<int, 2> tilde;  // 0: none
  PcScans scan;
};

constexpr EditKey kEditKeys[] = {
    // terminfo  modified  finals  CSI n ~   plain shift ctrl alt
    {"kcuu1", "kUP", "A", {0, 0}, {scan::UP, scan::UP, 141, 152}},              // Up
    {"kcud1", "kDN", "B", {0, 0}, {scan::DOWN, scan::DOWN, 145, 160}},          // Down
    {"kcuf1", "kRIT", "C", {0, 0}, {scan::RIGHT, scan::RIGHT, 116, 157}},       // Right
    {"kcub1", "kLFT", "D", {0, 0}, {scan::LEFT, scan::LEFT, 115, 155}},         // Left
    {"khome", "kHOM", "H", {1, 7}, {scan::HOME, scan::HOME, 119, 151}},         // Home
    {"kend", "kEND", "F", {4, 8}, {scan::END, scan::END, 117, 159}},            // End
    {"kpp", "kPRV", "", {5, 0}, {scan::PAGE_UP, scan::PAGE_UP, 132, 153}},      // Page Up
    {"knp", "kNXT", "", {6, 0}, {scan::PAGE_DOWN, scan::PAGE_DOWN, 118, 161}},  // Page Down
    {"kich1", "kIC", "", {2, 0}, {scan::INSERT, scan::INSERT, 146, 162}},       // Insert
    {"kdch1", "kDC", "", {3, 0}, {scan::DELETE, scan::DELETE, 147, 163}},       // Delete
    {"kb2",
     nullptr,
     "EG",
     {0, 0},
     {scan::CENTER, scan::CENTER, 143, scan::CENTER}},  // the keypad's centre
};

// The function keys, F1 to F12 in order: the terminfo capability, the
// number of the "CSI n ~" form (the VT220's, gaps and all), the final byte
// of the "SS3 final" form of F1-F4 (xterm sends it after CSI too, with a
// modifier) and the Linux console's "CSI [ letter" of F1-F5. Their scan
// codes, and those of their modified forms, follow function_key_scan.
struct FunctionKey {
  const char* cap;
  int tilde;
  char ss3;     // 0: none
  char linux_;  // 0: none
};

constexpr FunctionKey kFunctionKeys[] = {
    // terminfo  CSI n ~  SS3  Linux
    {"kf1", 11, 'P', 'A'}, {"kf2", 12, 'Q', 'B'}, {"kf3", 13, 'R', 'C'}, {"kf4", 14, 'S', 'D'},
    {"kf5", 15, 0, 'E'},   {"kf6", 17, 0, 0},     {"kf7", 18, 0, 0},     {"kf8", 19, 0, 0},
    {"kf9", 20, 0, 0},     {"kf10", 21, 0, 0},    {"kf11", 23, 0, 0},    {"kf12", 24, 0, 0},
};

// Keys with one form only.
struct OtherKey {
  const char* cap;
  char introducer;
  char final;
  Key key;
};

constexpr OtherKey kOtherKeys[] = {
    {"kcbt", '[', 'Z', scan_key(scan::SHIFT_TAB)},
    {"kent", 'O', 'M', char_key(ctrl::ENTER)},  // the keypad's
};

// How terminfo names a key held with a modifier: an editing key's stem with
// xterm's modifier parameter as a digit (none for Shift), a function key's
// number moved on by twelves (xterm's numbering, which most descriptions
// follow).
struct ModifierName {
  KeyModifier modifier;
  const char* digit;
  int function_offset;
};

constexpr ModifierName kModifierNames[] = {
    {KeyModifier::Shift, "", 12},
    {KeyModifier::Ctrl, "5", 24},
    {KeyModifier::Alt, "3", 48},
};

Key edit_key(const EditKey& k, KeyModifier modifier) {
  return scan_key(k.scan[static_cast<int>(modifier)]);
}

Key function_key(std::size_t index, KeyModifier modifier) {
  return scan_key(function_key_scan(static_cast<int>(index) + 1, modifier));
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

// The numbers of a CSI or SS3 sequence under xterm's conventions.
struct CsiParams {
  int number = 1;    // the key's number
  int modifier = 1;  // xterm's modifier parameter
  char final = 0;
};

// Reads at most two numeric fields and the final byte of `body`; false for
// a form that is no key (private markers, intermediates, more fields, huge
// numbers).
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

// A key by its final byte: an editing key's letter, F1-F4's SS3 letter, or
// a key of one form.
std::optional<Key> key_by_final(char introducer, char final, KeyModifier modifier) {
  for (const OtherKey& k : kOtherKeys) {
    if (k.introducer == introducer && k.final == final) return k.key;
  }
  for (std::size_t i = 0; i < std::size(kFunctionKeys); ++i) {
    if (kFunctionKeys[i].ss3 == final) return function_key(i, modifier);
  }
  for (const EditKey& k : kEditKeys) {
    if (k.finals.find(final) != std::string_view::npos) return edit_key(k, modifier);
  }
  return std::nullopt;
}

// A key by the number of its "CSI n ~" form.
std::optional<Key> key_by_number(int number, KeyModifier modifier) {
  for (std::size_t i = 0; i < std::size(kFunctionKeys); ++i) {
    if (kFunctionKeys[i].tilde == number) return function_key(i, modifier);
  }
  for (const EditKey& k : kEditKeys) {
    if (k.tilde[0] == number || k.tilde[1] == number) return edit_key(k, modifier);
  }
  return std::nullopt;
}

// rxvt sends the cursor keys' final letters in lower case: after CSI with
// Shift, after SS3 with Ctrl.
std::optional<Key> rxvt_cursor_key(char introducer, char final) {
  if (final < 'a' || final > 'd') return std::nullopt;
  const char upper = static_cast<char>(final - 'a' + 'A');
  for (const EditKey& k : kEditKeys) {
    if (k.finals == std::string_view(&upper, 1)) {
      return edit_key(k, introducer == '[' ? KeyModifier::Shift : KeyModifier::Ctrl);
    }
  }
  return std::nullopt;
}

// The keypad in application mode sends "SS3 j" to "SS3 y" for its
// characters "*" to "9", in ASCII order.
std::optional<Key> keypad_character(char final) {
  if (final < 'j' || final > 'y') return std::nullopt;
  return char_key(static_cast<std::uint8_t>(final - 'j' + '*'));
}

std::optional<Key> linux_function_key(char letter) {
  for (std::size_t i = 0; i < std::size(kFunctionKeys); ++i) {
    if (kFunctionKeys[i].linux_ == letter) return function_key(i, KeyModifier::Plain);
  }
  return std::nullopt;
}

}  // namespace

void KeyTable::add(std::string sequence, Key key) {
  if (sequence.size() < 2 || sequence[0] != '\x1b') return;  // only escape sequences
  for (auto& e : entries) {
    if (e.first == sequence) return;
  }
  entries.emplace_back(std::move(sequence), key);
}

KeyTable key_table_from_terminfo(const char* (*capability)(const char* name)) {
  KeyTable t;
  auto add = [&](const std::string& cap, Key key) {
    if (const char* s = capability(cap.c_str())) t.add(s, key);
  };
  for (const EditKey& k : kEditKeys) {
    add(k.cap, edit_key(k, KeyModifier::Plain));
    if (k.modified == nullptr) continue;
    for (const ModifierName& m : kModifierNames) {
      add(std::string(k.modified) + m.digit, edit_key(k, m.modifier));
    }
  }
  for (const OtherKey& k : kOtherKeys) add(k.cap, k.key);
  for (std::size_t i = 0; i < std::size(kFunctionKeys); ++i) {
    add(kFunctionKeys[i].cap, function_key(i, KeyModifier::Plain));
    for (const ModifierName& m : kModifierNames) {
      add("kf" + std::to_string(i + 1 + m.function_offset), function_key(i, m.modifier));
    }
  }
  return t;
}

std::uint8_t function_key_scan(int n, KeyModifier modifier) {
  const int m = static_cast<int>(modifier);
  if (n <= 10) {
    static constexpr std::uint8_t first[4] = {scan::F1, 84, 94, 104};
    return static_cast<std::uint8_t>(first[m] + n - 1);
  }
  static constexpr std::uint8_t f11[4] = {scan::F11, 135, 137, 139};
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

std::optional<Key> escape_sequence_key(char introducer, std::string_view body) {
  if (introducer == '[' && body.size() == 2 && body[0] == '[') return linux_function_key(body[1]);
  CsiParams p;
  if (!read_csi_params(body, &p)) return std::nullopt;
  const char final = p.final;
  if (introducer == 'O') {
    if (auto key = keypad_character(final)) return key;
  }
  if (auto key = rxvt_cursor_key(introducer, final)) return key;
  const KeyModifier modifier = modifier_of(p.modifier);
  if (auto key = key_by_final(introducer, final, modifier)) return key;
  if (introducer != '[') return std::nullopt;
  // rxvt marks Shift with '$', Ctrl with '^' and both with '@'.
  KeyModifier tilde_modifier = modifier;
  if (final == '^' || final == '@') {
    tilde_modifier = KeyModifier::Ctrl;
  } else if (final == '$') {
    tilde_modifier = KeyModifier::Shift;
  } else if (final != '~') {
    return std::nullopt;
  }
  return key_by_number(p.number, tilde_modifier);
}
