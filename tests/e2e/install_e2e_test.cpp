// SPDX-License-Identifier: MIT
// A sysop's whole visit, run for real: configure, install, check LORD's
// files, quit.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/orvek_session.h"
#include "support/lord_bytes.h"
#include "support/screen_texts.h"
#include "support/stored_form.h"
#include "support/temp_dir.h"

namespace {

TEST(InstallEndToEnd, ConfigureInstallAndQuit) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  const std::string work = s.work_dir();
  // The directory is "Lord" on disk while the test types "/LORD/" further down, so the program has
  // to find it whatever the case of the letters.
  std::filesystem::create_directories(work + "/Lord");
  std::filesystem::create_directories(work + "/orvek");
  write_file(work + "/Lord/3RDPARTY.DAT", "OTHER.EXE * /bbs/lord/\r\n`2Other\r\n");
  write_file(work + "/Lord/LOGNOW.TXT", "`2Day 1\r\n");
  write_file(work + "/orvek/OrvekCfg.exe", "MZ");
  ASSERT_TRUE(s.wait_for_menu());

  t.send("I");  // nothing configured yet
  ASSERT_TRUE(t.wait_for_text(1, kRunConfigFirst, 5000));
  EXPECT_EQ(t.cell(1, 1).fg, 1) << "red";
  t.send(" ");
  ASSERT_TRUE(s.wait_for_menu());

  t.send("c");
  ASSERT_TRUE(t.wait_for_text(8, kConfigQuit, 5000));
  t.send("L" + work + "/lord\r");  // no trailing slash: refused
  ASSERT_TRUE(t.wait_for_text(12, lord_miss(work + "/lord"), 5000));
  EXPECT_EQ(t.cell(1, 12).fg, 1) << "red";
  ASSERT_TRUE(t.wait_for_text(14, kLordPrompt, 5000));
  // The refusal has put the prompt up again on row 14, so the path follows at once, without
  // another "L".
  t.send(work + "/LORD/\r");
  ASSERT_TRUE(t.wait_for([&] { return t.row_text(10).empty() && t.cursor_row() == 9; }, 5000));
  // One burst fills three fields, each ended by its carriage return, and then leaves with Q. The
  // name's é goes in as the two UTF-8 bytes C3 A9.
  t.send("m" + work + "/orvek/\rSJo \xc3\xa9mile\rbthe board\rQ");
  ASSERT_TRUE(s.wait_for_menu());
  // The name is stored in upper case with é as the single byte 82, while both directories keep the
  // case they were typed in.
  EXPECT_EQ(read_file(work + "/ORVEK.DAT"), stored_form("JO \x82MILE\r\nTHE BOARD\r\n" + work +
                                                        "/LORD/\r\n" + work + "/orvek/\r\n"));

  t.send("i");
  ASSERT_TRUE(t.wait_for_text(1, kInstalled, 5000));
  EXPECT_EQ(t.cell(1, 1).fg, 63) << "light blue, the PC's #5555FF as the 256 colours' #5F5FFF";
  ASSERT_TRUE(s.wait_for_menu(5000));
  // The new entry goes behind the one already there, which must stay byte for byte, and it carries
  // "/LORD/" as typed, not the name on disk.
  EXPECT_EQ(
      read_file(work + "/Lord/3RDPARTY.DAT"),
      "OTHER.EXE * /bbs/lord/\r\n`2Other\r\n" + expected_entry(work + "/orvek/", work + "/LORD/"));
  EXPECT_EQ(read_file(work + "/Lord/LOGNOW.TXT"), "`2Day 1\r\n" + kAnnouncement);

  t.send("qy");
  EXPECT_EQ(s.wait_end(), 0);
  EXPECT_EQ(s.modes_after(), s.modes_before());
  EXPECT_FALSE(std::filesystem::exists(work + "/encode.$$$"));
  EXPECT_FALSE(std::filesystem::exists(work + "/decode.$$$"));
}

}  // namespace
