// SPDX-License-Identifier: MIT
// How the PC's sixteen text colours are drawn on a terminal, and on what
// background: the PC's screen was black, a terminal's may be light. Pure.
#pragma once

#include <cstdint>
#include <string_view>

enum class Background : std::uint8_t { Unknown, Dark, Light };

// A colour as a terminal draws it: its colour number (in ANSI order, or
// DEFAULT_FOREGROUND) and whether bold stands in for brightness.
struct TerminalColor {
  short number = 0;
  bool bold = false;
};

// The terminal's own default foreground colour, as curses names it.
inline constexpr short DEFAULT_FOREGROUND = -1;

// PC colour `pc` (0-15) on a terminal of `colors` colours (8, 16 or 256),
// bright ones as bold where there are only eight. No background is ever
// set: every colour is drawn on the terminal's own, so each must read on
// it.
// - Unknown background: the PC's white and light grey, which would not
//   show on a light one, are the terminal's default foreground (bold for
//   the white), which every theme keeps legible on its own background.
// - Light background: the PC's white, which stood out on its black
//   screen, is drawn black instead (plain), so that the key letters still
//   stand out from the dark grey text around them.
// - With 256 colours, terminals' own dark greys and blues differ (urxvt's
//   are too dark to read on black), so they are drawn in fixed values: on
//   a dark or unknown background the PC's own, as near as the palette
//   goes (#555555 as #5F5F5F, which reads on black and on white alike and
//   stands apart from either default foreground; #0000AA and #5555FF as
//   #0000AF and #5F5FFF); on a light one the dark grey as the grey ramp's
//   #808080 (black stands apart from it better) and the blues as they
//   are.
TerminalColor terminal_color(std::uint8_t pc, int colors, Background background);

// The background an answer to the colour query names (what follows "11;"):
// xterm's "rgb:R/G/B" with one to four hex digits each, or "#RRGGBB". Light
// when black text stands out on it more than white (by the WCAG contrast
// of their relative luminances); Unknown when it cannot be read.
Background background_of_color(std::string_view color);

// The background COLORFGBG names ("fg;bg", or "fg;default;bg" as rxvt sets
// it), read as vim reads it: colours 0 to 6 and 8 are dark, 7 and 9 to 15
// light; anything else is Unknown.
Background background_of_colorfgbg(const char* value);
