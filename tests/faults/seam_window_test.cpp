// SPDX-License-Identifier: MIT
// The program caught at one call of the file layer, in a child of the
// test: another program appends to 3RDPARTY.DAT while uninstall is about
// to write it, a read of a LORD file's end fails, a signal comes while the
// change is being written.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "faults/seam_run.h"
#include "support/lord_bytes.h"
#include "support/other_program.h"
#include "support/stored_form.h"

namespace {

const std::string kOtherEntry = "C:\\DOORS\\DRAGON\\DRAGON.EXE * C:\\LORD\\\r\n`2Dragon's Lair\r\n";
const std::string kLaterEntry = "C:\\DOORS\\LATER\\LATER.EXE * C:\\LORD\\\r\n`2Later \xfa\r\n";
const std::string kOldLog = "  `2The bard sang of a dragon.\r\n";

std::string plain_settings(const Board& board) {
  return "SYSOP\r\nBBS\r\n" + board.lord_dir() + "\r\n" + board.module_dir() + "\r\n";
}

// Another program appends a line to 3RDPARTY.DAT just before uninstall
// writes it: one that takes the lock waits and adds its line after the
// rewrite, one that takes none has its line moved down behind the
// rewritten bytes. Either way the line is kept.
TEST(SeamWindow, AnotherProgramsLineAppendedBeforeUninstallWritesIsKept) {
  Board board;
  const std::string entry = expected_entry(board.module_dir(), board.lord_dir());
  const std::string foreign = "  `2NODE2: Barak entered the realm.\r\n";
  const std::string path = board.registry_file();
  for (const bool take_lock : {true, false}) {
    SCOPED_TRACE(take_lock ? "the writer takes the lock" : "the writer takes no lock");
    board.reset(kOtherEntry + entry + kLaterEntry + entry, kOldLog,
                stored_form(plain_settings(board)));
    SeamFault fault;
    fault.call = "pwrite";  // the rewrite writes where it aims
    fault.name_ends = "/3RDPARTY.DAT";
    fault.nth = 1;
    fault.only_before = true;
    // The writer that takes no lock appends there and then; the one that
    // takes it acts while the uninstall is held inside its window, and
    // waits for the lock.
    if (take_lock) {
      fault.hold_ms = 300;
    } else {
      fault.before = [&] { append_as_another_program(path, foreign, false); };
    }
    const int pid = board.start_command({"uninstall"}, fault);
    if (take_lock) {
      EXPECT_TRUE(board.wait_held(pid, 10000)) << "uninstall made no pwrite to 3RDPARTY.DAT";
      append_as_another_program(path, foreign, true);
    }
    const SeamRun run = board.wait_for(pid);
    ASSERT_NE(run.failed_call(), nullptr) << "uninstall made no pwrite to 3RDPARTY.DAT";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(board.read(path), kOtherEntry + kLaterEntry + foreign);
    EXPECT_EQ(board.read(board.log_file()), kOldLog);
  }
}

// Reading a LORD file's last bytes, to find its Ctrl-Z, fails with an I/O
// error: the install ends with the read fault (161) and neither file
// changes. Taken as the file's end instead, the failed read would leave the
// Ctrl-Z in place and put the new lines after it, where LORD never reads.
TEST(SeamWindow, AFailedReadOfAFilesEndInstallsNothing) {
  Board board;
  const std::string registry = kOtherEntry + "\x1a";
  const std::string log = kOldLog + "\x1a";
  for (const bool screens : {true, false}) {
    for (const char* file : {"/3RDPARTY.DAT", "/LOGNOW.TXT"}) {
      SCOPED_TRACE(std::string(screens ? "the install screen" : "install") + ", " + file);
      board.reset(registry, log, stored_form(plain_settings(board)));
      SeamFault fault;
      fault.call = "pread";
      fault.name_ends = file;
      fault.nth = 1;
      fault.error = EIO;
      const SeamRun run =
          screens ? board.screens(Operator::Install, fault) : board.command({"install"}, fault);
      ASSERT_NE(run.failed_call(), nullptr) << "no read of " << file << " was failed";
      // The screens end with the DOS number; a command with a status of its own.
      EXPECT_EQ(run.status, screens ? 161 : 3) << run.out << run.err;
      EXPECT_NE((run.out + run.err).find("untime error 161 at "), std::string::npos)
          << run.out << run.err;
      EXPECT_EQ(board.read(board.registry_file()), registry);
      EXPECT_EQ(board.read(board.log_file()), log);
    }
  }
}

// A signal that comes while the change is being written (at the sync of
// 3RDPARTY.DAT) lets it finish: both files get their lines, the command
// says so, then dies by the signal.
TEST(SeamWindow, ASignalWhileTheChangeIsWrittenLetsItFinish) {
  Board board;
  board.reset(kOtherEntry, kOldLog, stored_form(plain_settings(board)));
  SeamFault fault;
  fault.call = "fsync";
  fault.name_ends = "/3RDPARTY.DAT";
  fault.nth = 1;
  fault.only_before = true;
  fault.before = [] { ::raise(SIGTERM); };
  const SeamRun run = board.command({"install"}, fault);
  ASSERT_NE(run.failed_call(), nullptr) << "install made no sync of 3RDPARTY.DAT";
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.out << run.err;
  EXPECT_NE(run.out.find("Ended by SIGTERM: the change under way was finished."), std::string::npos)
      << run.out;
  EXPECT_EQ(board.read(board.registry_file()),
            kOtherEntry + expected_entry(board.module_dir(), board.lord_dir()));
  EXPECT_EQ(board.read(board.log_file()), kOldLog + kAnnouncement);
}

}  // namespace
