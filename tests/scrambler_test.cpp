#include "util/scrambler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/program_end.h"
#include "support/stored_form.h"
#include "support/temp_dir.h"

namespace {

TEST(ScrambleKey, NoTextByteScramblesTo26) {
  EXPECT_TRUE(scramble_key_is_safe(SCRAMBLE_KEY));
  // The rule rejects what would truncate a file: 16 maps line feeds to 26,
  // 13 carriage returns, 200 the letter 'R'.
  for (int bad : {0, 13, 16, 27, 200, 250}) {
    EXPECT_FALSE(scramble_key_is_safe(static_cast<std::uint8_t>(bad))) << bad;
  }
}

TEST(Scrambler, ShiftsEveryByteAndReadsBack) {
  TempDir dir;
  std::string plain = "SYSOP\r\nBBS\r\n/bbs/lord/\r\n";
  for (int b = 32; b < 256; ++b) plain.push_back(static_cast<char>(b));
  dir.write("ORVEK.DAT", plain);
  scramble_file("orvek.dat");
  EXPECT_EQ(dir.read("ORVEK.DAT"), stored_form(plain, SCRAMBLE_KEY));
  unscramble_file("ORVEK.DAT");
  EXPECT_EQ(dir.read("ORVEK.DAT"), plain);
  EXPECT_FALSE(dir.exists("encode.$$$"));
  EXPECT_FALSE(dir.exists("decode.$$$"));
}

TEST(Scrambler, EmptyFileBecomesOneByte) {
  TempDir dir;
  dir.write("f", "");
  scramble_file("f");
  EXPECT_EQ(dir.read("f"), std::string(1, static_cast<char>(26 + SCRAMBLE_KEY)));
}

TEST(Scrambler, CopyStopsAtALaterCtrlZButNotAtTheFirstByte) {
  TempDir dir;
  dir.write("a",
            "ab\x1a"
            "cd");
  scramble_file("a");
  EXPECT_EQ(dir.read("a"), stored_form("ab", SCRAMBLE_KEY));
  dir.write("b",
            "\x1a"
            "xy\x1a");
  scramble_file("b");
  EXPECT_EQ(dir.read("b"), stored_form("\x1a"
                                       "xy",
                                       SCRAMBLE_KEY));
}

TEST(Scrambler, LargeFilesSurviveTheRoundTrip) {
  TempDir dir;
  std::string big;
  for (int i = 0; i < 300000; ++i) big.push_back(static_cast<char>(32 + i % 200));
  dir.write("big", big);
  scramble_file("big");
  unscramble_file("big");
  EXPECT_EQ(dir.read("big"), big);
}

// The copy reads a buffer at a time: a Ctrl-Z as the last byte of one
// read, the first of the next, or after a file that fills reads exactly,
// still ends it there.
TEST(Scrambler, ALaterCtrlZEndsTheCopyWhereverTheReadsFall) {
  TempDir dir;
  for (const std::size_t at : {1ul, 4095ul, 4096ul, 65535ul, 65536ul, 65537ul, 131072ul}) {
    SCOPED_TRACE(at);
    std::string text;
    for (std::size_t i = 0; i < at; ++i) text.push_back(static_cast<char>('a' + i % 26));
    dir.write("f", text + "\x1a" + "tail");
    scramble_file("f");
    EXPECT_EQ(dir.read("f"), stored_form(text));
    dir.write("g", text);
    scramble_file("g");
    EXPECT_EQ(dir.read("g"), stored_form(text));
  }
}

TEST(Scrambler, AnExistingTemporaryFileIsReplacedAndGone) {
  TempDir dir;
  dir.write("encode.$$$", std::string(5000, 'z'));
  dir.write("f", "abc");
  scramble_file("f");
  EXPECT_EQ(dir.read("f"), stored_form("abc", SCRAMBLE_KEY));
  EXPECT_FALSE(dir.exists("encode.$$$"));
}

TEST(Scrambler, ALinkPlantedUnderTheTemporaryNameIsNotFollowed) {
  TempDir dir;
  dir.write("victim", "precious");
  ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "decode.$$$").c_str()), 0);
  dir.write("f", stored_form("abc", SCRAMBLE_KEY));
  unscramble_file("f");
  EXPECT_EQ(dir.read("f"), "abc");
  EXPECT_EQ(dir.read("victim"), "precious");
  struct stat st;
  EXPECT_NE(::lstat((dir / "decode.$$$").c_str(), &st), 0);
}

TEST(Scrambler, AMissingFileEndsWithError2AndLeavesNothing) {
  TempDir dir;
  EXPECT_EQ(quiet_end_status([] { scramble_file("ORVEK.DAT"); }), 2);
  EXPECT_FALSE(dir.exists("encode.$$$"));
}

}  // namespace
