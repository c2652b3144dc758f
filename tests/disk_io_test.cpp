// SPDX-License-Identifier: MIT
// The file layer's rules for the host's calls, written once under it: a
// call cut short by a signal is made again (and a signal that ends the
// program ends it there, except on the way out of a failure), a read may
// bring fewer bytes than asked, and a close is never made twice.
#include "files/disk_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "files/disk.h"
#include "files/text_file.h"
#include "files/whole_file.h"
#include "process/signals.h"
#include "support/failing_disk.h"
#include "support/program_end.h"
#include "support/temp_dir.h"
#include "support/text_file_steps.h"

namespace {

// A disk whose reads bring one byte at a time, as a slow or network file
// system may.
class OneByteReads : public HostDisk {
 public:
  ssize_t read(int fd, void* buf, std::size_t n) override {
    return HostDisk::read(fd, buf, n > 0 ? 1 : 0);
  }
  ssize_t pread(int fd, void* buf, std::size_t n, off_t at) override {
    return HostDisk::pread(fd, buf, n > 0 ? 1 : 0, at);
  }
};

std::string first_line(std::string_view name) {
  TextFile f;
  text_bind(f, name);
  text_open_read(f);
  std::string line = text_read_line(f);
  text_close(f);
  return line;
}

TEST(DiskIo, ReadsOfOneByteAtATimeReadTheSame) {
  TempDir dir;
  const std::string tail = std::string(100, 'x') + "\r\n\x1a";
  dir.write("LOG.TXT", "first\r\n" + tail);
  OneByteReads trickle;
  const DiskInUse use(trickle);
  EXPECT_EQ(first_line("LOG.TXT"), "first");
  append_line("LOG.TXT", "NEW");
  EXPECT_EQ(dir.read("LOG.TXT"), "first\r\n" + std::string(100, 'x') + "\r\nNEW\r\n");
  TextFile f;
  text_bind(f, "LOG.TXT");
  text_open_read(f);
  EXPECT_EQ(text_read_all(f), dir.read("LOG.TXT"));
  text_close(f);
}

// Each call cut short three times in a row is made again until it is not;
// the operation then goes on as if nothing had happened.
// An append leaves its descriptor appending only until a write at an
// offset, which lands where it is told (on an appending descriptor it
// would land at the end); an append after it lands at the end again.
TEST(DiskIo, AWriteAtAnOffsetAfterAnAppendLandsWhereItIsTold) {
  TempDir dir;
  dir.write("F.TXT", "abcdef");
  const int fd = ::open((dir / "F.TXT").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::size_t stored = 0;
  ASSERT_EQ(io_append(fd, "gh", &stored), 0);
  ASSERT_EQ(io_append(fd, "ij", &stored), 0);
  EXPECT_EQ(io_write_at(fd, 1, "B"), 0);
  EXPECT_EQ(io_append(fd, "kl", &stored), 0);
  EXPECT_EQ(io_write_at(fd, 2, "C"), 0);
  EXPECT_EQ(io_close(fd), 0);
  EXPECT_EQ(dir.read("F.TXT"), "aBCdefghijkl");
}

// A disk whose first try at taking O_APPEND off a descriptor fails.
class FailsToStopAppending : public HostDisk {
 public:
  bool failed = false;
  int set_flags(int fd, int flags) override {
    if ((flags & O_APPEND) == 0 && !failed) {
      failed = true;
      errno = EIO;
      return -1;
    }
    return HostDisk::set_flags(fd, flags);
  }
};

// A write at an offset whose descriptor could not be put back from
// appending fails, writing nothing; the next one tries again, and lands
// where it is told.
TEST(DiskIo, AWriteAtAnOffsetIsNeverMadeOnAnAppendingDescriptor) {
  TempDir dir;
  dir.write("F.TXT", "abcdef");
  FailsToStopAppending flaky;
  const DiskInUse use(flaky);
  const int fd = ::open((dir / "F.TXT").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::size_t stored = 0;
  ASSERT_EQ(io_append(fd, "gh", &stored), 0);
  EXPECT_EQ(io_write_at(fd, 1, "B"), EIO);
  EXPECT_EQ(dir.read("F.TXT"), "abcdefgh");
  EXPECT_EQ(io_write_at(fd, 1, "B"), 0);
  EXPECT_EQ(io_close(fd), 0);
  EXPECT_EQ(dir.read("F.TXT"), "aBcdefgh");
}

TEST(DiskIo, ACallCutShortBySignalsIsMadeAgain) {
  TempDir dir;
  for (const char* call :
       {"open", "read", "pread", "write", "fsync", "ftruncate", "lseek", "fstat", "list"}) {
    // Found in a listing: neither as written nor in upper or lower case.
    dir.write("Log.Txt", "first\r\n\x1a");
    FailingDisk interrupted(call, EINTR, 1, 3);
    const DiskInUse use(interrupted);
    EXPECT_EQ(first_line("LOG.txt"), "first") << call;
    append_line("LOG.txt", "NEW");
    EXPECT_EQ(interrupted.failed(), 3) << call;
    EXPECT_EQ(dir.read("Log.Txt"), "first\r\nNEW\r\n") << call;
  }
}

// Cut short, a close has let go of the descriptor all the same: made
// again, it could close a descriptor opened meanwhile.
TEST(DiskIo, AnInterruptedCloseIsNotMadeAgainNorAFailure) {
  TempDir dir;
  dir.write("LOG.TXT", "first\r\n");
  // The first close is the current directory's, walked through to the file.
  FailingDisk interrupted("close", EINTR, 2);
  const DiskInUse use(interrupted);
  EXPECT_EQ(end_status([] { first_line("LOG.TXT"); }), -1);
  EXPECT_EQ(interrupted.failed(), 1);
  EXPECT_EQ(interrupted.seen("close"), 2);
}

// Ctrl-C arrives while a read waits: the read is cut short and the program
// ends as Ctrl-Break does. Arriving on the way out of a failure, it cuts
// nothing short: the take-back is made whole, and the break waits.
TEST(DiskIo, ASignalEndsTheProgramAtAnInterruptedCallButNotOnTheWayOut) {
  TempDir dir;
  dir.write("LOG.TXT", "first\r\n\x1a");
  signals_install();
  {
    FailingDisk interrupted("read", EINTR);
    const DiskInUse use(interrupted);
    std::raise(SIGINT);
    EXPECT_EQ(end_status([] { first_line("LOG.TXT"); }), 255);
  }
  {
    // The append's write is cut short by the break, which ends the
    // program; the take-back's cut, cut short too, is made again.
    struct Interrupted : HostDisk {
      int cuts = 0;
      int failed = 0;
      ssize_t write(int fd, const void* b, std::size_t n) override {
        if (n > 0 && failed == 0) {
          std::raise(SIGINT);
          return ++failed, errno = EINTR, -1;
        }
        return HostDisk::write(fd, b, n);
      }
      int ftruncate(int fd, off_t n) override {
        if (++cuts == 2) return ++failed, errno = EINTR, -1;
        return HostDisk::ftruncate(fd, n);
      }
    } interrupted;
    const DiskInUse use(interrupted);
    EXPECT_EQ(end_status([] { append_line("LOG.TXT", "half an entry"); }), 255);
    EXPECT_EQ(interrupted.failed, 2);
  }
  EXPECT_EQ(dir.read("LOG.TXT"), "first\r\n\x1a");
}

}  // namespace
