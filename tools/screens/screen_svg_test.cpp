// SPDX-License-Identifier: MIT
#include "screens/screen_svg.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// One row of the colour table: a cell's fg and bold as pc_colour takes them, and the "#RRGGBB"
// string it must return, compared by content and with capital hex digits.
struct ColourCase {
  int fg;
  bool bold;
  const char* rgb;
};

TEST(PcColour, TheTerminalsSixteenColoursAreThePcsAndBoldLiftsTheDarkHalf) {
  // The cube's last index is 16 + 36*5 + 6*5 + 5 = 231, so the greys start at 232.
  const ColourCase cases[] = {
      {-1, false, "#AAAAAA"},              // default: light grey
      {1, false, "#AA0000"},               // red is the terminal's 1, not the PC's 4
      {3, false, "#AA5500"},               // brown, not dark yellow
      {4, false, "#0000AA"},               // blue
      {8, false, "#555555"},               // dark grey
      {12, false, "#5555FF"},              // light blue
      {4, true, "#5555FF"},                // bold blue shows as light blue
      {12, true, "#5555FF"},               // bold changes nothing in the bright half
      {256 + 0x123456, false, "#123456"},  // a direct colour as given
      {16, false, "#000000"},              // the colour cube's first corner
      {231, false, "#FFFFFF"},             // and its last
      {232, false, "#080808"},             // the darkest of the greys
  };
  for (const ColourCase& c : cases) {
    // EXPECT lets the loop go on after a mismatch, so the message has to name the case that
    // failed.
    EXPECT_EQ(pc_colour(c.fg, c.bold), c.rgb) << "fg " << c.fg << (c.bold ? " bold" : "");
  }
}

// Sizes the cells to cols * rows, which ScreenShot::at relies on; the cursor keeps its defaults,
// visible at 1,1.
ScreenShot blank_screen(int cols, int rows) {
  ScreenShot shot;
  shot.cols = cols;
  shot.rows = rows;
  shot.cells.assign(static_cast<std::size_t>(cols * rows), ScreenCell{});
  return shot;
}

// Writes one byte to a cell, so only ASCII works here: a longer UTF-8 character would be split
// over several cells. Nothing checks the bounds, and text past the last column runs on into the
// next row.
void put(ScreenShot& shot, int col, int row, const std::string& utf8_chars, int fg) {
  for (std::size_t i = 0; i < utf8_chars.size(); ++i) {
    shot.cells[static_cast<std::size_t>((row - 1) * shot.cols + col - 1 + static_cast<int>(i))] =
        ScreenCell{std::string(1, utf8_chars[i]), fg, false};
  }
}

// Returns the text elements in document order. The pattern needs a "<" in the content to be
// escaped, or the element is missed.
std::vector<std::string> text_elements(const std::string& svg) {
  static const std::regex element("<text [^>]*>[^<]*</text>");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
       it != std::sregex_iterator(); ++it) {
    found.push_back(it->str());
  }
  return found;
}

TEST(ScreenSvg, EachColourRunIsOneElementOnTheCellGridWithItsOuterBlanksLeftOut) {
  ScreenShot shot = blank_screen(10, 3);
  put(shot, 2, 2, "ab cd", 2);  // green, a blank inside
  put(shot, 7, 2, "<&", 1);     // red, straight after
  const std::vector<std::string> texts = text_elements(screen_svg(shot, "t"));
  // Stops the test here on a wrong count, before texts[0] and texts[1] are read.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0],
            "<text x=\"9\" y=\"28\" textLength=\"45\" lengthAdjust=\"spacingAndGlyphs\" "
            "fill=\"#00AA00\">ab cd</text>");
  EXPECT_EQ(texts[1],
            "<text x=\"54\" y=\"28\" textLength=\"18\" lengthAdjust=\"spacingAndGlyphs\" "
            "fill=\"#AA0000\">&lt;&amp;</text>");
}

TEST(ScreenSvg, TheCursorIsAnUnderlineInTheColourOfItsCell) {
  ScreenShot shot = blank_screen(10, 3);
  put(shot, 4, 3, "x", 12);
  shot.cursor_col = 4;
  shot.cursor_row = 3;
  const std::string svg = screen_svg(shot, "a <title> & more");
  // Cells are 9 by 16, so column 4 starts at 3*9 = 27 and row 3 spans 32 to 48; the underline
  // covers 45 to 47.
  EXPECT_NE(svg.find("<rect x=\"27\" y=\"45\" width=\"9\" height=\"2\" fill=\"#5555FF\"/>"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("<title>a &lt;title&gt; &amp; more</title>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("width=\"90\" height=\"48\""), std::string::npos) << svg;

  shot.cursor_visible = false;
  // The closing quote keeps the search from matching longer heights such as 25.
  EXPECT_EQ(screen_svg(shot, "t").find("height=\"2\""), std::string::npos);
}

}  // namespace
