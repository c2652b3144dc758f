// SPDX-License-Identifier: MIT
// The advisory locks of shared files, waited for a bounded time: an append
// holds the whole file's write lock until its text is on the disk, a read
// holds a shared one.
#include "files/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/disk.h"
#include "files/text_file.h"
#include "support/child_process.h"
#include "support/program_end.h"
#include "support/screen_texts.h"
#include "support/temp_dir.h"
#include "support/text_file_steps.h"

namespace {

class FileLockTest : public ::testing::Test {
 protected:
  TempDir dir;
};

class LockWait {
 public:
  explicit LockWait(int ms) : saved_(lock_wait_ms()) { set_lock_wait_ms(ms); }
  ~LockWait() { set_lock_wait_ms(saved_); }

 private:
  int saved_;
};

TEST_F(FileLockTest, AnAppendWaitsForAnotherHolderOfTheLock) {
  dir.write("3RDPARTY.DAT", "list\r\n\x1a");
  {
    const LockWait wait(200);
    HeldLock other(dir / "3RDPARTY.DAT", LockKind::Record);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = end_status([] { bound("3RDPARTY.DAT", open_at_end); });
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 33);
    EXPECT_EQ(out.rfind(runtime_error_start(33), 0), 0u) << out;
    EXPECT_EQ(err, "orvek-install: cannot lock 3RDPARTY.DAT: another program holds its lock\n");
    EXPECT_EQ(dir.read("3RDPARTY.DAT"), "list\r\n\x1a") << "nothing written";
  }
  // A holder that lets go within the wait is waited for.
  const HeldLock brief(dir / "3RDPARTY.DAT", LockKind::Record, LockHold::UntilWaitedFor);
  append_line("3RDPARTY.DAT", "NEW");
  EXPECT_EQ(dir.read("3RDPARTY.DAT"), "list\r\nNEW\r\n");
}

// Another writer that takes the lock finds it held, waits until the new
// text is on the disk and the file closed, then adds its own after it:
// neither is lost.
TEST_F(FileLockTest, AWriterHonouringTheLockAppendsAfterUs) {
  dir.write("LOGNOW.TXT", "day\r\n\x1a");
  TextFile f;
  text_bind(f, "LOGNOW.TXT");
  open_at_end(f);
  Handshake locked_out;
  ChildProcess other([&] {
    const int fd = ::open((dir / "LOGNOW.TXT").c_str(), O_RDWR | O_APPEND);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Held: from here on it can only get the lock once the append lets go.
    const bool held = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) != 0;
    locked_out.tell();
    if (!held) return 3;
    if (::fcntl(fd, F_SETLKW, &lock) != 0) return 1;
    const char line[] = "NODE2: entered\r\n";
    return ::write(fd, line, sizeof line - 1) == sizeof line - 1 ? 0 : 2;
  });
  ASSERT_TRUE(locked_out.await());
  text_write(f, "NEW\r\n");
  text_sync(f);
  text_close(f);
  EXPECT_EQ(other.wait(), 0);
  EXPECT_EQ(dir.read("LOGNOW.TXT"), "day\r\nNEW\r\nNODE2: entered\r\n");
}

// A file open for reading takes a shared lock: writers are kept out,
// other readers are not.
TEST_F(FileLockTest, ALockOnAFileOpenForReadingIsShared) {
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

// Every try at a lock is cut short by a signal (a shim or a busy signal
// source can make it so): the wait still ends when its time is up, rather
// than trying again for ever. The disk gives in after many tries, so that
// a wait that ignores its deadline shows as a lock had, not as a hang.
class InterruptedLocks : public HostDisk {
 public:
  int tries = 0;
  int lock_record(int fd, bool exclusive) override { return interrupted(fd, exclusive); }
  int lock_flock(int fd) override { return interrupted(fd, true); }

 private:
  int interrupted(int fd, bool exclusive) {
    if (++tries > 100000) return HostDisk::lock_record(fd, exclusive);
    errno = EINTR;
    return -1;
  }
};

TEST_F(FileLockTest, AWaitCutShortBySignalsEndsWithinItsTime) {
  dir.write("F.DAT", "x");
  const int fd = ::open((dir / "F.DAT").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const LockWait wait(100);
  for (const bool record : {true, false}) {
    InterruptedLocks disk;
    const DiskInUse use(disk);
    EXPECT_EQ(record ? lock_whole_file(fd, true) : lock_exclusive(fd), LockResult::Busy)
        << (record ? "fcntl" : "flock");
    EXPECT_LT(disk.tries, 100000);
  }
  ::close(fd);
}

}  // namespace
