// SPDX-License-Identifier: MIT
// The installer beside the board's other programs, which read and write
// LORD's files, often without a lock: readers never meet a NUL byte; a
// program that rewrites a file while an install writes keeps its text; a
// full disk leaves both files as they were; a directory swapped for a link
// while a backup is made gets nothing; a LORD directory the user cannot
// write in still takes an install; a program that keeps appending without
// a lock neither stops an uninstall of a registry of a usual size nor is
// blamed for a lock; a change another user left pending is said to be so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_line.h"
#include "commands/install.h"
#include "commands/report.h"
#include "commands/run_command.h"
#include "e2e/cli_board.h"
#include "files/disk.h"
#include "process/program_exit.h"
#include "rules/lord_files.h"
#include "support/child_process.h"
#include "support/figures.h"
#include "support/in_process_command.h"
#include "support/rewritten_at_the_write.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using cli_board::Board;
using cli_board::Result;

const std::string kForeign = "  `2NODE2: Barak entered the realm.\r\n";

std::vector<std::string> install_args(const Board& b) {
  return {"install", "--lord-dir", b.lord(), "--module-dir", b.work(),
          "--sysop", "Jo",         "--bbs",  "Board"};
}

// The inode a path names, to know a descriptor of it by.
ino_t inode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}

ino_t inode_of(int fd) {
  struct stat st {};
  ::fstat(fd, &st);
  return st.st_ino;
}

bool no_journal(const Board& b) {
  return !fs::exists(b.lord() + "ORVEK.JNL") && !fs::exists(b.lord() + "ORVEKJNL.$$$");
}

// Two programs read LORD's files over and over, taking no lock, while
// `cycle` changes them again and again; the NUL bytes they meet.
long nuls_read_beside(const Board& b, int cycles, const std::function<int()>& cycle) {
  std::atomic<bool> done{false};
  std::atomic<long> nuls{0};
  std::atomic<long> reads{0};
  auto reader = [&](const std::string& path) {
    std::string buffer(1 << 16, '\0');
    while (!done) {
      const int fd = ::open(path.c_str(), O_RDONLY);
      if (fd < 0) continue;
      ssize_t n;
      while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
        nuls += std::count(buffer.begin(), buffer.begin() + n, '\0');
      }
      ::close(fd);
      ++reads;
    }
  };
  std::thread registry_reader(reader, b.lord() + "3RDPARTY.DAT");
  std::thread log_reader(reader, b.lord() + "LOGNOW.TXT");
  int failed = 0;
  for (int i = 0; i < cycles; ++i) failed += cycle();
  done = true;
  registry_reader.join();
  log_reader.join();
  EXPECT_EQ(failed, 0);
  EXPECT_GT(reads, cycles);
  return nuls;
}

// Installs, each appending to both files (the first over a Ctrl-Z), from
// two module directories: not one NUL byte is ever read.
TEST(NeighbourWriters, ReadersTakingNoLockNeverSeeANulByte) {
  Board b;
  fs::create_directories(b.work() + "../igx/");
  write_file(b.work() + "../igx/ORVEKCFG.EXE", "MZ");
  const std::string other_module = fs::weakly_canonical(b.work() + "../igx").string() + "/";
  std::vector<std::string> here = install_args(b);
  here.push_back("--again");
  std::vector<std::string> there = here;
  there[4] = other_module;
  const long nuls = nuls_read_beside(
      b, 120, [&] { return (b.run(here).status != 0) + (b.run(there).status != 0); });
  EXPECT_EQ(nuls, 0);
  EXPECT_EQ(b.log().size(), cli_board::kOldLog.size() + 240 * kAnnouncement.size());
}

// Uninstalls beside the same readers. A file that shrinks is cut, and a
// reader that took its length just before the cut can be handed the cut
// bytes as NULs by the kernel (the part of the last page past the new end
// is cleared): what the readers met is a figure, not asserted; the README
// says so.
TEST(NeighbourWriters, ReadersTakingNoLockBesideUninstalls) {
  Board b;
  const long nuls = nuls_read_beside(b, 100, [&] {
    return (b.run(install_args(b)).status != 0) +
           (b.run({"uninstall", "--lord-dir", b.lord()}).status != 0);
  });
  record_figure("neighbour_writers", "nul_bytes_read_beside_uninstalls", nuls);
  EXPECT_EQ(b.registry(), cli_board::kOtherEntry);
}

TEST(NeighbourWriters, AFileRewrittenWithoutALockAtTheInstallsWriteKeepsItsTextWhole) {
  Board b;
  const std::string rewritten =
      "C:\\DOORS\\DRAGON\\DRAGON.EXE * C:\\LORD\\\r\n`2Dragon's Lair\r\n"
      "C:\\DOORS\\OTHER\\OTHER.EXE * C:\\LORD\\\r\n`2Rewritten by "
      "another tool\r\n";
  Settings s;
  s.lord_dir = b.lord();
  s.module_dir = b.work();
  for (const bool with_end : {true, false}) {
    SCOPED_TRACE(with_end ? "the rewritten text ends its last line" : "it does not");
    b.restore(
        {{"lord/3RDPARTY.DAT", cli_board::kOldRegistry}, {"lord/LOGNOW.TXT", cli_board::kOldLog}});
    const std::string text = with_end ? rewritten : rewritten.substr(0, rewritten.size() - 2);
    RewrittenAtTheWrite disk(b.lord() + "3RDPARTY.DAT", text);
    {
      const DiskInUse use(disk);
      append_to_lord(s);
    }
    EXPECT_EQ(b.registry(), text + (with_end ? "" : "\r\n") + b.entry());
    EXPECT_EQ(b.log(), cli_board::kOldLog + kAnnouncement);
    EXPECT_TRUE(no_journal(b));
  }
}

// A LORD directory on a small file system of its own, filled up but for
// one page: the journal takes it, the log's announcement finds none.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(root_.path().c_str(), 0755);
    if (::geteuid() != 0 ||
        ::mount("tmpfs", root_.path().c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0) {
      GTEST_SKIP() << "a file system of its own needs root";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(root_.path().c_str(), MNT_DETACH);
  }
  // Fills the file system with files of one page each, then frees one.
  void fill_but_one_page() {
    for (int i = 0;; ++i) {
      const std::string name = root_ / ("filler" + std::to_string(i));
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0600);
      ASSERT_GE(fd, 0);
      const std::string page(4096, 'f');
      const ssize_t n = ::write(fd, page.data(), page.size());
      ::close(fd);
      if (n != static_cast<ssize_t>(page.size())) {
        ::unlink(name.c_str());
        ::unlink((root_ / "filler0").c_str());
        return;
      }
    }
  }
  TempDir root_;
  bool mounted_ = false;
};

TEST_F(FullDisk, AnInstallThatFindsTheDiskFullLeavesBothFilesAsTheyWere) {
  Board b(root_.path());
  b.configure();
  // The log ends at a page's end, so that the announcement needs a new one.
  const std::string log = std::string(4096 - 2, 'n') + "\r\n";
  write_file(b.lord() + "LOGNOW.TXT", log);
  fill_but_one_page();
  const Result r = b.run({"install", "--json"});
  EXPECT_NE(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\"failed\":true"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"changed\":false"), std::string::npos) << r.out;
  EXPECT_EQ(b.registry(), cli_board::kOldRegistry);
  EXPECT_EQ(b.log(), log);
  EXPECT_TRUE(no_journal(b));
  // Nothing pending: the next look finds the files as they are.
  const Result status = b.run({"status"});
  EXPECT_EQ(b.registry(), cli_board::kOldRegistry) << status.err;
  EXPECT_EQ(b.log(), log);
}

// The disk of an uninstall --backup during which the board's account
// swaps the LORD directory for a link to another directory, at the
// instant the backup is created (under the name it is staged under).
class SwappedAtTheBackup : public HostDisk {
 public:
  SwappedAtTheBackup(std::string lord, std::string elsewhere)
      : lord_(std::move(lord)), elsewhere_(std::move(elsewhere)) {}
  int openat(int dir, const char* path, int flags, mode_t mode) override {
    if (!swapped_ && (flags & O_CREAT) != 0 &&
        std::string(path).find("ORVEKBAK.$$$") != std::string::npos) {
      swapped_ = true;
      fs::rename(lord_, lord_ + ".moved");
      fs::create_directory_symlink(elsewhere_, lord_);
    }
    return HostDisk::openat(dir, path, flags, mode);
  }
  bool swapped_ = false;

 private:
  std::string lord_;
  std::string elsewhere_;
};

TEST(NeighbourWriters, ABackupGoesToTheDirectoryCheckedEvenWhenItIsSwappedForALink) {
  Board b;
  TempDir elsewhere;
  const std::string with_entry = cli_board::kOtherEntry + b.entry();
  write_file(b.lord() + "3RDPARTY.DAT", with_entry);
  const std::string lord = b.lord().substr(0, b.lord().size() - 1);
  SwappedAtTheBackup disk(lord, elsewhere.path());
  int status;
  {
    const DiskInUse use(disk);
    status = run_in_process({"uninstall", "--lord-dir", b.lord(), "--backup"}).status;
  }
  ASSERT_TRUE(disk.swapped_);
  EXPECT_TRUE(fs::is_empty(elsewhere.path())) << "a file was created through the link";
  EXPECT_EQ(read_file(lord + ".moved/3RDPARTY.DAT.~1~"), with_entry);
  EXPECT_EQ(status, 0);
}

// Board files of mode 0666 in a LORD directory of root's, mode 0755: the
// user can write both files and create nothing beside them. The install
// appends without a journal, from the commands and from the menu's path.
TEST(NeighbourWriters, ABoardInADirectoryTheUserCannotWriteInInstalls) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a directory of root's";
  TempDir root;
  ::chmod(root.path().c_str(), 0755);
  Board b(root.path());
  ::chmod((root.path() + "/igm").c_str(), 0777);
  ::chmod(b.lord().c_str(), 0755);
  for (const char* name : {"3RDPARTY.DAT", "LOGNOW.TXT"}) {
    ::chmod((b.lord() + name).c_str(), 0666);
  }
  const int command = run_in_child([&] { return b.run(install_args(b)).status; }, true);
  EXPECT_EQ(command, 0);
  Settings s;
  s.lord_dir = b.lord();
  s.module_dir = b.work();
  EXPECT_EQ(b.registry(), cli_board::kOtherEntry + b.entry());
  EXPECT_EQ(b.log(), cli_board::kOldLog + kAnnouncement);
  const int menu = run_in_child(
      [&] {
        try {
          append_to_lord(s);
        } catch (const ProgramExit& end) {
          return end.status;
        }
        return 0;
      },
      true);
  EXPECT_EQ(menu, 0);
  EXPECT_EQ(b.registry(), cli_board::kOtherEntry + b.entry() + b.entry());
  EXPECT_EQ(b.log(), cli_board::kOldLog + kAnnouncement + kAnnouncement);
  EXPECT_TRUE(no_journal(b));
}

// A registry of a usual size, a program appending a line every 20 ms
// without a lock: every uninstall gets done. A line appended in the
// instant between a change's last look at the file and its write can be
// lost (the README says so): at most one a run.
TEST(NeighbourWriters, AnUninstallBesideAProgramAppendingWithoutALockGetsDone) {
  Board b;
  b.configure();
  std::string many;
  for (int i = 0; i < 300; ++i) {
    many += "C:\\DOORS\\GAME" + std::to_string(i) + "\\GAME.EXE * C:\\LORD\\\r\n`2Game\r\n";
  }
  write_file(b.lord() + "3RDPARTY.DAT", many);
  std::atomic<bool> done{false};
  std::atomic<int> appended{0};
  std::thread writer([&] {
    const std::string path = b.lord() + "3RDPARTY.DAT";
    while (!done) {
      const std::string line = "C:\\DOORS\\NEW" + std::to_string(appended) + "\\NEW.EXE * X\r\n";
      const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
      if (fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
        ++appended;
      }
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  int failed = 0;
  std::string errors;
  for (int i = 0; i < 5; ++i) {
    const Result in = b.run({"install", "--again"});
    const Result out = b.run({"uninstall"});
    failed += in.status != 0 || out.status != 0;
    errors += in.err + out.err;
  }
  done = true;
  writer.join();
  EXPECT_EQ(failed, 0) << errors;
  const std::string registry = b.registry();
  EXPECT_EQ(registry.find("ORVEK.EXE"), std::string::npos);
  EXPECT_EQ(registry.substr(0, many.size()), many);
  int lost = 0;
  for (int i = 0; i < appended; ++i) {
    lost += registry.find("\\NEW" + std::to_string(i) + "\\NEW.EXE * X\r\n") == std::string::npos;
  }
  record_figure("neighbour_writers", "lockless_lines_beside_uninstalls", appended);
  record_figure("neighbour_writers", "lockless_lines_lost_beside_uninstalls", lost);
  EXPECT_LE(lost, 10) << lost << " of " << appended << " lines lost in 10 runs";
}

// A program that appends to the file before each look the change takes at
// it: the change gives up, says that the file kept changing, and leaves it
// as it was with every appended line.
class AppendingAtEveryLook : public HostDisk {
 public:
  explicit AppendingAtEveryLook(std::string path) : path_(std::move(path)), ino_(inode_of(path_)) {}
  ssize_t pwrite(int fd, const void* buf, std::size_t n, off_t at) override {
    armed_ = armed_ || inode_of(fd) != ino_;  // from the first journal on
    return HostDisk::pwrite(fd, buf, n, at);
  }
  int fstat(int fd, struct stat* st) override {
    if (armed_ && HostDisk::fstat(fd, st) == 0 && st->st_ino == ino_) {
      const int out = ::open(path_.c_str(), O_WRONLY | O_APPEND);
      const std::string line = "MORE" + std::to_string(lines++) + "\r\n";
      if (out >= 0 && ::write(out, line.data(), line.size()) > 0) {
      }
      if (out >= 0) ::close(out);
    }
    return HostDisk::fstat(fd, st);
  }
  int lines = 0;

 private:
  std::string path_;
  ino_t ino_;
  bool armed_ = false;
};

TEST(NeighbourWriters, AChangeThatGivesUpOnAFileThatKeepsChangingSaysSo) {
  Board b;
  const std::string before = b.entry() + cli_board::kOtherEntry;
  write_file(b.lord() + "3RDPARTY.DAT", before);
  AppendingAtEveryLook disk(b.lord() + "3RDPARTY.DAT");
  int status;
  std::string err;
  {
    const DiskInUse use(disk);
    const InProcessOutcome o = run_in_process({"uninstall", "--lord-dir", b.lord()});
    status = o.status;
    err = o.detail;
  }
  EXPECT_EQ(status, 1033);
  ASSERT_NE(err.find("kept changing"), std::string::npos) << err;
  EXPECT_EQ(err.find("holds its lock"), std::string::npos) << err;
  std::string appended;
  for (int i = 0; i < disk.lines; ++i) appended += "MORE" + std::to_string(i) + "\r\n";
  EXPECT_EQ(b.registry(), before + appended);
  EXPECT_TRUE(no_journal(b));
}

// A change root's run left pending (killed part-way), looked at by
// another user, who cannot read its journal: status says that a change is
// pending, and whose run must finish it.
TEST(NeighbourWriters, AChangeAnotherUserLeftPendingIsSaidToBeSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to leave a journal of root's";
  TempDir root;
  ::chmod(root.path().c_str(), 0755);
  Board b(root.path());
  b.configure();
  ::chmod((b.work() + "ORVEK.DAT").c_str(), 0644);
  write_file(b.lord() + "ORVEK.JNL", "a journal of root's");
  ::chmod((b.lord() + "ORVEK.JNL").c_str(), 0600);
  ::chmod(b.work().c_str(), 0777);
  const std::string err_path = b.work() + "err";
  const int status = run_in_child(
      [&] {
        const Result r = b.run({"status"});
        write_file(err_path, r.err);
        return r.status;
      },
      true);
  const std::string err = read_file(err_path);
  EXPECT_NE(status, 0);
  EXPECT_NE(err.find("pending"), std::string::npos) << err;
  EXPECT_NE(err.find("as root"), std::string::npos) << err;
}

}  // namespace
