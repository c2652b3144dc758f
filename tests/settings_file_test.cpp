// SPDX-License-Identifier: MIT
#include "rules/settings_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "files/file_lock.h"
#include "rules/scrambler.h"
#include "support/child_process.h"
#include "support/program_end.h"
#include "support/stored_form.h"
#include "support/temp_dir.h"

namespace {

// Checks how four settings are saved to, loaded from and cleared in ORVEK.DAT, where every byte is
// stored shifted. Most tests plant files in a temporary directory, call the settings functions and
// then compare raw bytes, with stored_form giving the shifted form of a plain text. A save works
// through the copy encode.$$$ and a load through decode.$$$, so the tests also look for copies
// left behind. Calls expected to fail run under quiet_end_status, since a failure ends the program
// with an error number.
class SettingsFile : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(SettingsFile, SavedSettingsAreStoredShiftedAndLoadBack) {
  // The name is split after \x8e because a hex escape takes in every hex digit that follows: the B
  // of BBS would become part of it. \x82R needs no split, as R is not a hex digit.
  const Settings s{"J\x82R\x99ME",
                   "THE DARK \x8e"
                   "BBS",
                   "C:\\BBS\\LORD\\", "/bbs/orvek/"};
  clear_settings_file();
  save_settings(s);
  // Every byte shifted, line ends included, nothing else.
  const std::string expected = stored_form(
      "J\x82R\x99ME\r\nTHE DARK \x8e"
      "BBS\r\nC:\\BBS\\LORD\\\r\n/bbs/orvek/\r\n");
  EXPECT_EQ(dir.read("ORVEK.DAT"), expected);
  const Settings back = load_settings();
  EXPECT_EQ(back.sysop_name, s.sysop_name);
  EXPECT_EQ(back.bbs_name, s.bbs_name);
  EXPECT_EQ(back.lord_dir, s.lord_dir);
  EXPECT_EQ(back.module_dir, s.module_dir);
  EXPECT_EQ(dir.read("ORVEK.DAT"), expected) << "loading leaves the stored bytes alone";
  EXPECT_FALSE(dir.exists("encode.$$$"));
  EXPECT_FALSE(dir.exists("decode.$$$"));
}

TEST_F(SettingsFile, ClearLeavesAnEmptyFile) {
  dir.write("orvek.dat", stored_form("old\r\n"));
  clear_settings_file();
  EXPECT_EQ(dir.read("orvek.dat"), "") << "found in any letter case";
}

TEST_F(SettingsFile, EmptyFileLoadsAsOneShiftedByteAndStaysEmpty) {
  dir.write("ORVEK.DAT", "");
  const Settings s = load_settings();
  // An empty file is read as a single byte 26, which is unshifted like any stored byte, so the
  // first setting comes out one character long and not empty. The cast is there because the
  // subtraction gives an int.
  EXPECT_EQ(s.sysop_name, std::string(1, static_cast<char>(26 - SCRAMBLE_KEY)));
  EXPECT_EQ(s.bbs_name, "");
  EXPECT_EQ(s.lord_dir, "");
  EXPECT_EQ(s.module_dir, "");
  EXPECT_EQ(dir.read("ORVEK.DAT"), "");
}

TEST_F(SettingsFile, MissingLinesLoadEmptyAndLongLinesAreCut) {
  // The first line is cut from 300 to 255 characters and the other 45 are dropped; they do not
  // spill into the second setting, which is still BBS. With three lines stored, the fourth setting
  // has none to take.
  dir.write("ORVEK.DAT", stored_form(std::string(300, 'N') + "\r\nBBS\r\n/lord/\r\n"));
  const Settings s = load_settings();
  EXPECT_EQ(s.sysop_name, std::string(255, 'N'));
  EXPECT_EQ(s.bbs_name, "BBS");
  EXPECT_EQ(s.lord_dir, "/lord/");
  EXPECT_EQ(s.module_dir, "");
}

TEST_F(SettingsFile, AStoredCtrlZOtherThanTheFirstByteEndsTheText) {
  // The \x1a goes in unshifted, so it is the stored byte itself that ends the text, not one that
  // decodes to it. B loads although its line end is beyond the mark, and C is not reached.
  dir.write("ORVEK.DAT", stored_form("A\r\nB") + "\x1a" + stored_form("\r\nC\r\nD\r\n"));
  const std::string before = dir.read("ORVEK.DAT");
  const Settings s = load_settings();
  EXPECT_EQ(s.sysop_name, "A");
  EXPECT_EQ(s.bbs_name, "B");
  EXPECT_EQ(s.lord_dir, "");
  EXPECT_EQ(dir.read("ORVEK.DAT"), before) << "the stored file is not cut for good";
}

TEST_F(SettingsFile, AFailedLoadLeavesTheStoredBytes) {
  const std::string bytes = stored_form("S\r\nB\r\n/l/\r\n/m/\r\n");
  dir.write("ORVEK.DAT", bytes);
  dir.mkdir("decode.$$$");  // the copy cannot be made
  // With a file inside, the directory cannot simply be removed to free the name.
  dir.write("decode.$$$/keep", "x");
  EXPECT_EQ(quiet_end_status([] { load_settings(); }), 5);
  EXPECT_EQ(dir.read("ORVEK.DAT"), bytes);
}

TEST_F(SettingsFile, AFailedSaveLeavesNoCopyBehind) {
  dir.mkdir("ORVEK.DAT");  // the copy cannot be renamed over a directory
  EXPECT_EQ(quiet_end_status([] { save_settings(Settings{"A", "B", "C", "D"}); }), 5);
  EXPECT_FALSE(dir.exists("encode.$$$"));
}

TEST_F(SettingsFile, ALoadThatFailsPartWayLeavesNoPlainCopyBehind) {
  // The plain text is 252 + 3 + 5 + 5 = 265 bytes, well over the limit of 100 set below, so the
  // copy cannot be completed.
  const std::string bytes = stored_form(std::string(250, 'S') + "\r\nB\r\n/l/\r\n/m/\r\n");
  dir.write("ORVEK.DAT", bytes);
  // Declared outside the block so that the status outlives the limit, which is gone before the
  // checks.
  int status;
  {
    const FileSizeLimit limit(100);  // the plain copy is cut short, as on a full disk
    status = quiet_end_status([] { load_settings(); });
  }
  EXPECT_EQ(status, 101);
  EXPECT_FALSE(dir.exists("decode.$$$"));
  EXPECT_EQ(dir.read("ORVEK.DAT"), bytes);
}

TEST_F(SettingsFile, SaveReplacesAnyPlantedTemporaryFile) {
  clear_settings_file();
  dir.write("victim", "precious");
  // Opening encode.$$$ for writing through this link would overwrite victim; its unchanged text
  // shows that the link itself was replaced.
  ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "encode.$$$").c_str()), 0);
  save_settings(Settings{"A", "B", "C", "D"});
  EXPECT_EQ(dir.read("victim"), "precious");
  EXPECT_EQ(dir.read("ORVEK.DAT"), stored_form("A\r\nB\r\nC\r\nD\r\n"));
  EXPECT_FALSE(dir.exists("encode.$$$"));
}

// A link planted as ORVEK.DAT, to a system file say: emptying it replaces
// the link by an empty file and leaves its target alone; reading through
// a link is allowed.
TEST_F(SettingsFile, ALinkAsTheSettingsFileIsReplacedNotWrittenThrough) {
  dir.write("passwd", stored_form("S\r\nB\r\n/l/\r\n/m/\r\n"));
  ASSERT_EQ(::symlink((dir / "passwd").c_str(), (dir / "ORVEK.DAT").c_str()), 0);
  EXPECT_EQ(load_settings().lord_dir, "/l/");
  clear_settings_file();
  EXPECT_EQ(dir.read("passwd"), stored_form("S\r\nB\r\n/l/\r\n/m/\r\n"));
  struct stat st;
  // lstat looks at the name itself. stat would follow a link that was still there and report on
  // passwd, which is a regular file too.
  ASSERT_EQ(::lstat((dir / "ORVEK.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 0);
}

// Copies left by a run that was killed: the next load or save clears them.
TEST_F(SettingsFile, StaleTemporaryCopiesAreClearedByALoadOrASave) {
  const std::string bytes = stored_form("S\r\nB\r\n/l/\r\n/m/\r\n");
  for (const bool load : {true, false}) {
    // Both rounds share one directory, so each has to plant all three files again.
    dir.write("ORVEK.DAT", bytes);
    dir.write("encode.$$$", stored_form("OLD\r\n"));
    // In upper case, so the clearing has to find the name in any letter case.
    dir.write("DECODE.$$$", "OLD\r\n");
    if (load) {
      load_settings();
    } else {
      // The same four values as in bytes, so one expected content serves both the load and the
      // save.
      save_settings(Settings{"S", "B", "/l/", "/m/"});
    }
    EXPECT_FALSE(dir.exists("encode.$$$")) << load;
    EXPECT_FALSE(dir.exists("DECODE.$$$")) << load;
    EXPECT_EQ(dir.read("ORVEK.DAT"), bytes) << load;
  }
}

// Another installer saving or installing in this directory holds the lock:
// a save waits, then ends with error 33 and leaves the file as it was.
TEST_F(SettingsFile, ASaveWhileAnotherRunHoldsTheLockEndsWithError33) {
  const std::string bytes = stored_form("S\r\nB\r\n/l/\r\n/m/\r\n");
  dir.write("ORVEK.DAT", bytes);
  // The wait is a setting shared by the whole process, so it is kept here and put back below for
  // the tests that follow.
  const int saved = lock_wait_ms();
  set_lock_wait_ms(200);
  // The constructor returns after the child process has reported that it holds the lock, so the
  // calls below cannot get in ahead of it.
  HeldLock other(".", LockKind::Directory);
  EXPECT_EQ(quiet_end_status([] { save_settings(Settings{"X", "Y", "Z", "W"}); }), 33);
  EXPECT_EQ(quiet_end_status([] { clear_settings_file(); }), 33);
  EXPECT_EQ(quiet_end_status([] { load_settings(); }), 33);
  // This only signals the child, which drops the lock as it exits. The save below may still find
  // the lock held for a moment, and the restored wait covers that.
  other.release();
  set_lock_wait_ms(saved);
  EXPECT_EQ(dir.read("ORVEK.DAT"), bytes);
  EXPECT_FALSE(dir.exists("encode.$$$"));
  save_settings(Settings{"X", "Y", "Z", "W"});  // once it has let go
  EXPECT_EQ(dir.read("ORVEK.DAT"), stored_form("X\r\nY\r\nZ\r\nW\r\n"));
}

}  // namespace
