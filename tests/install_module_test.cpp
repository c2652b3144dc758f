// SPDX-License-Identifier: MIT
#include "screens/install_module.h"

#include <fcntl.h>
#include <sys/file.h>

#include <string>

#include "files/file_lock.h"
#include "rules/lord_files.h"
#include "rules/scrambler.h"
#include "rules/settings_file.h"
#include "screens/main_menu.h"
#include "support/child_process.h"
#include "support/lord_bytes.h"
#include "support/screen_texts.h"
#include "support/scripted_console.h"
#include "support/stored_form.h"
#include "support/temp_dir.h"

namespace {

// Runs install_module on a scripted console in a temporary directory and checks what it leaves
// behind: the bytes of LORD's 3RDPARTY.DAT and LOGNOW.TXT, the screen, the captured output and the
// exit status. SetUp lays out a LORD directory with both files but no settings. A test then writes
// ORVEK.DAT through configure(), queues the keys the run will wait for, and calls install(). The
// temporary directory is also the current one, so relative paths in the settings resolve inside
// it.
class InstallModule : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    dir.mkdir("LORD");
    dir.write("LORD/3RDPARTY.DAT", kRegistry);
    dir.write("LORD/LOGNOW.TXT", kLog);
  }
  // The plain text is lines ended by CR LF: the third names LORD's directory, the fourth the
  // module's. expected_entry() takes these two the other way round, module first.
  void configure(const std::string& plain) { dir.write("ORVEK.DAT", stored_form(plain)); }
  // Both captures are ended before returning, since googletest allows one capture of a stream at a
  // time; a test may therefore install repeatedly.
  RunResult install() {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const RunResult r = run(install_module);
    stdout_text = ::testing::internal::GetCapturedStdout();
    stderr_text = ::testing::internal::GetCapturedStderr();
    return r;
  }

  // Both starting texts end their last line and hold no Ctrl-Z, so an install adds its bytes
  // straight behind them.
  const std::string kRegistry = "OTHERIGM.EXE * C:\\LORD\\\r\n`2Other\r\n";
  const std::string kLog = "`2Hello\r\n";
  TempDir dir;
  // What the latest install() printed; the next call replaces it.
  std::string stdout_text, stderr_text;
};

// The settings say "lord/" while the directory is "LORD": the files are found whatever the letter
// case, and the entry keeps the spelling of the settings.
TEST_F(InstallModule, AppendsTheEntryAndTheAnnouncementByteForByte) {
  const std::string settings = "SYSOP\r\nBBS\r\nlord/\r\nC:\\DOORS\\ORVEK\\\r\n";
  configure(settings);
  const RunResult r = install();
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(dir.read("LORD/3RDPARTY.DAT"),
            kRegistry + expected_entry("C:\\DOORS\\ORVEK\\", "lord/"));
  EXPECT_EQ(dir.read("LORD/LOGNOW.TXT"), kLog + kAnnouncement);
  EXPECT_EQ(dir.read("ORVEK.DAT"), stored_form(settings)) << "the settings are left as they were";
  EXPECT_FALSE(dir.exists("decode.$$$"));
  EXPECT_FALSE(dir.exists("encode.$$$"));

  // Success needs no key: the message stays for a pause of 2000 ms and the run goes on by itself.
  EXPECT_EQ(row_text(1), kInstalled);
  EXPECT_EQ(fg(1, 1), LIGHT_BLUE);
  EXPECT_EQ(cursor_row(), 2);
  EXPECT_EQ(clock.pauses, std::vector<std::uint64_t>{2000});
  EXPECT_EQ(keys.waits, 0);
}

// An install does not look for an entry of its own already there; it appends again.
TEST_F(InstallModule, TwoInstallsLeaveTwoEntries) {
  configure("S\r\nB\r\nLORD\\\r\n/m/\r\n");
  install();
  install();
  const std::string entry = expected_entry("/m/", "LORD\\");
  EXPECT_EQ(dir.read("LORD/3RDPARTY.DAT"), kRegistry + entry + entry);
  EXPECT_EQ(dir.read("LORD/LOGNOW.TXT"), kLog + kAnnouncement + kAnnouncement);
}

// Two Ctrl-Z at the very end are both cut, from the first one on. In the news the Ctrl-Z stands
// 203 bytes before the end, so it counts as text and the announcement goes behind the whole.
TEST_F(InstallModule, ACtrlZNearTheEndIsOverwrittenAndOneFurtherBackKept) {
  const std::string far_back = "old\x1a" + std::string(200, 'x') + "\r\n";
  dir.write("LORD/3RDPARTY.DAT", "list\r\n\x1a\x1a");
  dir.write("LORD/LOGNOW.TXT", far_back);
  configure("S\r\nB\r\nLORD/\r\n\r\n");
  install();
  EXPECT_EQ(dir.read("LORD/3RDPARTY.DAT"), "list\r\n" + expected_entry("", "LORD/"));
  EXPECT_EQ(dir.read("LORD/LOGNOW.TXT"), far_back + kAnnouncement);
}

// A last line left without its end (another IGM's name line, a line of
// news) gets one before the new lines, in both files, also after a Ctrl-Z
// cut; a file that ends its last line, or is empty, gets none.
TEST_F(InstallModule, ALastLineWithoutItsEndGetsOneBeforeTheNewLines) {
  configure("S\r\nB\r\nLORD/\r\n/m/\r\n");
  const std::string entry = expected_entry("/m/", "LORD/");
  // The text a file starts with, and what must stand before the new lines. "Y\x1a junk" is cut at
  // the Ctrl-Z to "Y", which lacks its line end and so becomes "Y\r\n"; the junk is gone.
  struct Case {
    std::string before, after_cut;
  } cases[] = {
      {"OTHERIGM.EXE * C:\\LORD\\\r\n`2Other", "OTHERIGM.EXE * C:\\LORD\\\r\n`2Other\r\n"},
      {"Y", "Y\r\n"},
      {"Y\x1a junk", "Y\r\n"},
      {"Y\r\n\x1a", "Y\r\n"},
      {"Y\n", "Y\n"},
      {"Y\r", "Y\r"},  // a DOS reader's line ends at the CR
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.before));
    dir.write("LORD/3RDPARTY.DAT", c.before);
    dir.write("LORD/LOGNOW.TXT", c.before);
    install();
    EXPECT_EQ(dir.read("LORD/3RDPARTY.DAT"), c.after_cut + entry);
    EXPECT_EQ(dir.read("LORD/LOGNOW.TXT"), c.after_cut + kAnnouncement);
  }
}

TEST_F(InstallModule, WithoutSettingsItAsksForConfigAndWritesNothing) {
  // Queued beforehand, as the red message stays until a key is read; that none is left afterwards
  // shows the wait took it.
  keys.type("x");
  const RunResult r = install();
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(row_text(1), kRunConfigFirst);
  EXPECT_EQ(fg(1, 1), RED);
  EXPECT_EQ(keys.waits, 1);
  EXPECT_EQ(keys.left(), 0u);
  EXPECT_EQ(dir.read("LORD/3RDPARTY.DAT"), kRegistry);
  EXPECT_EQ(dir.read("LORD/LOGNOW.TXT"), kLog);
  EXPECT_FALSE(dir.exists("ORVEK.DAT"));
}

// A function key arrives as two reads, 0 and then its scan code. The wait takes only the 0, so
// both screens must share one run for the menu to find the 81.
TEST_F(InstallModule, AFunctionKeyAtTheConfigWaitLeavesItsScanCodeForTheMenu) {
  keys.press_scan(scan::PAGE_DOWN);  // its 0 ends the wait; 81 ("Q") asks to quit
  keys.type("y");
  const RunResult r = run([] {
    install_module();
    main_menu();
  });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(row_text(10), kQuitQuestion);
}

TEST_F(InstallModule, ShortSettingsFilesUseTheCurrentDirectory) {
  dir.write("3RDPARTY.DAT", "");
  dir.write("LOGNOW.TXT", "");
  configure("S\r\nB\r\n");  // no LORD directory: LORD's files are looked for here
  install();
  EXPECT_EQ(dir.read("3RDPARTY.DAT"), expected_entry("", ""));
  EXPECT_EQ(dir.read("LOGNOW.TXT"), kAnnouncement);

  configure("S\r\nB\r\nLORD/\r\n");  // three lines: no module directory
  install();
  // One entry only: the install before this one went to the files in the current directory.
  EXPECT_EQ(dir.read("LORD/3RDPARTY.DAT"), kRegistry + expected_entry("", "LORD/"));
}

// With only LOGNOW.TXT missing, 3RDPARTY.DAT could be opened and written before the failure is
// noticed; its unchanged bytes show that both are checked first.
TEST_F(InstallModule, AMissingLordFileEndsWithError2AndChangesNeitherFile) {
  for (const char* missing : {"LORD/3RDPARTY.DAT", "LORD/LOGNOW.TXT"}) {
    dir.write("LORD/3RDPARTY.DAT", kRegistry + "\x1a");  // a cut would show
    dir.write("LORD/LOGNOW.TXT", kLog);
    ::unlink((dir / missing).c_str());
    configure("S\r\nB\r\nLORD/\r\n/m/\r\n");
    const RunResult r = install();
    EXPECT_TRUE(r.ended) << missing;
    EXPECT_EQ(r.status, 2) << missing;
    // rfind from position 0 can match only at the start, so this asks whether the output begins
    // with the error text.
    EXPECT_EQ(stdout_text.rfind(runtime_error_start(2), 0), 0u) << stdout_text;
    EXPECT_NE(stderr_text.find("for appending: no such file"), std::string::npos) << stderr_text;
    // The file removed for this round cannot be read back; only the other one is compared.
    if (dir.exists("LORD/3RDPARTY.DAT")) {
      EXPECT_EQ(dir.read("LORD/3RDPARTY.DAT"), kRegistry + "\x1a") << missing;
    }
    if (dir.exists("LORD/LOGNOW.TXT")) {
      EXPECT_EQ(dir.read("LORD/LOGNOW.TXT"), kLog) << missing;
    }
    EXPECT_EQ(dir.read("ORVEK.DAT"), stored_form("S\r\nB\r\nLORD/\r\n/m/\r\n"));
  }
}

// A missing directory has its own number, apart from the 2 of a file missing in a directory that
// exists.
TEST_F(InstallModule, AMissingLordDirectoryEndsWithError3) {
  configure("S\r\nB\r\n/no/such/lord/\r\n/m/\r\n");
  const RunResult r = install();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 3);
}

// LORD reads 255 bytes of a line: directories whose entry line would be
// longer are refused on the screen, in red until a key, with nothing
// written; one byte shorter is installed whole.
TEST_F(InstallModule, AnEntryLineLongerThanLordReadsIsRefusedNeverCut) {
  const std::string lord = dir / "LORD/";
  // The module's length makes up for that of the temporary path. With 20 bytes in lord it is 222
  // letters and two slashes, 224 bytes; with the 12 for the rest of the line that makes 256, one
  // too many.
  const std::string long_module = "/" + std::string(255 - 12 - lord.size() - 1, 'm') + "/";
  ASSERT_EQ(long_module.size() + 12 + lord.size(), 256u);
  configure("S\r\nB\r\n" + lord + "\r\n" + long_module + "\r\n");
  keys.type("x");
  RunResult r = install();
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(row_text(1), "Paths too long for LORD's 3RDPARTY.DAT, run CONFIG again!!");
  EXPECT_EQ(fg(1, 1), RED);
  EXPECT_EQ(keys.waits, 1);
  EXPECT_EQ(dir.read("LORD/3RDPARTY.DAT"), kRegistry);
  EXPECT_EQ(dir.read("LORD/LOGNOW.TXT"), kLog);

  const std::string module = long_module.substr(1);  // 255 bytes in all
  configure("S\r\nB\r\n" + lord + "\r\n" + module + "\r\n");
  r = install();
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(row_text(1), kInstalled);
  EXPECT_EQ(dir.read("LORD/3RDPARTY.DAT"), kRegistry + expected_entry(module, lord));
}

// LOGNOW.TXT as a second name of 3RDPARTY.DAT: appending to both would cut
// the entry with the announcement's Ctrl-Z rule, or write both into one.
TEST_F(InstallModule, LordsTwoNamesForOneFileEndWithAnErrorBeforeAnyWrite) {
  // A hard link shares the file's inode, while a symbolic link has its own and must be followed to
  // see that both names lead to one file.
  for (const bool hard : {true, false}) {
    // Any append would cut this Ctrl-Z, so finding it afterwards proves nothing was written.
    const std::string registry = kRegistry + "\x1a";
    dir.write("LORD/3RDPARTY.DAT", registry);
    ::unlink((dir / "LORD/LOGNOW.TXT").c_str());
    const std::string target = dir / "LORD/3RDPARTY.DAT";
    const std::string link = dir / "LORD/LOGNOW.TXT";
    // Neither call replaces an existing name, hence the unlink of LOGNOW.TXT before it.
    ASSERT_EQ(hard ? ::link(target.c_str(), link.c_str()) : ::symlink(target.c_str(), link.c_str()),
              0);
    configure("S\r\nB\r\nLORD/\r\n/m/\r\n");
    const RunResult r = install();
    EXPECT_TRUE(r.ended) << hard;
    EXPECT_EQ(r.status, 5) << hard;
    EXPECT_NE(stderr_text.find("LORD/LOGNOW.TXT for appending: it is LORD/3RDPARTY.DAT under "
                               "another name"),
              std::string::npos)
        << stderr_text;
    EXPECT_EQ(dir.read("LORD/3RDPARTY.DAT"), registry) << hard;
  }
}

// A second installer in this directory holds the lock for a save or an
// install: this one waits, then ends with error 33 having written nothing.
TEST_F(InstallModule, AnotherInstallerAtWorkHereEndsItWithError33) {
  configure("S\r\nB\r\nLORD/\r\n/m/\r\n");
  const int saved = lock_wait_ms();
  // A short wait keeps the test quick; the old value is put back below because the setting
  // outlives this test.
  set_lock_wait_ms(200);
  // The lock is on the directory itself, and must be held before the install starts.
  HeldLock other(".", LockKind::Directory);
  const RunResult r = install();
  other.release();
  set_lock_wait_ms(saved);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 33);
  EXPECT_EQ(stderr_text, kSettingsLockBusy);
  EXPECT_EQ(dir.read("LORD/3RDPARTY.DAT"), kRegistry);
  EXPECT_EQ(dir.read("LORD/LOGNOW.TXT"), kLog);
}

}  // namespace
