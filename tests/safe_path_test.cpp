// SPDX-License-Identifier: MIT
// Names in a directory of another user: a link there, or a second name of
// a file, must lead to a file of that user's, or the open is refused as an
// unsafe path, whatever it was opened for. The disk reports the board's
// directory (and the files chosen) as owned by another user, so that the
// rule is tried without one; tests/faults runs it with a real one.
#include "files/safe_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "files/disk.h"
#include "files/file_exists.h"
#include "files/text_file.h"
#include "support/program_end.h"
#include "support/temp_dir.h"

namespace {

constexpr uid_t kBoardUser = 4242;

class BoardOwned : public HostDisk {
 public:
  std::set<ino_t> inodes;
  void own(const std::string& path) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    inodes.insert(st.st_ino);
  }
  int fstat(int fd, struct stat* st) override {
    const int rc = HostDisk::fstat(fd, st);
    if (rc == 0 && inodes.count(st->st_ino) != 0) st->st_uid = kBoardUser;
    return rc;
  }
};

class SafePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(::geteuid(), kBoardUser);
    dir.mkdir("board");
    dir.mkdir("secret");
    dir.write("secret/shadow", "root:secret\n");
    dir.write("board/PLAIN.DAT", "a plain file of the running user's\n");
    dir.write("board/OWN.DAT", "the board's own file\n");
    disk.own(dir / "board");
    disk.own(dir / "board/OWN.DAT");
  }
  void link(const std::string& target, const std::string& name) {
    ASSERT_EQ(::symlink(target.c_str(), (dir / name).c_str()), 0);
  }

  // How each way of opening `name` ends: 0, or the runtime error.
  void expect_refused(const std::string& name) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    const DiskInUse use(disk);
    for (auto open : {text_open_read, text_open_change}) {
      TextFile f;
      text_bind(f, path);
      ::testing::internal::CaptureStdout();
      ::testing::internal::CaptureStderr();
      EXPECT_EQ(end_status([&] { open(f, Site::current()); }), 5);
      ::testing::internal::GetCapturedStdout();
      const std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find("unsafe path"), std::string::npos) << err;
    }
    // The probe of the commands says why too, rather than "not found"; the
    // configuration screen's only looks, and finds nothing there.
    EXPECT_EQ(quiet_end_status([&] { file_exists(path); }), 5);
    bool found = true;
    EXPECT_EQ(quiet_end_status([&] { found = file_exists(path, UnsafeProbe::AnswersNotFound); }),
              -1);
    EXPECT_FALSE(found);
    EXPECT_EQ(read_file(dir / "secret/shadow"), "root:secret\n");
  }
  void expect_opened(const std::string& name) {
    SCOPED_TRACE(name);
    const DiskInUse use(disk);
    TextFile f;
    text_bind(f, dir / name);
    EXPECT_EQ(text_try_open_read(f), 0);
    if (f.fd >= 0) text_close(f);
  }

  TempDir dir;
  BoardOwned disk;
};

TEST_F(SafePathTest, ALinkOrASecondNameToAnotherUsersFileIsRefused) {
  link(dir / "secret/shadow", "board/3RDPARTY.DAT");
  ASSERT_EQ(::link((dir / "secret/shadow").c_str(), (dir / "board/LOGNOW.TXT").c_str()), 0);
  link(dir / "secret", "board/lord");
  link(dir / "secret/shadow", "board/CHAIN");
  link(dir / "board/CHAIN", "board/ORVEK.DAT");  // a link to a link of the board's
  expect_refused("board/3RDPARTY.DAT");
  expect_refused("board/LOGNOW.TXT");
  expect_refused("board/lord/shadow");
  expect_refused("board/ORVEK.DAT");
}

TEST_F(SafePathTest, TheUsualLayoutsKeepWorking) {
  // Plain files in the board's directory, its own or the running user's.
  expect_opened("board/PLAIN.DAT");
  expect_opened("board/OWN.DAT");
  // A link of the board's to a file of its own.
  link(dir / "board/OWN.DAT", "board/LINK.DAT");
  expect_opened("board/LINK.DAT");
  // The running user's own links, in its own directories.
  link(dir / "secret/shadow", "MINE.DAT");
  link(dir / "secret", "mine");
  expect_opened("MINE.DAT");
  expect_opened("mine/shadow");
}

}  // namespace
