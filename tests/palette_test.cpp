// SPDX-License-Identifier: MIT
#include "terminal/palette.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Palette, ThePcColoursInAnsiOrderBrightOnesBoldOnEightColours) {
  const struct {
    std::uint8_t pc;
    short sixteen;
    short eight;
    bool bold;
  } cases[] = {{0, 0, 0, false},  {1, 4, 4, false}, {4, 1, 1, false}, {6, 3, 3, false},
               {7, 7, 7, false},  {8, 8, 0, true},  {9, 12, 4, true}, {12, 9, 1, true},
               {14, 11, 3, true}, {15, 15, 7, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(terminal_color(c.pc, 16, Background::Dark).number, c.sixteen) << int(c.pc);
    EXPECT_FALSE(terminal_color(c.pc, 16, Background::Dark).bold) << int(c.pc);
    EXPECT_EQ(terminal_color(c.pc, 8, Background::Dark).number, c.eight) << int(c.pc);
    EXPECT_EQ(terminal_color(c.pc, 8, Background::Dark).bold, c.bold) << int(c.pc);
    // Where the background is not known, the same but for white and light
    // grey, the terminal's own foreground.
    if (c.pc != 7 && c.pc != 15) {
      EXPECT_EQ(terminal_color(c.pc, 16, Background::Unknown).number, c.sixteen) << int(c.pc);
      EXPECT_EQ(terminal_color(c.pc, 8, Background::Unknown).bold, c.bold) << int(c.pc);
    }
  }
}

// What the PC shows in white reads on any theme where the background is not
// known: the terminal's default foreground, bold where the PC's is bright.
TEST(Palette, OnAnUnknownBackgroundWhiteIsTheTerminalsOwnForeground) {
  for (const int colors : {8, 16, 256}) {
    EXPECT_EQ(terminal_color(15, colors, Background::Unknown).number, DEFAULT_FOREGROUND);
    EXPECT_TRUE(terminal_color(15, colors, Background::Unknown).bold) << colors;
    EXPECT_EQ(terminal_color(7, colors, Background::Unknown).number, DEFAULT_FOREGROUND);
    EXPECT_FALSE(terminal_color(7, colors, Background::Unknown).bold) << colors;
    EXPECT_EQ(terminal_color(15, colors, Background::Dark).number, colors == 8 ? 7 : 15);
  }
}

TEST(Palette, OnALightBackgroundWhiteIsDrawnBlackAndTheRestAsOnADarkOne) {
  for (const int colors : {8, 16}) {
    EXPECT_EQ(terminal_color(15, colors, Background::Light).number, 0) << colors;
    EXPECT_FALSE(terminal_color(15, colors, Background::Light).bold)
        << colors << ": dark grey is bold black where there are eight";
    // Only the numbers are compared here, not bold, and 15 is left out as the one colour that
    // changes.
    for (std::uint8_t pc = 0; pc < 15; ++pc) {
      EXPECT_EQ(terminal_color(pc, colors, Background::Light).number,
                terminal_color(pc, colors, Background::Dark).number)
          << int(pc);
    }
  }
}

// With 256 colours the grey and blues are fixed values, whatever the
// terminal's own: the PC's on dark and where the background is not known,
// the grey ramp's #808080 for the dark grey on light; the rest as the
// sixteen.
TEST(Palette, With256ColoursTheGreyAndBluesAreFixedValues) {
  const struct {
    std::uint8_t pc;
    short dark, light, unknown;
  } cases[] = {{8, 59, 244, 59}, {9, 63, 12, 63}, {1, 19, 4, 19},
               {4, 1, 1, 1},     {12, 9, 9, 9},   {15, 15, 0, DEFAULT_FOREGROUND}};
  for (const auto& c : cases) {
    EXPECT_EQ(terminal_color(c.pc, 256, Background::Dark).number, c.dark) << int(c.pc);
    EXPECT_EQ(terminal_color(c.pc, 256, Background::Light).number, c.light) << int(c.pc);
    EXPECT_EQ(terminal_color(c.pc, 256, Background::Unknown).number, c.unknown) << int(c.pc);
  }
}

// A channel may have one to four hex digits and is scaled by its width, so f and ffff are both
// full. The cut between dark and light lies somewhere above 4040 and no higher than 7f7f.
TEST(Background, OfTheTerminalsColourAnswer) {
  const struct {
    const char* color;
    Background background;
  } cases[] = {
      {"rgb:ffff/ffff/ffff", Background::Light},
      {"rgb:0000/0000/0000", Background::Dark},
      {"rgb:f/f/f", Background::Light},
      {"rgb:ff/ff/ff", Background::Light},
      {"#ffffff", Background::Light},
      {"#000000", Background::Dark},
      {"rgb:fdfd/f6f6/e3e3", Background::Light},  // Solarized light
      {"rgb:0000/2b2b/3636", Background::Dark},   // Solarized dark
      {"rgb:7f7f/7f7f/7f7f", Background::Light},  // mid grey: black reads better
      {"rgb:4040/4040/4040", Background::Dark},
      {"rgb:FFFF/FFFF/FFFF", Background::Light},
      {"rgb:ffff/ffff", Background::Unknown},
      {"rgb:fffff/0/0", Background::Unknown},
      {"rgb:zz/00/00", Background::Unknown},
      {"rgb://", Background::Unknown},
      {"rgb:ff/ff/ff/ff", Background::Unknown},
      {"white", Background::Unknown},
      {"", Background::Unknown},
      {"#fff", Background::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(background_of_color(c.color), c.background) << c.color;
}

// The last field is the background, so 0;default;15 is read as 15. Among the values tried, 7, 11
// and 15 are light while 0, 6 and 8 are dark.
TEST(Background, OfColorfgbgAsVimReadsIt) {
  const struct {
    const char* value;
    Background background;
  } cases[] = {
      {"0;15", Background::Light},         {"15;0", Background::Dark},
      {"0;default;15", Background::Light}, {"7;8", Background::Dark},
      {"0;7", Background::Light},          {"0;6", Background::Dark},
      {"0;11", Background::Light},         {"15;default", Background::Unknown},
      {"0;16", Background::Unknown},       {"0;", Background::Unknown},
      {"15", Background::Unknown},         {"0;1x", Background::Unknown},
      {"", Background::Unknown},           {nullptr, Background::Unknown},
  };
  for (const auto& c : cases) {
    // Streaming a null char pointer is undefined, so the unset case gets a label of its own.
    EXPECT_EQ(background_of_colorfgbg(c.value), c.background) << (c.value ? c.value : "(unset)");
  }
}

}  // namespace
