#include "runtime/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "support/program_end.h"
#include "support/temp_dir.h"

namespace {

class TextFileTest : public ::testing::Test {
 protected:
  std::vector<std::string> read_lines(const std::string& name, int n) {
    TextFile f;
    text_bind(f, name);
    text_open_read(f);
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) lines.push_back(text_read_line(f));
    text_close(f);
    return lines;
  }
  TempDir dir;
};

TEST_F(TextFileTest, ReadLineStopsAtCarriageReturnAndSkipsOneLineFeed) {
  dir.write("a.txt", "one\r\ntwo\rthree\n\nfour\r\n\r\nfive");
  EXPECT_EQ(read_lines("a.txt", 6),
            (std::vector<std::string>{"one", "two", "three\n\nfour", "", "five", ""}));
}

TEST_F(TextFileTest, ReadLineKeeps255BytesAndSkipsTheRest) {
  dir.write("long.txt", std::string(300, 'a') + "\r\nnext\r\n");
  const auto lines = read_lines("long.txt", 2);
  EXPECT_EQ(lines[0], std::string(255, 'a'));
  EXPECT_EQ(lines[1], "next");
}

TEST_F(TextFileTest, ReadLineStopsBeforeCtrlZAndStaysThere) {
  dir.write("z.txt",
            "ab\x1a"
            "cd\r\nef\r\n");
  EXPECT_EQ(read_lines("z.txt", 3), (std::vector<std::string>{"ab", "", ""}));
}

TEST_F(TextFileTest, LinesAcrossTheBufferEdgeAreWhole) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + "\r\n";
  dir.write("big.txt", big);
  TextFile f;
  text_bind(f, "big.txt");
  text_open_read(f);
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(text_read_line(f), "line " + std::to_string(i));
  EXPECT_TRUE(text_at_end(f));
  text_close(f);
}

TEST_F(TextFileTest, ReadCharAndAtEndFollowTheCtrlZRules) {
  dir.write("c.bin", std::string("\x1a"
                                 "a\x1a",
                                 3));
  TextFile f;
  text_bind(f, "c.bin");
  text_open_read(f);
  EXPECT_TRUE(text_at_end(f)) << "a next byte 26 is the end";
  EXPECT_EQ(text_read_char(f), 26) << "but it is read like any other";
  EXPECT_FALSE(text_at_end(f));
  EXPECT_EQ(text_read_char(f), 'a');
  EXPECT_TRUE(text_at_end(f));
  EXPECT_EQ(text_read_char(f), 26);
  EXPECT_TRUE(text_at_end(f)) << "physical end";
  EXPECT_EQ(text_read_char(f), 26) << "at the physical end, 26 without advancing";
  EXPECT_EQ(text_read_char(f), 26);
  text_close(f);
}

TEST_F(TextFileTest, CreateWritesLinesAndEmptiesAnExistingFile) {
  dir.write("out.txt", "old contents that are longer");
  TextFile f;
  text_bind(f, "OUT.TXT");  // found in any letter case
  text_create(f);
  text_write(f, "a");
  text_write_line(f, "b");
  text_write_line(f, std::string(70000, 'c'));  // more than the buffer holds
  text_close(f);
  EXPECT_EQ(dir.read("out.txt"), "ab\r\n" + std::string(70000, 'c') + "\r\n");
  EXPECT_FALSE(dir.exists("OUT.TXT"));
}

TEST_F(TextFileTest, AppendCutsAtTheFirstCtrlZWithinTheLast128Bytes) {
  struct Case {
    std::string before, after;
  } cases[] = {
      {"abc\x1a", "abcNEW\r\n"},
      {"abc\x1a\x1a"
       "junk",
       "abcNEW\r\n"},
      {"x\x1a" + std::string(127, 'y'), "xNEW\r\n"},
      {"x\x1a" + std::string(128, 'y'), "x\x1a" + std::string(128, 'y') + "NEW\r\n"},
      {"", "NEW\r\n"},
      {"plain\r\n", "plain\r\nNEW\r\n"},
  };
  for (const Case& c : cases) {
    dir.write("log.txt", c.before);
    TextFile f;
    text_bind(f, "log.txt");
    text_open_append(f);
    text_write_line(f, "NEW");
    text_close(f);
    EXPECT_EQ(dir.read("log.txt"), c.after) << c.before.size();
  }
}

TEST_F(TextFileTest, TryOpenReadGivesTheErrorWithoutEnding) {
  dir.mkdir("sub");
  dir.write("sub/f.txt", "x");
  TextFile f;
  struct Case {
    const char* name;
    int code;
  } cases[] = {{"sub/F.TXT", 0}, {"sub/none.txt", 2}, {"nodir/f.txt", 3}, {"sub", 5}, {"", 2}};
  for (const Case& c : cases) {
    text_bind(f, c.name);
    EXPECT_EQ(text_try_open_read(f), c.code) << c.name;
    if (c.code == 0) text_close(f);
  }
}

TEST_F(TextFileTest, FailedOperationsEndWithTheirErrorNumber) {
  dir.mkdir("sub");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  TextFile f;
  text_bind(f, "sub/missing.dat");
  EXPECT_EQ(end_status([&] { text_open_read(f); }), 2);
  text_bind(f, "nodir/missing.dat");
  EXPECT_EQ(end_status([&] { text_open_append(f); }), 3);
  text_bind(f, "sub/missing.dat");
  EXPECT_EQ(end_status([&] { text_open_append(f); }), 2);
  text_bind(f, "sub");
  EXPECT_EQ(end_status([&] { text_create(f); }), 5);
  EXPECT_EQ(end_status([] { file_erase("sub/missing.dat"); }), 2);
  EXPECT_EQ(end_status([] { file_rename("sub/missing.dat", "sub/other.dat"); }), 2);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Runtime error 002 at "), std::string::npos) << out;
  EXPECT_NE(out.find("Runtime error 003 at "), std::string::npos) << out;
  EXPECT_NE(out.find("Runtime error 005 at "), std::string::npos) << out;
  EXPECT_NE(err.find("orvek-install: cannot open sub/missing.dat for reading: no such file\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("cannot open nodir/missing.dat for appending: no such directory"),
            std::string::npos)
      << err;
}

TEST_F(TextFileTest, UnreadableFileIsAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  dir.write("secret", "x");
  ::chmod((dir / "secret").c_str(), 0);
  TextFile f;
  text_bind(f, "secret");
  EXPECT_EQ(text_try_open_read(f), 5);
}

TEST_F(TextFileTest, RenameReplacesTheTargetAndEraseRemoves) {
  dir.write("a", "new");
  dir.write("B", "old");
  file_rename("a", "b");
  EXPECT_EQ(dir.read("B"), "new");
  EXPECT_FALSE(dir.exists("a"));
  file_erase("b");
  EXPECT_FALSE(dir.exists("B"));
}

TEST_F(TextFileTest, CreateFreshRemovesALinkInsteadOfWritingThroughIt) {
  dir.write("target", "keep me");
  ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "encode.$$$").c_str()), 0);
  TextFile f;
  text_bind(f, "encode.$$$");
  text_create_fresh(f);
  text_write(f, "fresh");
  text_close(f);
  EXPECT_EQ(dir.read("target"), "keep me");
  struct stat st;
  ASSERT_EQ(::lstat((dir / "encode.$$$").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(dir.read("encode.$$$"), "fresh");
}

// Appending past the file size limit fails the write part-way, as a full
// disk does: the file is taken back to its old bytes, its Ctrl-Z tail too.
TEST_F(TextFileTest, AFailedAppendTakesBackWhatItWrote) {
  const std::string old = "entries\r\n\x1a\x1a";
  dir.write("3RDPARTY.DAT", old);
  const FileSizeLimit limit(100);
  const int status = quiet_end_status([] {
    TextFile f;
    text_bind(f, "3RDPARTY.DAT");
    text_open_append(f);
    text_write_line(f, std::string(200, 'n'));
    text_close(f);
  });
  EXPECT_EQ(status, 101) << "a short write is a full disk";
  EXPECT_EQ(dir.read("3RDPARTY.DAT"), old);
}

TEST_F(TextFileTest, AnAppendLeftOpenWhenTheProgramEndsIsTakenBack) {
  dir.write("LOGNOW.TXT", "day\r\n");
  {
    TextFile f;
    text_bind(f, "LOGNOW.TXT");
    text_open_append(f);
    text_write(f, "half an entry");
    text_sync(f);
    EXPECT_EQ(dir.read("LOGNOW.TXT"), "day\r\nhalf an entry");
  }  // the program ended here without closing it
  EXPECT_EQ(dir.read("LOGNOW.TXT"), "day\r\n");
}

// Text kept once it is on the disk stays, even when the program ends before
// the file is closed; text written after that is still taken back.
TEST_F(TextFileTest, KeptAppendedTextSurvivesAnEndWithTheFileOpen) {
  dir.write("LOGNOW.TXT", "day\r\n");
  {
    TextFile f;
    text_bind(f, "LOGNOW.TXT");
    text_open_append(f);
    text_write(f, "a whole entry\r\n");
    text_sync(f);
    text_keep_appended(f);
    text_write(f, "half of the next");
    text_sync(f);
  }  // the program ended here without closing it
  EXPECT_EQ(dir.read("LOGNOW.TXT"), "day\r\na whole entry\r\n");
}

TEST(ErrorCodes, HostErrorsMapToDosNumbers) {
  struct Case {
    int host;
    bool writing;
    int code;
  } cases[] = {{ENOENT, false, 2},  {ENOTDIR, false, 3},  {ENAMETOOLONG, false, 3},
               {ELOOP, false, 3},   {EMFILE, false, 4},   {ENFILE, false, 4},
               {EACCES, false, 5},  {EPERM, true, 5},     {EISDIR, false, 5},
               {ENOSPC, true, 101}, {EDQUOT, true, 101},  {EROFS, true, 150},
               {ENXIO, false, 152}, {ENODEV, false, 152}, {ENOMEDIUM, false, 152},
               {EIO, true, 160},    {EIO, false, 161},    {EBUSY, true, 162}};
  for (const Case& c : cases) EXPECT_EQ(dos_error_code(c.host, c.writing), c.code) << c.host;
}

}  // namespace
