// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rules/shift_copy.h"
#include "support/program_end.h"
#include "support/stored_form.h"
#include "support/temp_dir.h"

namespace {

TEST(ShiftCopy, ShiftsEveryByteAndShiftsBack) {
  TempDir dir;
  std::string plain = "SYSOP\r\nBBS\r\n/bbs/lord/\r\n";
  for (int b = 32; b < 256; ++b) plain.push_back(static_cast<char>(b));
  dir.write("ORVEK.DAT", plain);
  ShiftCopy encoded("orvek.dat", "encode.$$$", SCRAMBLE_KEY);
  EXPECT_EQ(dir.read("encode.$$$"), stored_form(plain));
  ShiftCopy decoded("encode.$$$", "decode.$$$", UNSCRAMBLE_SHIFT);
  EXPECT_EQ(dir.read("decode.$$$"), plain);
  EXPECT_EQ(dir.read("ORVEK.DAT"), plain) << "the source is left alone";
  decoded.erase();
  EXPECT_FALSE(dir.exists("decode.$$$"));
}

// A copy not erased goes with it, as it goes on every way out.
TEST(ShiftCopy, ACopyGoesWithIt) {
  TempDir dir;
  dir.write("f", stored_form("abc"));
  { const ShiftCopy copy("f", "decode.$$$", UNSCRAMBLE_SHIFT); }
  EXPECT_FALSE(dir.exists("decode.$$$"));
}

// The body runs before the end test: an empty file gives one byte, a first
// byte 26 is copied, a later one ends the copy, wherever the reads fall.
TEST(ShiftCopy, TheCopyRunsToTheEndOfTheText) {
  TempDir dir;
  auto letters = [](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
    return s;
  };
  struct Case {
    std::string source, copied;
  } cases[] = {
      {"", "\x1a"},
      {"ab\x1a"
       "cd",
       "ab"},
      {"\x1a"
       "xy\x1a",
       "\x1a"
       "xy"},
      {letters(65535) + "\x1a" + "tail", letters(65535)},
      {letters(65536) + "\x1a" + "tail", letters(65536)},
      {letters(65537) + "\x1a" + "tail", letters(65537)},
      {letters(65536), letters(65536)},
  };
  for (const Case& c : cases) {
    dir.write("f", c.source);
    const ShiftCopy copy("f", "g", SCRAMBLE_KEY);
    EXPECT_EQ(dir.read("g"), stored_form(c.copied)) << c.source.size() << " bytes";
  }
}

TEST(ShiftCopy, ALinkPlantedUnderTheCopysNameIsNotFollowed) {
  TempDir dir;
  dir.write("victim", "precious");
  ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "decode.$$$").c_str()), 0);
  dir.write("f", stored_form("abc"));
  const ShiftCopy copy("f", "decode.$$$", UNSCRAMBLE_SHIFT);
  EXPECT_EQ(dir.read("decode.$$$"), "abc");
  EXPECT_EQ(dir.read("victim"), "precious");
  struct stat st;
  ASSERT_EQ(::lstat((dir / "decode.$$$").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

// The unscrambled copy is for the eyes of the user running the program:
// run by root in a directory of the board's, it is no copy the board's
// account can read, whatever the umask.
TEST(ShiftCopy, TheCopyIsReadableByItsOwnerAlone) {
  TempDir dir;
  const mode_t saved = ::umask(0);
  dir.write("f", stored_form("SYSOP\r\n"));
  const ShiftCopy copy("f", "decode.$$$", UNSCRAMBLE_SHIFT);
  ::umask(saved);
  struct stat st;
  ASSERT_EQ(::stat((dir / "decode.$$$").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(ShiftCopy, AMissingSourceEndsWithError2AndMakesNoCopy) {
  TempDir dir;
  EXPECT_EQ(quiet_end_status([] { const ShiftCopy copy("ORVEK.DAT", "encode.$$$", SCRAMBLE_KEY); }),
            2);
  EXPECT_FALSE(dir.exists("encode.$$$"));
}

}  // namespace
