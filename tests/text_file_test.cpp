// SPDX-License-Identifier: MIT
#include "files/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "files/checked_directory.h"
#include "support/program_end.h"
#include "support/temp_dir.h"
#include "support/text_file_steps.h"

namespace {

// Checks reading by line and by character, appending, and the opening of text files, on real files
// in a temporary directory. TempDir makes that directory the current one, so the short names given
// to text_bind resolve inside it. The tests lay files out byte for byte through dir, then bind,
// open, use and close a TextFile in that order. Opens that must fail are tried with
// text_try_open_read, which returns a code, or under quiet_end_status, which gives a status to
// compare.
class TextFileTest : public ::testing::Test {
 protected:
  // Asks for n lines without looking for the end, so a test can see what reads past it give.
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
  // A lone CR ends "two", while the LFs in "three\n\nfour" stay because no CR comes before them.
  // The sixth read finds the file used up and gives an empty line.
  EXPECT_EQ(read_lines("a.txt", 6),
            (std::vector<std::string>{"one", "two", "three\n\nfour", "", "five", ""}));
}

TEST_F(TextFileTest, ReadLineKeeps255BytesAndSkipsTheRest) {
  dir.write("long.txt", std::string(300, 'a') + "\r\nnext\r\n");
  // The first read must also pass over the 45 bytes it does not keep, or the second would return
  // them instead of "next".
  const auto lines = read_lines("long.txt", 2);
  EXPECT_EQ(lines[0], std::string(255, 'a'));
  EXPECT_EQ(lines[1], "next");
}

TEST_F(TextFileTest, ReadLineStopsBeforeCtrlZAndStaysThere) {
  // The literal is split because c and d are hex digits and would otherwise join the \x1a escape.
  dir.write("z.txt",
            "ab\x1a"
            "cd\r\nef\r\n");
  EXPECT_EQ(read_lines("z.txt", 3), (std::vector<std::string>{"ab", "", ""}));
}

TEST_F(TextFileTest, LinesAcrossTheBufferEdgeAreWhole) {
  std::string big;
  // Lines of 8 to 12 bytes, 228,890 bytes in all, so that buffer edges can fall inside a line.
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
  // Asking does not consume: the 26 seen here is still what the next read returns.
  EXPECT_TRUE(text_at_end(f));
  EXPECT_EQ(text_read_char(f), 26);
  EXPECT_TRUE(text_at_end(f)) << "physical end";
  EXPECT_EQ(text_read_char(f), 26) << "at the physical end, 26 without advancing";
  EXPECT_EQ(text_read_char(f), 26);
  text_close(f);
}

TEST_F(TextFileTest, WritesMoreThanTheBufferHoldsAtTheEnd) {
  dir.write("out.txt", "old\r\n");
  TextFile f;
  text_bind(f, "OUT.TXT");  // found in any letter case
  open_at_end(f);
  text_write(f, "a");
  // The two short writes must meet as one line, "ab". The old text holds no Ctrl-Z, so open_at_end
  // has cut nothing from it.
  text_write(f, "b\r\n");
  text_write(f, std::string(70000, 'c') + "\r\n");  // more than the buffer holds
  text_close(f);
  EXPECT_EQ(dir.read("out.txt"), "old\r\nab\r\n" + std::string(70000, 'c') + "\r\n");
  // The upper-case name must have led to out.txt, not made a second file.
  EXPECT_FALSE(dir.exists("OUT.TXT"));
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
    // Only a successful open leaves something to close; f is bound anew each round.
    if (c.code == 0) text_close(f);
  }
}

// A NUL byte would cut the name short at the host: "x.txt\0..." would
// reach x.txt. Every operation refuses the name as a malformed path.
TEST_F(TextFileTest, ANameHoldingANulByteIsRefusedAndNothingIsOpened) {
  dir.write("x.txt", "keep");
  // The length is given because a plain literal would stop at the NUL: 5 + 1 + 4 = 10 bytes.
  const std::string nul_name("x.txt\0.bak", 10);
  struct Case {
    const char* what;
    std::function<void()> operation;
  } cases[] = {
      {"read", [&] { bound(nul_name, text_open_read); }},
      {"append",
       [&] {
         TextFile f;
         text_bind(f, nul_name);
         open_at_end(f);
         // Were the name cut to x.txt, these bytes would land after "keep" and the read-back below
         // would show them.
         text_write(f, "planted");
         text_close(f);
       }},
      {"erase", [&] { file_erase(nul_name); }},
      {"open its directory", [&] { const CheckedDirectory place(nul_name); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quiet_end_status(c.operation), 3) << c.what;
    EXPECT_EQ(dir.read("x.txt"), "keep") << c.what;
  }
  // The try form hands back the same 3 as a return value, without ending the program.
  TextFile f;
  text_bind(f, nul_name);
  EXPECT_EQ(text_try_open_read(f), 3);
}

// A FIFO would make an open wait for a peer for ever; a device is not a
// file either. Each is refused at once, as a directory is.
TEST_F(TextFileTest, OnlyRegularFilesAreOpened) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  ASSERT_EQ(::symlink("/dev/null", (dir / "device").c_str()), 0);
  dir.mkdir("folder");
  ::alarm(20);  // a test that hangs on a FIFO fails rather than waits
  for (const char* name : {"fifo", "device", "folder"}) {
    TextFile f;
    text_bind(f, name);
    EXPECT_EQ(text_try_open_read(f), 5) << name;
    EXPECT_EQ(quiet_end_status([&] { bound(name, text_open_read); }), 5) << name;
    EXPECT_EQ(quiet_end_status([&] { bound(name, open_at_end); }), 5) << name;
  }
  ::alarm(0);
  ::testing::internal::CaptureStderr();
  // Run without the quiet form, since the message itself is wanted in the captured stderr.
  end_status([] { bound("fifo", open_at_end); });
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                "cannot open fifo for appending: not a regular file"),
            std::string::npos);
}

TEST_F(TextFileTest, TwoNamesOfOneFileAreTheSameFile) {
  dir.write("a", "x");
  // Holds the same byte as a but is a file of its own: equal contents must not count as the same
  // file.
  dir.write("c", "x");
  ASSERT_EQ(::link((dir / "a").c_str(), (dir / "b").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "a").c_str(), (dir / "s").c_str()), 0);
  struct Case {
    const char* first;
    const char* second;
    bool same;
  } cases[] = {{"a", "b", true}, {"a", "S", true}, {"a", "c", false}};
  for (const Case& c : cases) {
    TextFile one;
    TextFile two;
    text_bind(one, c.first);
    text_open_read(one);
    text_bind(two, c.second);
    text_open_read(two);
    EXPECT_EQ(text_same_file(one, two), c.same) << c.first << " " << c.second;
    text_close(one);
    text_close(two);
  }
}

}  // namespace
