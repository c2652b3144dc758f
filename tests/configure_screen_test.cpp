// SPDX-License-Identifier: MIT
#include "screens/configure_screen.h"

#include <string>

#include "files/dos_path.h"
#include "rules/scrambler.h"
#include "support/screen_texts.h"
#include "support/scripted_console.h"
#include "support/stored_form.h"
#include "support/temp_dir.h"

namespace {

// Gives each test a temporary tree with one directory that passes the LORD probe and one that
// passes the module probe. Relative answers such as bbs/lord/ work because the temporary directory
// is also the current one.
class ConfigureScreen : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    dir.mkdir("bbs/lord");
    dir.write("bbs/lord/3RDPARTY.DAT", "");
    dir.mkdir("bbs/orvek");
    dir.write("bbs/orvek/ORVEKCFG.EXE", "MZ");
    // Old contents are planted so that a test can tell a file that was emptied from one that was
    // never there.
    dir.write("ORVEK.DAT", stored_form("OLD\r\nOLD\r\n/old/\r\n/old/\r\n"));
  }
  // Keys must be queued before this call, as the whole visit runs inside it.
  RunResult visit() { return run(configure_screen); }
  TempDir dir;
};

TEST_F(ConfigureScreen, DrawsTheMenuInItsColours) {
  // No keys are scripted here and ended is still false, so that flag alone does not show that the
  // menu was left through Q.
  EXPECT_FALSE(visit().ended);
  EXPECT_EQ(row_text(1), kConfigTitle);
  EXPECT_EQ(row_bytes(2), std::string(80, '\xFA'));
  EXPECT_EQ(row_text(3), "");
  EXPECT_EQ(row_text(4), kConfigLord);
  EXPECT_EQ(row_text(5), kConfigModule);
  EXPECT_EQ(row_text(6), kConfigSysop);
  EXPECT_EQ(row_text(7), kConfigBbs);
  EXPECT_EQ(row_text(8), kConfigQuit);
  for (int r = 9; r <= 25; ++r) EXPECT_EQ(row_text(r), "") << r;
  EXPECT_EQ(row_colors(1), "888888.88888.8888.8888888888888.88888888888.888");
  EXPECT_EQ(row_colors(2), std::string(80, '8'));
  EXPECT_EQ(row_colors(4), "8f8.8888.88.8888");
  EXPECT_EQ(row_colors(8), "8f8.8888.8.8888");
  EXPECT_EQ(cursor_col(), 1);
  EXPECT_EQ(cursor_row(), 9);
}

TEST_F(ConfigureScreen, EmptiesTheSettingsFileBeforeAnythingElse) {
  EXPECT_FALSE(visit().ended);
  EXPECT_EQ(dir.read("ORVEK.DAT"), "");
  // A single wait means the file was already empty when the menu first asked for a key.
  EXPECT_EQ(keys.waits, 1);
}

TEST_F(ConfigureScreen, AWholeVisitSavesTheFourFieldsInStoredForm) {
  // Fields are entered as L, M, S, B but saved as sysop, board, LORD directory, module directory.
  // Names are upper-cased in their ASCII letters only, so \x82 stays as it is, while paths keep
  // their typed case and slashes.
  keys.type("l" + dir.path() + "/bbs/lord/\r");
  keys.type("M" + dir.path() + "\\BBS\\ORVEK\\\r");
  keys.type("sJ\x82r\x99me the sysop\r");
  // The literal is split because b is a hex digit and would otherwise be read as part of the \x8e
  // escape.
  keys.type(
      "Bdark \x8e"
      "bbs\r");
  keys.type("q");
  const RunResult r = visit();
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(keys.left(), 0u) << "Quit & Save returned";
  EXPECT_EQ(dir.read("ORVEK.DAT"),
            stored_form("J\x82R\x99ME THE SYSOP\r\nDARK \x8e"
                        "BBS\r\n" +
                        dir.path() + "/bbs/lord/\r\n" + dir.path() + "\\BBS\\ORVEK\\\r\n"));
  EXPECT_TRUE(clock.pauses.empty());
}

TEST_F(ConfigureScreen, QuitAtOnceSavesFourEmptyLines) {
  keys.type("Q");
  visit();
  // The planted OLD values do not come back: a field not visited is saved as an empty line.
  EXPECT_EQ(dir.read("ORVEK.DAT"), stored_form("\r\n\r\n\r\n\r\n"));
}

TEST_F(ConfigureScreen, AWrongLordDirectoryIsShownInRedAndAskedAgain) {
  keys.type("L/nowhere/\r");
  EXPECT_FALSE(visit().ended);
  EXPECT_EQ(row_text(10), kLordPrompt);
  EXPECT_EQ(row_text(11), "/nowhere/");
  EXPECT_EQ(row_text(12), lord_miss("/nowhere/"));
  EXPECT_EQ(fg(1, 12), RED);
  EXPECT_EQ(fg(30, 12), RED);
  EXPECT_EQ(clock.pauses, std::vector<std::uint64_t>{2000});
  EXPECT_EQ(row_text(13), "");
  // One miss takes four rows: prompt on 10, answer on 11, message on 12, blank on 13, so the next
  // prompt lands on 14.
  EXPECT_EQ(row_text(14), kLordPrompt);
  EXPECT_EQ(fg(1, 14), DARK_GRAY);
  EXPECT_EQ(cursor_col(), 1);
  EXPECT_EQ(cursor_row(), 15);
}

TEST_F(ConfigureScreen, AWrongModuleDirectoryIsShownInDarkGrey) {
  // This directory exists but lacks the module's file, so existence alone does not satisfy the
  // probe.
  keys.type("mbbs/lord/\r");
  EXPECT_FALSE(visit().ended);
  EXPECT_EQ(row_text(10), kModulePrompt);
  EXPECT_EQ(row_text(12), module_miss("bbs/lord/"));
  EXPECT_EQ(fg(1, 12), DARK_GRAY);
  EXPECT_EQ(clock.pauses, std::vector<std::uint64_t>{2000});
  EXPECT_EQ(row_text(14), kModulePrompt);
}

// With a drive map the directories are DOS paths: found beneath their
// drive (never above it), a drive not mapped not found, and saved as typed.
class ConfigureScreenWithDrives : public ConfigureScreen {
 protected:
  void SetUp() override {
    ConfigureScreen::SetUp();
    DriveMap map;
    map.put('C', dir.path() + "/bbs");
    set_drive_map(map, std::nullopt);
  }
  void TearDown() override {
    // The drive map is set outside the fixture's own members, so it is cleared here to keep it
    // from reaching later tests.
    set_drive_map({}, std::nullopt);
    ConfigureScreen::TearDown();
  }
};

TEST_F(ConfigureScreenWithDrives, ADriveNotMappedIsNotFound) {
  keys.type("LD:\\LORD\\\r");
  EXPECT_FALSE(visit().ended);
  EXPECT_EQ(row_text(12), lord_miss("D:\\LORD\\"));
  EXPECT_EQ(fg(1, 12), RED);
  EXPECT_EQ(row_text(14), kLordPrompt);
}

TEST_F(ConfigureScreenWithDrives, DosPathsAreFoundBeneathTheirDriveAndSavedAsTyped) {
  // C: maps to bbs, and the two leading .. steps stop at the drive's root, so the first answer
  // resolves to bbs/lord. Drive letters match in either case.
  keys.type("Lc:\\..\\..\\LORD\\\rMC:\\orvek\\\rQ");
  visit();
  EXPECT_TRUE(clock.pauses.empty());
  EXPECT_EQ(dir.read("ORVEK.DAT"), stored_form("\r\n\r\nc:\\..\\..\\LORD\\\r\nC:\\orvek\\\r\n"));
}

TEST_F(ConfigureScreen, ADirectoryWithoutItsSeparatorFailsTheProbe) {
  // Each dialogue misses once without the trailing slash and passes on the second answer, which
  // gives the two pauses.
  keys.type("Lbbs/lord\rbbs/lord/\rM" + dir.path() + "/bbs/orvek\rbbs/ORVEK/\rQ");
  visit();
  EXPECT_EQ(clock.pauses.size(), 2u);
  EXPECT_EQ(dir.read("ORVEK.DAT"), stored_form("\r\n\r\nbbs/lord/\r\nbbs/ORVEK/\r\n"));
}

TEST_F(ConfigureScreen, AnEmptyLineIsAcceptedWhereTheCurrentDirectoryHoldsTheFile) {
  dir.write("3rdparty.dat", "");
  dir.write("orvekcfg.exe", "");
  // Both answers are empty, so the probes look in the current directory, where the lower-case
  // names match too. The saved file equals that of quitting at once, so the absence of pauses is
  // what shows acceptance.
  keys.type("L\rM\rQ");
  visit();
  EXPECT_TRUE(clock.pauses.empty());
  EXPECT_EQ(dir.read("ORVEK.DAT"), stored_form("\r\n\r\n\r\n\r\n"));
}

TEST_F(ConfigureScreen, DialoguesScrollAtTheBottomOfTheScreen) {
  std::string script = "L";
  // Unscrolled, the seventh prompt would fall on row 10 + 6 * 4 = 34 and the cursor on 35.
  // Scrolling by ten rows puts them on 24 and 25, and the last miss moves from 32 to 22.
  for (int i = 0; i < 6; ++i) script += "/no/\r";  // each miss takes four rows
  keys.type(script);
  visit();
  EXPECT_EQ(row_text(25), "");
  EXPECT_EQ(row_text(24), kLordPrompt);
  EXPECT_EQ(row_text(22), lord_miss("/no/"));
  EXPECT_EQ(cursor_row(), 25);
  EXPECT_EQ(clock.pauses.size(), 6u);
}

TEST_F(ConfigureScreen, ScanCodesActAsTheirLetters) {
  // Page Down is 81 ("Q"), Right 77 ("M"), Delete 83 ("S"), F8 66 ("B"); each
  // key's 0 first redraws the menu.
  keys.press_scan(scan::RIGHT);
  keys.type("bbs/orvek/\r");
  keys.press_scan(scan::DELETE);
  keys.type("sam\r");
  keys.press_scan(scan::F8);
  keys.type("the board\r");
  keys.press_scan(scan::PAGE_DOWN);
  EXPECT_FALSE(visit().ended);
  EXPECT_EQ(keys.left(), 0u);
  EXPECT_EQ(dir.read("ORVEK.DAT"), stored_form("SAM\r\nTHE BOARD\r\n\r\nbbs/orvek/\r\n"));
}

TEST_F(ConfigureScreen, LeavingByBreakLeavesTheSettingsFileEmpty) {
  // The name is accepted but not written before Quit, so Break leaves the file as the start of the
  // visit left it, empty.
  keys.type("Sname\r");
  keys.press(Key{KeyKind::Break, 0});
  const RunResult r = visit();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(dir.read("ORVEK.DAT"), "");
}

TEST_F(ConfigureScreen, LongDirectoriesAreAcceptedWhole) {
  const std::string deep =
      "bbs/a-rather-long-directory-name/another-long-directory-name/lord-lives-here/";
  // Stops the test if the path, now 77 characters, is ever shortened so far that it no longer
  // exercises a long answer.
  ASSERT_GT(deep.size(), 67u);
  dir.mkdir(deep);
  dir.write(deep + "3RDPARTY.DAT", "");
  keys.type("L" + deep + "\rQ");
  visit();
  EXPECT_TRUE(clock.pauses.empty());
  EXPECT_EQ(dir.read("ORVEK.DAT"), stored_form("\r\n\r\n" + deep + "\r\n\r\n"));
}

}  // namespace
