// SPDX-License-Identifier: MIT
// How a failed file operation ends the program: with the runtime error of
// what it was doing, "cannot VERB NAME: reason" on standard error, and
// the file it was appending to as it was.
#include "files/file_failure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "files/disk.h"
#include "files/durable_file.h"
#include "files/text_file.h"
#include "support/child_process.h"
#include "support/failing_disk.h"
#include "support/program_end.h"
#include "support/screen_texts.h"
#include "support/temp_dir.h"
#include "support/text_file_steps.h"

namespace {

// Binds a file to `name` and runs one of the opens on it.

class FileFailureTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(FileFailureTest, FailedOperationsEndWithTheirErrorNumber) {
  dir.mkdir("sub");
  struct Case {
    const char* what;
    std::function<void()> operation;
    int code;
  } cases[] = {
      {"open a missing file", [] { bound("sub/missing.dat", text_open_read); }, 2},
      {"append in a missing directory", [] { bound("nodir/missing.dat", open_at_end); }, 3},
      {"append to a missing file", [] { bound("sub/missing.dat", open_at_end); }, 2},
      {"open a directory", [] { bound("sub", text_open_read); }, 5},
      {"erase a missing file", [] { file_erase("sub/missing.dat"); }, 2},
  };
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  for (const Case& c : cases) EXPECT_EQ(end_status(c.operation), c.code) << c.what;
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find(runtime_error_start(2)), std::string::npos) << out;
  EXPECT_NE(out.find("Runtime error 003 at "), std::string::npos) << out;
  EXPECT_NE(out.find("Runtime error 005 at "), std::string::npos) << out;
  EXPECT_NE(err.find("orvek-install: cannot open sub/missing.dat for reading: no such file\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("cannot open nodir/missing.dat for appending: no such directory"),
            std::string::npos)
      << err;
}

// As root every file is readable, so the open is tried by an ordinary user.
TEST_F(FileFailureTest, UnreadableFileIsAccessDenied) {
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

// A host call that fails part-way through an operation ends the program
// with the runtime error of what the operation was doing: an I/O error
// reading (a read, a seek, a look at the file) is a read fault, one
// writing (a write, a sync, a cut, an open to write) a write fault, a full
// disk or a short write is 101. An append so ended leaves the file as it was.
TEST_F(FileFailureTest, AFailedHostCallEndsWithTheNumberOfWhatItWasDoing) {
  const std::string log = "day\r\n\x1a";
  const std::function<void()> append = [] { append_line("LOGNOW.TXT", "NEW"); };
  const std::function<void()> read = [] {
    TextFile f;
    text_bind(f, "LOGNOW.TXT");
    text_open_read(f);
    text_read_line(f);
  };
  // LOGNOW.TXT replaced by the durable write, as the settings are.
  const std::function<void()> rename = [] {
    const CheckedDirectory place("LOGNOW.TXT");
    DurableFile f(place, place.file(), "LOGNOW.$$$", 0600);
    int e = f.stage("replaced");
    if (e == 0) e = f.commit();
    if (e != 0) file_fail(e, true, f.failed_verb(), "LOGNOW.TXT");
  };
  // Neither as written nor in upper or lower case: found in a listing.
  dir.write("LogNow.Old", log);
  const std::function<void()> read_other_case = [] {
    TextFile f;
    text_bind(f, "LOGNOW.old");
    text_open_read(f);
  };
  struct Case {
    const char* what;
    const std::function<void()>& operation;
    const char* call;
    int nth;
    int error;
    int code;
  } cases[] = {
      {"open to read", read, "open", 2, EIO, 161},
      {"read", read, "read", 1, EIO, 161},
      {"look up a name in another case", read_other_case, "list", 1, EIO, 161},
      {"open to append", append, "open", 2, EIO, 160},
      {"open on a read-only disk", append, "open", 2, EROFS, 150},
      {"open on a drive not ready", append, "open", 2, ENXIO, 152},
      {"open with too many open", append, "open", 2, EMFILE, 4},
      {"look at the opened file", append, "fstat", 1, EIO, 161},
      {"read the size", append, "fstat", 2, EIO, 161},
      {"cut the Ctrl-Z", append, "ftruncate", 1, EIO, 160},
      {"write", append, "write", 1, EIO, 160},
      {"write to a full disk", append, "write", 1, ENOSPC, 101},
      {"write short", append, "write", 1, 0, 101},
      {"tell where the write landed", append, "lseek", 1, EIO, 161},
      {"sync the journal", append, "fsync", 1, EIO, 160},
      {"sync the file", append, "fsync", 3, EIO, 160},
      {"rename", rename, "rename", 1, EACCES, 5},
      {"rename across devices", rename, "rename", 1, EXDEV, 162},
      {"sync the new file", rename, "fsync", 1, EIO, 160},
      {"sync the renamed name's directory", rename, "fsync", 2, EIO, 160},
  };
  for (const Case& c : cases) {
    dir.write("LOGNOW.TXT", log);
    FailingDisk failing(c.call, c.error, c.nth);
    const DiskInUse use(failing);
    EXPECT_EQ(quiet_end_status(c.operation), c.code) << c.what;
    EXPECT_EQ(failing.failed(), 1) << c.what;
    if (&c.operation == &append) {
      EXPECT_EQ(dir.read("LOGNOW.TXT"), log) << c.what;
    }
  }
}

// Two names of one file are told apart from two files by what each open
// looked at: a look that fails there ends the program rather than guess,
// and none is made again when they are compared.
TEST_F(FileFailureTest, TwoNamesOfOneFileAreToldByWhatTheirOpensLookedAt) {
  dir.write("a", "x");
  dir.write("b", "y");
  ASSERT_EQ(::link((dir / "a").c_str(), (dir / "c").c_str()), 0);
  TextFile one;
  TextFile two;
  TextFile three;
  text_bind(one, "a");
  text_open_read(one);
  text_bind(two, "b");
  text_open_read(two);
  text_bind(three, "c");
  {
    FailingDisk failing("fstat", EIO);
    const DiskInUse use(failing);
    EXPECT_EQ(quiet_end_status([&] { text_open_read(three); }), 161);
  }
  text_open_read(three);
  FailingDisk counting("none", 0);
  const DiskInUse use(counting);
  EXPECT_FALSE(text_same_file(one, two));
  EXPECT_TRUE(text_same_file(one, three));
  EXPECT_EQ(counting.seen("fstat"), 0);
}

}  // namespace
