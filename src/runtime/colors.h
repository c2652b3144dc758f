// Foreground colour numbers of the 16-colour PC text palette.
#pragma once

#include <cstdint>

enum Color : std::uint8_t {
  BLACK = 0,
  BLUE = 1,
  GREEN = 2,
  CYAN = 3,
  RED = 4,
  MAGENTA = 5,
  BROWN = 6,
  LIGHT_GRAY = 7,
  DARK_GRAY = 8,
  LIGHT_BLUE = 9,
  LIGHT_GREEN = 10,
  LIGHT_CYAN = 11,
  LIGHT_RED = 12,
  LIGHT_MAGENTA = 13,
  YELLOW = 14,
  WHITE = 15,
};

// The colour a cell has before the program sets one: whatever the
// terminal shows by default. The console starts in it, as the PC took
// its colours from the cell under the cursor.
inline constexpr std::uint8_t DEFAULT_COLOR = 0xFF;
