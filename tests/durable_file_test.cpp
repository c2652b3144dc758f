// SPDX-License-Identifier: MIT
// The one durable write: staged under a temporary name, put in place by
// its commit, gone on every way out before it; each failed step says
// which, and leaves neither a temporary file nor a changed file behind.
#include "files/durable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "files/disk.h"
#include "files/dos_error.h"
#include "support/failing_disk.h"
#include "support/temp_dir.h"

namespace {

class DurableFileTest : public ::testing::Test {
 protected:
  TempDir dir;
};

// Staged, the old file still stands and the new bytes wait under the
// temporary name; committed, they replace the file under the spelling it
// has on the disk; dropped uncommitted, nothing is left of them.
TEST_F(DurableFileTest, AStagedFileReplacesTheOldOnlyOnItsCommit) {
  dir.write("B", "old");
  const CheckedDirectory place(dir / "b");
  EXPECT_EQ(place.file(), "B");
  {
    DurableFile f(place, place.file(), "B.$$$", 0640, true);
    ASSERT_EQ(f.stage("new"), 0);
    EXPECT_EQ(dir.read("B"), "old");
    EXPECT_EQ(dir.read("B.$$$"), "new");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "B.$$$").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(f.commit(), 0);
  }
  EXPECT_EQ(dir.read("B"), "new");
  EXPECT_FALSE(dir.exists("B.$$$"));
  {
    DurableFile f(place, place.file(), "B.$$$", 0600);
    ASSERT_EQ(f.stage("newer"), 0);
  }
  EXPECT_EQ(dir.read("B"), "new");
  EXPECT_FALSE(dir.exists("B.$$$"));
}

// A temporary file a killed run left is cleared and written anew; a file
// with no temporary name is created under its own, never over another.
TEST_F(DurableFileTest, ALeftoverIsReplacedAndANameOfItsOwnIsNeverOverwritten) {
  dir.write("T.$$$", "left over");
  dir.write("COPY", "someone's");
  const CheckedDirectory place(dir / "X");
  DurableFile f(place, "X", "T.$$$", 0600);
  ASSERT_EQ(f.stage("x"), 0);
  ASSERT_EQ(f.commit(), 0);
  EXPECT_EQ(dir.read("X"), "x");
  DurableFile copy(place, "COPY", "", 0600);
  EXPECT_EQ(copy.stage("mine"), EEXIST);
  EXPECT_EQ(dir.read("COPY"), "someone's");
}

// Each step failing in turn: the error comes back with the step's name,
// the file in place is untouched (but after a commit that failed only in
// the directory sync), and no temporary file stays.
TEST_F(DurableFileTest, EachFailedStepIsToldAndLeavesNothingHalfMade) {
  struct Case {
    const char* call;
    int error;
    int nth;
    bool at_commit;
    const char* verb;
    bool in_place;
  } cases[] = {
      {"open", EACCES, 1, false, "create", false},
      {"fchmod", EIO, 1, false, "write", false},
      {"pwrite", ENOSPC, 1, false, "write", false},
      {"pwrite", 0, 1, false, "write", false},  // a short write: a full disk
      {"fsync", EIO, 1, false, "write", false},
      {"rename", EXDEV, 1, true, "rename", false},
      {"fsync", EIO, 2, true, "write the directory of", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.error));
    dir.write("F", "old");
    const CheckedDirectory place(dir / "F");
    FailingDisk failing(c.call, c.error, c.nth);
    int e = 0;
    {
      const DiskInUse use(failing);
      DurableFile f(place, "F", "F.$$$", 0600, true);
      e = f.stage("new bytes");
      if (e == 0 && c.at_commit) e = f.commit();
      EXPECT_STREQ(f.failed_verb(), c.verb);
    }
    EXPECT_NE(e, 0);
    EXPECT_EQ(failing.failed(), 1);
    EXPECT_EQ(dir.read("F"), c.in_place ? "new bytes" : "old");
    EXPECT_FALSE(dir.exists("F.$$$"));
  }
}

}  // namespace
