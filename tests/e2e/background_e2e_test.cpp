// SPDX-License-Identifier: MIT
// The screens on a terminal with a light background, whatever it says of
// it: every character keeps a contrast of at least 2.5 to 1 against what is
// behind it (WCAG's formula, with the terminal's default colours), and the
// key letters still stand out from the text around them. Where the
// terminal does not say its background, the same holds on white and on
// black alike, and no cell has a background of its own; on a dark one the
// colours are the PC's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/orvek_session.h"
#include "support/screen_texts.h"
#include "support/temp_dir.h"
#include "support/test_name.h"

namespace {

// xterm's default colours, 0 to 15, as 0xRRGGBB.
constexpr std::uint32_t kXterm[16] = {0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd,
                                      0x00cdcd, 0xe5e5e5, 0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00,
                                      0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff};
// urxvt's, whose dark grey is darker.
constexpr std::uint32_t kUrxvt[16] = {0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000cd, 0xcd00cd,
                                      0x00cdcd, 0xfaebd7, 0x4d4d4d, 0xff0000, 0x00ff00, 0xffff00,
                                      0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};
// The sixteen colours of the terminal a test stands for.
const std::uint32_t* sixteen = kXterm;

// The theme a test stands for: its background and default text colour,
// black on white unless a test says otherwise.
std::uint32_t ground = 0xffffff;
std::uint32_t ink = 0x000000;
constexpr const char* kWhiteAnswer = "rgb:ffff/ffff/ffff";

// A colour of xterm's 256 as 0xRRGGBB: the sixteen, the 6x6x6 cube, the
// grey ramp.
std::uint32_t xterm_color(int n) {
  if (n < 16) return sixteen[n];
  if (n < 232) {
    const int i = n - 16;
    auto level = [](int v) { return static_cast<std::uint32_t>(v == 0 ? 0 : 55 + 40 * v); };
    return level(i / 36) << 16 | level(i / 6 % 6) << 8 | level(i % 6);
  }
  const auto grey = static_cast<std::uint32_t>(8 + 10 * (n - 232));
  return grey << 16 | grey << 8 | grey;
}

double luminance(std::uint32_t rgb) {
  double sum = 0;
  const double weight[3] = {0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; ++i) {
    const double c = ((rgb >> (16 - 8 * i)) & 0xff) / 255.0;
    sum += weight[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}

double contrast(std::uint32_t a, std::uint32_t b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colours a cell's character and its background are drawn in on the
// light terminal; bold does not brighten on a terminal of 256 colours.
std::uint32_t drawn(int color, std::uint32_t default_color) {
  if (color < 0) return default_color;
  if (color < 256) return xterm_color(color);
  return static_cast<std::uint32_t>(color - 256);
}
std::uint32_t drawn(const CellInfo& c) {
  return drawn(c.fg, ink);
}
std::uint32_t behind(const CellInfo& c) {
  return drawn(c.bg, ground);
}

// Each character that does not read on its background, as "col,row 'x' 1.0:1".
std::vector<std::string> illegible(const PtyTerminal& t) {
  std::vector<std::string> found;
  for (int row = 1; row <= t.rows(); ++row) {
    for (int col = 1; col <= t.cols(); ++col) {
      const CellInfo c = t.cell(col, row);
      if (c.text == " ") continue;
      const double ratio = contrast(drawn(c), behind(c));
      if (ratio < 2.5) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d,%d '%s' %.2f:1", col, row, c.text.c_str(), ratio);
        found.push_back(buf);
      }
    }
  }
  return found;
}

// A key letter (or bracket) and a letter of the text beside it.
struct Emphasis {
  int col, row;
  int text_col;
};

// Each key letter that does not stand out from its text: in the same colour,
// or fainter against the background.
std::vector<std::string> faint_keys(const PtyTerminal& t, const std::vector<Emphasis>& keys) {
  std::vector<std::string> found;
  for (const Emphasis& k : keys) {
    const CellInfo key_cell = t.cell(k.col, k.row), text_cell = t.cell(k.text_col, k.row);
    const std::uint32_t key = drawn(key_cell), text = drawn(text_cell);
    // Apart from the text: in another colour, no fainter on its background,
    // and, on the same background, by a contrast of 3 at least.
    const bool same_ground = behind(key_cell) == behind(text_cell);
    if (key == text || contrast(key, behind(key_cell)) < contrast(text, behind(text_cell)) ||
        (same_ground && contrast(key, text) < 3)) {
      found.push_back(std::to_string(k.col) + "," + std::to_string(k.row) + " '" +
                      t.cell(k.col, k.row).text + "'");
    }
  }
  return found;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& e : v) s += e + "; ";
  return s;
}

// Waits for the screen to read well (the colours change once the terminal
// has answered), then says what does not.
void expect_legible(PtyTerminal& t, const std::string& screen,
                    const std::vector<Emphasis>& keys = {}) {
  t.wait_for([&] { return illegible(t).empty() && faint_keys(t, keys).empty(); }, 5000);
  EXPECT_EQ(joined(illegible(t)), "") << screen;
  EXPECT_EQ(joined(faint_keys(t, keys)), "") << screen << ": key letters that do not stand out";
}

const std::vector<Emphasis> kMenuKeys = {{2, 4, 5}, {2, 5, 5}, {2, 6, 5}};
const std::vector<Emphasis> kConfigurationKeys = {
    {2, 4, 5}, {2, 5, 5}, {2, 6, 5}, {2, 7, 5}, {2, 8, 5}};
const std::vector<Emphasis> kQuitKeys = {{19, 10, 1}, {23, 10, 1}};

// A white terminal, and what it says of its colours.
struct WhiteTerminal {
  const char* what;
  const char* term;
  const char* answer;  // "" for none
  int answer_after_attributes_ms;
  const std::uint32_t* colors;
};

void PrintTo(const WhiteTerminal& c, std::ostream* os) {
  *os << c.what;
}

class OnWhite : public testing::TestWithParam<WhiteTerminal> {};

// Every screen in turn, each looked at by `check` once it stands: the
// menu, the settings missing, the configuration screen and its dialogues,
// the install, the quit question and Ctrl-C.
void walk_the_screens(OrvekSession& s,
                      const std::function<void(const std::string& screen,
                                               const std::vector<Emphasis>& keys)>& check) {
  PtyTerminal& t = s.term();
  const std::string work = s.work_dir();
  std::filesystem::create_directories(work + "/lord");
  std::filesystem::create_directories(work + "/orvek");
  write_file(work + "/lord/3RDPARTY.DAT", "");
  write_file(work + "/lord/LOGNOW.TXT", "");
  write_file(work + "/orvek/ORVEKCFG.EXE", "MZ");

  ASSERT_TRUE(s.wait_for_menu());
  check("main menu", kMenuKeys);
  t.send("i");
  ASSERT_TRUE(t.wait_for_text(1, kRunConfigFirst, 5000));
  check("settings missing", {});
  t.send(" ");
  ASSERT_TRUE(s.wait_for_menu());
  t.send("c");
  ASSERT_TRUE(t.wait_for_text(8, kConfigQuit, 5000));
  check("configuration screen", kConfigurationKeys);
  t.send("L" + work + "/nowhere/\r");
  ASSERT_TRUE(t.wait_for_text(14, kLordPrompt, 5000));
  check("the LORD directory missed", {});
  t.send(work + "/lord/\rm" + work + "/orvek/\rStyped name");
  ASSERT_TRUE(t.wait_for([&] { return t.shows("typed name"); }, 5000));
  check("a name typed", {});
  t.send("\rbthe board\rQ");
  ASSERT_TRUE(s.wait_for_menu());
  t.send("i");
  ASSERT_TRUE(t.wait_for_text(1, kInstalled, 5000));
  check("installed", {});
  ASSERT_TRUE(s.wait_for_menu());
  t.send("q");
  ASSERT_TRUE(s.wait_for_quit_question());
  check("quit question", kQuitKeys);
  t.send("n");
  ASSERT_TRUE(s.wait_for_menu());
  t.send("\x03");
  ASSERT_EQ(s.wait_end(), 255);
  EXPECT_EQ(t.row_text(8), "^C");
  check("after Ctrl-C", kMenuKeys);
}

TEST_P(OnWhite, EveryScreenReadsAndItsKeyLettersStandOut) {
  const WhiteTerminal& w = GetParam();
  sixteen = w.colors;
  SessionOptions o;
  o.term = w.term;
  o.white = true;
  o.background = w.answer;
  o.background_after_attributes_ms = w.answer_after_attributes_ms;
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  walk_the_screens(s, [&](const std::string& screen, const std::vector<Emphasis>& keys) {
    expect_legible(t, screen, keys);
  });
  sixteen = kXterm;
}

// Each cell with a background of its own, as "col,row".
std::vector<std::string> with_a_background(const PtyTerminal& t) {
  std::vector<std::string> found;
  for (int row = 1; row <= t.rows(); ++row) {
    for (int col = 1; col <= t.cols(); ++col) {
      if (t.cell(col, row).bg != -1)
        found.push_back(std::to_string(col) + "," + std::to_string(row));
    }
  }
  return found;
}

// A terminal that says nothing of its background (no colour answer, no
// COLORFGBG: tmux, mosh): no cell is given a background, and every screen
// reads, its key letters standing out, on white and on black, in xterm's
// colours and in urxvt's darker ones.
TEST(OnAnUnknownBackground, NoCellHasABackgroundAndEveryScreenReadsOnWhiteAndOnBlack) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  walk_the_screens(s, [&](const std::string& screen, const std::vector<Emphasis>& keys) {
    t.wait_for([] { return false; }, 300);  // the screen at rest
    EXPECT_EQ(joined(with_a_background(t)), "") << screen;
    for (const std::uint32_t* colors : {kXterm, kUrxvt}) {
      sixteen = colors;
      for (const auto& [back, text] : {std::pair{0xffffffu, 0x000000u}, {0x000000u, 0xffffffu}}) {
        ground = back;
        ink = text;
        const std::string on = screen + (back == 0 ? " on black" : " on white") +
                               (colors == kXterm ? ", xterm" : ", urxvt");
        EXPECT_EQ(joined(illegible(t)), "") << on;
        EXPECT_EQ(joined(faint_keys(t, keys)), "") << on << ": key letters that do not stand out";
      }
    }
    sixteen = kXterm;
    ground = 0xffffff;
    ink = 0x000000;
  });
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, OnWhite,
    testing::Values(
        WhiteTerminal{"xterm answering white", "xterm-256color", kWhiteAnswer, 0, kXterm},
        WhiteTerminal{"no colour answer and no COLORFGBG (tmux, mosh)", "xterm-256color", "", 0,
                      kXterm},
        WhiteTerminal{"the colour answer after the attributes (GNU screen)", "screen-256color",
                      kWhiteAnswer, 200, kXterm},
        WhiteTerminal{"urxvt answering white", "rxvt-unicode-256color", kWhiteAnswer, 0, kUrxvt}),
    NameFromWhat{});

// How the key letters and the text are drawn after what the terminal and
// COLORFGBG say of the background: the PC's white (15) and dark grey
// (#555555's nearest that reads on black and white, #5F5F5F: 59) on a dark
// one; black and the grey ramp's #808080 (244) on a light one; the
// terminal's own foreground, bold, and #5F5F5F where it is not known. No cell has a background of
// its own. The terminal's own answer wins over COLORFGBG.
struct BackgroundCase {
  const char* what;
  const char* answer;     // "" for none
  const char* colorfgbg;  // null for unset
  int key_color;          // -1: the terminal's own foreground
  int text_color;
};

void PrintTo(const BackgroundCase& c, std::ostream* os) {
  *os << c.what;
}

class KeyColours : public testing::TestWithParam<BackgroundCase> {};

TEST_P(KeyColours, FollowTheBackground) {
  const BackgroundCase& c = GetParam();
  SessionOptions o;
  o.background = c.answer;
  if (c.colorfgbg != nullptr) o.extra_env = {std::string("COLORFGBG=") + c.colorfgbg};
  OrvekSession s(o);
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu());
  // Past the answers: the menu stands as the program means to leave it.
  t.send("q");
  ASSERT_TRUE(s.wait_for_quit_question());
  t.send("n");
  ASSERT_TRUE(s.wait_for_menu());
  EXPECT_TRUE(t.wait_for([&] { return t.cell(2, 4).fg == c.key_color; }, 2000));
  for (int row = 4; row <= 6; ++row) EXPECT_EQ(t.cell(2, row).fg, c.key_color) << "row " << row;
  EXPECT_EQ(t.cell(5, 4).fg, c.text_color) << "the text stays dark grey";
  EXPECT_EQ(t.cell(2, 4).bold, c.key_color == -1) << "bold for the PC's bright white";
  for (int row = 4; row <= 6; ++row) EXPECT_EQ(t.cell(2, row).bg, -1) << row;
  EXPECT_EQ(t.cell(5, 4).bg, -1) << "the text on the terminal's own background";
  EXPECT_EQ(t.cell(29, 4).fg, 1) << "the hint stays red";
  t.send("qy");
  ASSERT_EQ(s.wait_end(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Backgrounds, KeyColours,
    testing::Values(BackgroundCase{"a white answer", kWhiteAnswer, nullptr, 0, 244},
                    BackgroundCase{"a light yellow answer", "rgb:fd/f6/e3", nullptr, 0, 244},
                    BackgroundCase{"a black answer", "rgb:0000/0000/0000", nullptr, 15, 59},
                    BackgroundCase{"no answer", "", nullptr, -1, 59},
                    BackgroundCase{"an answer that cannot be read", "rgb:zz", nullptr, -1, 59},
                    BackgroundCase{"COLORFGBG light and no answer", "", "0;15", 0, 244},
                    BackgroundCase{"rxvt's COLORFGBG light", "", "0;default;15", 0, 244},
                    BackgroundCase{"COLORFGBG dark", "", "15;0", 15, 59},
                    BackgroundCase{"COLORFGBG light, a black answer", "rgb:0000/0000/0000", "0;15",
                                   15, 59}),
    NameFromWhat{});

}  // namespace
