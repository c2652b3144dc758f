// SPDX-License-Identifier: MIT
#include "screens/screen_svg.h"

#include <cstdio>

namespace {

// A VGA text cell: 9 by 16 pixels.
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;

// The order matters: entry n + 8 is the bright form of entry n, which pc_colour relies on when it
// adds 8 for bold.
constexpr const char* kPalette[16] = {
    "#000000", "#AA0000", "#00AA00", "#AA5500", "#0000AA", "#AA00AA", "#00AAAA", "#AAAAAA",
    "#555555", "#FF5555", "#55FF55", "#FFFF55", "#5555FF", "#FF55FF", "#55FFFF", "#FFFFFF",
};

std::string hex_colour(int rgb) {
  // Room for "#", six digits and the terminating zero; the mask below keeps the number to six
  // digits.
  char s[8];
  std::snprintf(s, sizeof s, "#%06X", rgb & 0xFFFFFF);
  return s;
}

// The rest of the 256-colour palette, as xterm lays it out: a 6x6x6 cube,
// then 24 greys.
std::string extended_colour(int index) {
  // Expects an index from 16 to 255, as pc_colour takes the lower ones from kPalette. The greys
  // run from 8 (index 232) to 238 (index 255) in steps of 10.
  if (index >= 232) {
    const int grey = 8 + (index - 232) * 10;
    return hex_colour(grey << 16 | grey << 8 | grey);
  }
  // Red is the most significant base-6 digit, blue the least: index 208 gives 192, digits 5, 2, 0,
  // levels 255, 135, 0, so "#FF8700".
  const int cube = index - 16;
  auto level = [](int v) { return v == 0 ? 0 : 55 + v * 40; };
  return hex_colour(level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6));
}

// Works byte by byte, which leaves UTF-8 whole: the bytes of a multi-byte character are all above
// 0x7F and match no case.
void append_escaped(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

// The default colour is replaced before bold is looked at, so bold default text comes out as entry
// 15, white. Bold changes nothing for colours 8 and up.
std::string pc_colour(int fg, bool bold) {
  if (fg < 0) fg = 7;  // the default colour is the PC's light grey
  if (fg >= 256) return hex_colour(fg - 256);
  if (fg < 8 && bold) fg += 8;
  if (fg < 16) return kPalette[fg];
  return extended_colour(fg);
}

std::string screen_svg(const ScreenShot& shot, const std::string& title) {
  const int width = shot.cols * kCellWidth;
  const int height = shot.rows * kCellHeight;
  std::string out;
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
         " " + std::to_string(height) + "\" role=\"img\">\n";
  out += "<title>";
  append_escaped(out, title);
  out += "</title>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
  out +=
      "<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Consolas, monospace\" "
      "font-size=\"15\" xml:space=\"preserve\">\n";
  // Each run of cells in one colour is one text element, stretched to the
  // width of its cells so that every glyph stands in its own column whatever
  // the font's own width.
  for (int row = 1; row <= shot.rows; ++row) {
    int col = 1;
    while (col <= shot.cols) {
      // Runs are compared by final colour, so default text and plain colour 7 share one.
      const std::string colour = pc_colour(shot.at(col, row).fg, shot.at(col, row).bold);
      int end = col;
      bool blank = true;
      // The cell at col always matches, so end passes col and the outer loop advances.
      while (end <= shot.cols &&
             pc_colour(shot.at(end, row).fg, shot.at(end, row).bold) == colour) {
        blank = blank && shot.at(end, row).text == " ";
        ++end;
      }
      // A run that is not blank holds a cell other than a space, which stops both trimming loops
      // inside it.
      if (!blank) {
        // Blanks at either end of the run are left out.
        int first = col, last = end - 1;
        while (shot.at(first, row).text == " ") ++first;
        while (shot.at(last, row).text == " ") --last;
        std::string shown;
        for (int c = first; c <= last; ++c) shown += shot.at(c, row).text;
        out += "<text x=\"" + std::to_string((first - 1) * kCellWidth) + "\" y=\"" +
               std::to_string((row - 1) * kCellHeight + 12) + "\" textLength=\"" +
               std::to_string((last - first + 1) * kCellWidth) +
               "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" + colour + "\">";
        append_escaped(out, shown);
        out += "</text>\n";
      }
      col = end;
    }
  }
  out += "</g>\n";
  if (shot.cursor_visible && shot.cursor_col >= 1 && shot.cursor_col <= shot.cols &&
      shot.cursor_row >= 1 && shot.cursor_row <= shot.rows) {
    const ScreenCell& under = shot.at(shot.cursor_col, shot.cursor_row);
    // A bar two pixels high, one above the cell's bottom edge: row 8 spans 112 to 128, the bar 125
    // to 127.
    out += "<rect x=\"" + std::to_string((shot.cursor_col - 1) * kCellWidth) + "\" y=\"" +
           std::to_string(shot.cursor_row * kCellHeight - 3) + "\" width=\"" +
           std::to_string(kCellWidth) + "\" height=\"2\" fill=\"" +
           pc_colour(under.fg, under.bold) + "\"/>\n";
  }
  out += "</svg>\n";
  return out;
}
