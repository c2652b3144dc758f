// SPDX-License-Identifier: MIT
#include "files/file_exists.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

TEST(FileExists, AnswersWithoutEverEndingTheProgram) {
  TempDir dir;
  dir.mkdir("lord");
  dir.write("lord/3RDPARTY.DAT", "x");
  dir.write("empty", "");
  struct Case {
    std::string name;
    bool exists;
  } cases[] = {
      {"lord/3RDParty.dat", true},
      {"LORD\\3rdparty.DAT", true},
      {dir / "lord/3RDPARTY.DAT", true},
      {"empty", true},
      {"lord/missing.dat", false},
      {"nowhere/3RDParty.dat", false},
      {"lord", false},
      {"lord/", false},
      {"", false},
      {"lord/3RDPARTY.DAT/x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(file_exists(c.name), c.exists) << c.name;
}

// As root every file is readable, so the probe is made by an ordinary user.
TEST(FileExists, AnUnreadableFileAnswersFalse) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  dir.write("locked", "x");
  dir.write("open", "x");
  ::chmod((dir / "locked").c_str(), 0);
  ::chmod((dir / "open").c_str(), 0644);
  EXPECT_EQ(run_in_child([] { return file_exists("locked") ? 1 : 0; }, true), 0);
  EXPECT_EQ(run_in_child([] { return file_exists("open") ? 1 : 0; }, true), 1);
}

// The LORD probe looks for 3RDParty.dat: a FIFO planted there would make
// an open wait for ever, a device is no file. Both answer "not found".
TEST(FileExists, AFifoOrADeviceIsNotAFile) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "3RDPARTY.DAT").c_str(), 0666), 0);
  ASSERT_EQ(::symlink("/dev/zero", (dir / "ORVEK.DAT").c_str()), 0);
  ::alarm(20);  // a probe that hangs fails the test rather than stalls it
  EXPECT_FALSE(file_exists("3RDParty.dat"));
  EXPECT_FALSE(file_exists("ORVEK.DAT"));
  ::alarm(0);
}

}  // namespace
