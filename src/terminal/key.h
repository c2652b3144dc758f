// SPDX-License-Identifier: MIT
// What the keyboard and the host can hand the console while it waits.
#pragma once

#include <cstdint>

enum class KeyKind : std::uint8_t {
  Char,    // a character: its code page 437 byte, or a control byte
  Scan,    // a key with no character: its PC scan code
  Break,   // the interrupt key (Ctrl-C), or SIGINT
  Signal,  // SIGTERM or SIGHUP arrived: value is the signal number
  Resize,  // the terminal changed size
  None,    // nothing happened (a wait that ran its course)
  Answer,  // the terminal answered a question: value is one of answer::
  Redraw,  // the terminal's colours turned out other than first thought
};

struct Key {
  KeyKind kind = KeyKind::None;
  std::uint8_t value = 0;
  bool operator==(const Key&) const = default;
};

inline constexpr Key char_key(std::uint8_t c) {
  return Key{KeyKind::Char, c};
}
inline constexpr Key scan_key(std::uint8_t code) {
  return Key{KeyKind::Scan, code};
}

// What the terminal answered (KeyKind::Answer's value).
namespace answer {
inline constexpr std::uint8_t DEVICE_ATTRIBUTES = 0;
inline constexpr std::uint8_t UNKNOWN_BACKGROUND = 1;  // a colour that cannot be read
inline constexpr std::uint8_t DARK_BACKGROUND = 2;
inline constexpr std::uint8_t LIGHT_BACKGROUND = 3;
}  // namespace answer

// The control bytes the keyboard gives that the key reader and the line
// editor act on, named once.
namespace ctrl {
inline constexpr std::uint8_t CTRL_A = 1;  // rubs out the whole line
inline constexpr std::uint8_t CTRL_C = 3;  // Ctrl-Break, unless the terminal's modes name another
inline constexpr std::uint8_t CTRL_D = 4;  // types one character again
inline constexpr std::uint8_t CTRL_F = 6;  // types the rest of the last line again
inline constexpr std::uint8_t BEL = 7;
inline constexpr std::uint8_t BACKSPACE = 8;
inline constexpr std::uint8_t ENTER = 13;
inline constexpr std::uint8_t CTRL_S = 19;  // rubs out one character, as Backspace
inline constexpr std::uint8_t ESC = 27;
inline constexpr std::uint8_t DEL = 0x7F;  // what most terminals send for Backspace
}  // namespace ctrl

// PC scan codes the program and its tests name; the key table's rows give
// the rest (the keys with Shift, Ctrl and Alt).
namespace scan {
inline constexpr std::uint8_t F1 = 59;
inline constexpr std::uint8_t F8 = F1 + 7;
inline constexpr std::uint8_t F9 = F1 + 8;
inline constexpr std::uint8_t F10 = F1 + 9;
inline constexpr std::uint8_t F11 = 133;
inline constexpr std::uint8_t F12 = F11 + 1;
inline constexpr std::uint8_t HOME = 71;
inline constexpr std::uint8_t UP = 72;
inline constexpr std::uint8_t PAGE_UP = 73;
inline constexpr std::uint8_t LEFT = 75;
inline constexpr std::uint8_t CENTER = 76;
inline constexpr std::uint8_t RIGHT = 77;
inline constexpr std::uint8_t END = 79;
inline constexpr std::uint8_t DOWN = 80;
inline constexpr std::uint8_t PAGE_DOWN = 81;
inline constexpr std::uint8_t INSERT = 82;
inline constexpr std::uint8_t DELETE = 83;
inline constexpr std::uint8_t SHIFT_TAB = 15;
inline constexpr std::uint8_t CTRL_AT = 3;
}  // namespace scan
