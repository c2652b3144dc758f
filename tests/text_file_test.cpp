#include "files/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "files/dos_error.h"
#include "files/file_lock.h"
#include "support/child_process.h"
#include "support/program_end.h"
#include "support/temp_dir.h"

namespace {

// Binds a file to `name` and runs one of the opens on it.
void bound(std::string_view name, void (*open)(TextFile&, Site)) {
  TextFile f;
  text_bind(f, name);
  open(f, Site::current());
}

// Appends one line to a file, as an install does: open, write, close.
void append_line(std::string_view name, std::string_view line) {
  TextFile f;
  text_bind(f, name);
  text_open_append(f);
  text_write_line(f, line);
  text_close(f);
}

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
    append_line("log.txt", "NEW");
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
  struct Case {
    const char* what;
    std::function<void()> operation;
    int code;
  } cases[] = {
      {"open a missing file", [] { bound("sub/missing.dat", text_open_read); }, 2},
      {"append in a missing directory", [] { bound("nodir/missing.dat", text_open_append); }, 3},
      {"append to a missing file", [] { bound("sub/missing.dat", text_open_append); }, 2},
      {"create over a directory", [] { bound("sub", text_create); }, 5},
      {"erase a missing file", [] { file_erase("sub/missing.dat"); }, 2},
      {"rename a missing file", [] { file_rename("sub/missing.dat", "sub/other.dat"); }, 2},
  };
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  for (const Case& c : cases) EXPECT_EQ(end_status(c.operation), c.code) << c.what;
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
  EXPECT_NE(err.find("cannot rename sub/missing.dat: no such file"), std::string::npos) << err;
}

// As root every file is readable, so the open is tried by an ordinary user.
TEST_F(TextFileTest, UnreadableFileIsAccessDenied) {
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  dir.write("secret", "x");
  ::chmod((dir / "secret").c_str(), 0);
  const int code = run_in_child(
      [] {
        TextFile f;
        text_bind(f, "secret");
        return text_try_open_read(f);
      },
      true);
  EXPECT_EQ(code, 5);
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

// The Ctrl-Z tail it was cut at comes back too.
TEST_F(TextFileTest, AnAppendLeftOpenWhenTheProgramEndsIsTakenBack) {
  dir.write("LOGNOW.TXT", "day\r\n\x1a");
  {
    TextFile f;
    text_bind(f, "LOGNOW.TXT");
    text_open_append(f);
    text_write(f, "half an entry");
    text_sync(f);
    EXPECT_EQ(dir.read("LOGNOW.TXT"), "day\r\nhalf an entry");
  }  // the program ended here without closing it
  EXPECT_EQ(dir.read("LOGNOW.TXT"), "day\r\n\x1a");
}

// Text kept once it is on the disk stays, even when the program ends before
// the file is closed; text written after that is still taken back.
TEST_F(TextFileTest, KeptAppendedTextSurvivesAnEndWithTheFileOpen) {
  for (const std::string before : {"day\r\n", "day\r\n\x1a"}) {
    dir.write("LOGNOW.TXT", before);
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
    EXPECT_EQ(dir.read("LOGNOW.TXT"), "day\r\na whole entry\r\n") << before.size();
  }
}

// A NUL byte would cut the name short at the host: "x.txt\0..." would
// reach x.txt. Every operation refuses the name as a malformed path.
TEST_F(TextFileTest, ANameHoldingANulByteIsRefusedAndNothingIsOpened) {
  dir.write("x.txt", "keep");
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
         text_open_append(f);
         text_write(f, "planted");
         text_close(f);
       }},
      {"create",
       [&] {
         TextFile f;
         text_bind(f, nul_name);
         text_create(f);
         text_close(f);
       }},
      {"create fresh",
       [&] {
         TextFile f;
         text_bind(f, nul_name);
         text_create_fresh(f);
       }},
      {"erase", [&] { file_erase(nul_name); }},
      {"rename", [&] { file_rename("x.txt", nul_name); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quiet_end_status(c.operation), 3) << c.what;
    EXPECT_EQ(dir.read("x.txt"), "keep") << c.what;
  }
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
    EXPECT_EQ(quiet_end_status([&] { bound(name, text_open_append); }), 5) << name;
    EXPECT_EQ(quiet_end_status([&] { bound(name, text_create); }), 5) << name;
  }
  ::alarm(0);
  ::testing::internal::CaptureStderr();
  end_status([] { bound("fifo", text_open_append); });
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                "cannot open fifo for appending: not a regular file"),
            std::string::npos);
}

// Another program that does not take the lock writes to the file between
// the open and the first write out: the Ctrl-Z tail seen at the open is
// cut only if it is still the file's end, and the new text goes after
// whatever the other program wrote.
TEST_F(TextFileTest, TheTailIsCutOnlyWhileItIsStillThere) {
  struct Case {
    const char* what;
    std::string before;
    std::function<void()> meanwhile;
    std::string after;
  } cases[] = {
      {"nothing meanwhile", "list\r\n\x1a", [] {}, "list\r\nNEW\r\n"},
      {"appended after the tail", "list\r\n\x1a",
       [this] { dir.write("LOGNOW.TXT", dir.read("LOGNOW.TXT") + "NODE2: entered\r\n"); },
       "list\r\n\x1aNODE2: entered\r\nNEW\r\n"},
      {"rewritten shorter", std::string(300, 'o') + "\r\n\x1a",
       [this] { dir.write("LOGNOW.TXT", "new day\r\n"); }, "new day\r\nNEW\r\n"},
      {"rewritten with a tail further back", "list\r\n\x1a",
       [this] { dir.write("LOGNOW.TXT", "lis\x1a\r\n\r\n"); }, "lis\x1a\r\n\r\nNEW\r\n"},
  };
  for (const Case& c : cases) {
    dir.write("LOGNOW.TXT", c.before);
    TextFile f;
    text_bind(f, "LOGNOW.TXT");
    text_open_append(f);
    c.meanwhile();
    text_write_line(f, "NEW");
    text_close(f);
    const std::string after = dir.read("LOGNOW.TXT");
    EXPECT_EQ(after, c.after) << c.what;
    EXPECT_EQ(after.find('\0'), std::string::npos) << c.what;
  }
}

// On a failure the program takes back its own bytes only while nothing
// follows them; once another program has written after them they stay,
// and standard error says so.
TEST_F(TextFileTest, ATakeBackNeverCutsAnotherProgramsLines) {
  dir.write("LOGNOW.TXT", "day\r\n\x1a");
  ::testing::internal::CaptureStderr();
  {
    TextFile f;
    text_bind(f, "LOGNOW.TXT");
    text_open_append(f);
    text_write(f, "our entry\r\n");
    text_sync(f);
    dir.write("LOGNOW.TXT", dir.read("LOGNOW.TXT") + "NODE2: left\r\n");
  }  // the program ended here without closing it
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(dir.read("LOGNOW.TXT"), "day\r\nour entry\r\nNODE2: left\r\n");
  EXPECT_EQ(err,
            "orvek-install: kept the 11 bytes this run added to LOGNOW.TXT: another program has "
            "written to it since\n");
}

class LockWait {
 public:
  explicit LockWait(int ms) : saved_(lock_wait_ms()) { set_lock_wait_ms(ms); }
  ~LockWait() { set_lock_wait_ms(saved_); }

 private:
  int saved_;
};

TEST_F(TextFileTest, AnAppendWaitsForAnotherHolderOfTheLock) {
  dir.write("3RDPARTY.DAT", "list\r\n\x1a");
  {
    const LockWait wait(200);
    HeldLock other(dir / "3RDPARTY.DAT", LockKind::Record);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = end_status([] { bound("3RDPARTY.DAT", text_open_append); });
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 33);
    EXPECT_EQ(out.rfind("Runtime error 033 at ", 0), 0u) << out;
    EXPECT_EQ(err, "orvek-install: cannot lock 3RDPARTY.DAT: another program holds its lock\n");
    EXPECT_EQ(dir.read("3RDPARTY.DAT"), "list\r\n\x1a") << "nothing written";
  }
  // A holder that lets go within the wait is waited for.
  const HeldLock brief(dir / "3RDPARTY.DAT", LockKind::Record, LockHold::UntilWaitedFor);
  append_line("3RDPARTY.DAT", "NEW");
  EXPECT_EQ(dir.read("3RDPARTY.DAT"), "list\r\nNEW\r\n");
}

// Another writer that takes the lock waits until the new text is on the
// disk and the file closed, then adds its own after it: neither is lost.
TEST_F(TextFileTest, AWriterHonouringTheLockAppendsAfterUs) {
  dir.write("LOGNOW.TXT", "day\r\n\x1a");
  TextFile f;
  text_bind(f, "LOGNOW.TXT");
  text_open_append(f);
  Handshake trying;
  ChildProcess other([&] {
    const int fd = ::open((dir / "LOGNOW.TXT").c_str(), O_RDWR | O_APPEND);
    trying.tell();
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_SETLKW, &lock) != 0) return 1;
    const char line[] = "NODE2: entered\r\n";
    return ::write(fd, line, sizeof line - 1) == sizeof line - 1 ? 0 : 2;
  });
  ASSERT_TRUE(trying.await());
  ASSERT_TRUE(wait_until_waiting_on(other.pid(), dir / "LOGNOW.TXT")) << "the other writer waits";
  text_write_line(f, "NEW");
  text_sync(f);
  text_close(f);
  EXPECT_EQ(other.wait(), 0);
  EXPECT_EQ(dir.read("LOGNOW.TXT"), "day\r\nNEW\r\nNODE2: entered\r\n");
}

// A file open for reading takes a shared lock: writers are kept out,
// other readers are not.
TEST_F(TextFileTest, ALockOnAFileOpenForReadingIsShared) {
  dir.write("3RDPARTY.DAT", "list\r\n");
  TextFile f;
  text_bind(f, "3RDPARTY.DAT");
  text_open_read(f);
  text_lock(f);
  auto try_lock = [&](short type) {
    return run_in_child([&, type] {
      const int fd = ::open((dir / "3RDPARTY.DAT").c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = type;
      lock.l_whence = SEEK_SET;
      return ::fcntl(fd, F_SETLK, &lock) == 0 ? 0 : 1;
    });
  };
  EXPECT_EQ(try_lock(F_WRLCK), 1);
  EXPECT_EQ(try_lock(F_RDLCK), 0);
  text_close(f);
  EXPECT_EQ(try_lock(F_WRLCK), 0) << "let go at close";
}

TEST_F(TextFileTest, TwoNamesOfOneFileAreTheSameFile) {
  dir.write("a", "x");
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
