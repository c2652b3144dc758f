// SPDX-License-Identifier: MIT
#include "terminal/palette.h"

#include <string>

namespace {

// PC palette order to ANSI colour numbers.
constexpr short kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

constexpr std::uint8_t kBlue = 1;
constexpr std::uint8_t kLightGray = 7;
constexpr std::uint8_t kDarkGray = 8;
constexpr std::uint8_t kLightBlue = 9;
constexpr std::uint8_t kWhite = 15;

// Of the 256-colour palette: the grey ramp's #808080; the cube's #5F5F5F,
// #0000AF and #5F5FFF, the nearest to the PC's dark grey #555555 that
// reads on black and on white alike, and to its blues #0000AA and #5555FF.
constexpr short kRampGrey = 244;
constexpr short kPcDarkGrey = 59;
constexpr short kPcBlue = 19;
constexpr short kPcLightBlue = 63;

// One channel of "rgb:R/G/B" as a fraction of full: 1 to 4 hex digits, the
// largest value of that many digits being full.
bool read_channel(std::string_view digits, double* value) {
  if (digits.empty() || digits.size() > 4) return false;
  unsigned v = 0;
  for (const char c : digits) {
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return false;
    v = v * 16 + static_cast<unsigned>(d);
  }
  *value = static_cast<double>(v) / static_cast<double>((1u << (4 * digits.size())) - 1);
  return true;
}

bool read_rgb(std::string_view color, double rgb[3]) {
  if (color.size() == 7 && color[0] == '#') {
    for (int i = 0; i < 3; ++i) {
      if (!read_channel(color.substr(1 + 2 * i, 2), &rgb[i])) return false;
    }
    return true;
  }
  if (color.substr(0, 4) != "rgb:") return false;
  color.remove_prefix(4);
  for (int i = 0; i < 3; ++i) {
    const std::size_t slash = i < 2 ? color.find('/') : color.size();
    if (slash == std::string_view::npos) return false;
    if (!read_channel(color.substr(0, slash), &rgb[i])) return false;
    color.remove_prefix(i < 2 ? slash + 1 : slash);
  }
  return true;
}

// x to the power 2.4, for x from 0 to 1: x squared times the fifth root of
// x squared, found by Newton's method. The one power the program takes is
// not worth the maths library's share of its memory.
double power_2_4(double x) {
  const double a = x * x;
  if (a <= 0) return 0;
  double r = 1;  // from above, Newton's steps come down to the root
  for (int i = 0; i < 40; ++i) r -= (r * r * r * r * r - a) / (5 * r * r * r * r);
  return a * r;
}

// WCAG's relative luminance of an sRGB colour.
double relative_luminance(const double rgb[3]) {
  double linear[3];
  for (int i = 0; i < 3; ++i) {
    linear[i] = rgb[i] <= 0.04045 ? rgb[i] / 12.92 : power_2_4((rgb[i] + 0.055) / 1.055);
  }
  return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
}

}  // namespace

TerminalColor terminal_color(std::uint8_t pc, int colors, Background background) {
  pc &= 15;
  if (background == Background::Unknown && (pc == kWhite || pc == kLightGray)) {
    return TerminalColor{DEFAULT_FOREGROUND, pc == kWhite};
  }
  if (background == Background::Light && pc == kWhite) return TerminalColor{0, false};
  if (colors >= 256) {
    if (pc == kDarkGray) {
      return TerminalColor{background == Background::Light ? kRampGrey : kPcDarkGrey, false};
    }
    if (background != Background::Light && pc == kBlue) return TerminalColor{kPcBlue, false};
    if (background != Background::Light && pc == kLightBlue) {
      return TerminalColor{kPcLightBlue, false};
    }
  }
  if (colors >= 16) return TerminalColor{kAnsi[pc], false};
  return TerminalColor{static_cast<short>(kAnsi[pc] & 7), pc >= 8};
}

Background background_of_color(std::string_view color) {
  double rgb[3];
  if (!read_rgb(color, rgb)) return Background::Unknown;
  const double l = relative_luminance(rgb);
  const double black_contrast = (l + 0.05) / 0.05;
  const double white_contrast = 1.05 / (l + 0.05);
  return black_contrast > white_contrast ? Background::Light : Background::Dark;
}

Background background_of_colorfgbg(const char* value) {
  if (value == nullptr) return Background::Unknown;
  const std::string_view v = value;
  const std::size_t semicolon = v.rfind(';');
  if (semicolon == std::string_view::npos) return Background::Unknown;
  const std::string_view bg = v.substr(semicolon + 1);
  if (bg.empty() || bg.size() > 2) return Background::Unknown;
  int n = 0;
  for (const char c : bg) {
    if (c < '0' || c > '9') return Background::Unknown;
    n = n * 10 + (c - '0');
  }
  if (n > 15) return Background::Unknown;
  return n <= 6 || n == 8 ? Background::Dark : Background::Light;
}
