// SPDX-License-Identifier: MIT
// Which key each escape sequence a terminal sends stands for. The keys are
// one table, a row each, named by their terminfo capabilities with the PC
// scan codes beside them; the usual xterm, rxvt and Linux console forms are
// read from the same rows. Pure: a terminal's own description comes in
// through a lookup of its capabilities.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/key.h"

// Sequences a terminal's description gives, each with its key. Matched
// before the usual forms, so that the terminal's own word wins.
struct KeyTable {
  std::vector<std::pair<std::string, Key>> entries;
  // Takes escape sequences only; the first description of a sequence wins.
  void add(std::string sequence, Key key);
};

// The keys of a terminal as its description names them: `capability`
// gives the text of a string capability ("kcuu1", "kf13", "kLFT5" ...),
// or null when the terminal lacks it.
KeyTable key_table_from_terminfo(const char* (*capability)(const char* name));

// The keys held down with a cursor or function key, in the order of the
// PC's scan code tables.
enum class KeyModifier : std::uint8_t { Plain, Shift, Ctrl, Alt };

// The PC scan code of function key `n` (1-12) with a modifier: F1-F10 are
// 59-68 (Shift 84-93, Ctrl 94-103, Alt 104-113), F11 and F12 133-134 (Shift
// 135-136, Ctrl 137-138, Alt 139-140).
std::uint8_t function_key_scan(int n, KeyModifier modifier);

// What the PC keyboard gives for Alt and a typed character: no character
// and the scan code of the key for letters (either case), digits, minus and
// equals; a space for Alt-Space; nothing for any other key.
std::optional<Key> alt_key(std::uint8_t ch);

// The key a complete CSI ("ESC [") or SS3 ("ESC O") sequence stands for
// under the usual conventions, xterm's modifiers included; `body` is what
// follows the introducer, its final byte included. Nothing for a sequence
// that is no key.
std::optional<Key> escape_sequence_key(char introducer, std::string_view body);
