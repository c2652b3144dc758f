// SPDX-License-Identifier: MIT
#include "terminal/curses_screen.h"

#include <unistd.h>

// Curses goes first, endwin before delscreen, because it still uses the streams that are closed
// after it.
TerminalScreen::~TerminalScreen() {
  if (curses != nullptr) {
    if (open) endwin();
    delscreen(curses);
  }
  if (out != nullptr) std::fclose(out);
  if (in != nullptr) std::fclose(in);
  if (fd >= 0) ::close(fd);
}

const char* terminfo_string(const char* cap) {
  const char* s = tigetstr(cap);
  // tigetstr gives -1 for a name that is no string capability, and null for one the terminal
  // lacks.
  if (s == nullptr || s == reinterpret_cast<const char*>(-1) || *s == '\0') return nullptr;
  return s;
}

bool has_string(const char* cap) {
  return terminfo_string(cap) != nullptr;
}

std::string with_padding(const char* text) {
  // The tputs callback takes no context, so a static pointer carries the target; calls must not
  // overlap.
  static std::string* sink = nullptr;
  std::string out;
  sink = &out;
  tputs(text, 1, [](int c) {
    sink->push_back(static_cast<char>(c));
    return c;
  });
  sink = nullptr;
  return out;
}

TerminalColor drawn_color(const TerminalScreen& t, std::uint8_t pc) {
  return terminal_color(pc, t.colors, t.default_bg ? t.background : Background::Dark);
}

void set_color_pairs(const TerminalScreen& t) {
  if (t.colors == 0) return;
  for (int i = 0; i < 16; ++i) {
    const short fg = drawn_color(t, static_cast<std::uint8_t>(i)).number;
    // Curses reserves pair 0, so colour 7 takes pair 8; -1 stands for the terminal's own
    // background.
    init_pair(static_cast<short>(i + 1), fg, t.default_bg ? -1 : COLOR_BLACK);
  }
}
