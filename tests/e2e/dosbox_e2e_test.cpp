// SPDX-License-Identifier: MIT
// LORD's side of an install, seen from a real DOS: after an install with a
// drive map, DOSBox (headless, with a configuration of the test's own that
// mounts the test's board as C:) reads 3RDPARTY.DAT with TYPE, and looks
// with IF EXIST for the program the entry names and for 3RDPARTY.DAT in
// the LORD directory it names. What DOS printed goes to files on C:, read
// back here. The board's directories are lower case on the host, the
// paths typed upper case, as DOS has them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/cli_board.h"
#include "e2e/orvek_session.h"
#include "support/command_run.h"
#include "support/lord_bytes.h"
#include "support/screen_texts.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr char kOtherEntry[] = "C:\\DOORS\\OTHER\\OTHER.EXE * C:\\LORD\\\r\n`2Other IGM\r\n";
constexpr char kLordDir[] = "C:\\LORD\\";
constexpr char kModuleDir[] = "C:\\DOORS\\ORVEK\\";

// Where Debian puts dosbox, or empty when it is not installed.
std::string dosbox_binary() {
  for (const char* dir : {"/usr/bin", "/usr/games", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/dosbox";
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// A board as DOS sees it from C:: LORD in C:\LORD\, the module in
// C:\DOORS\ORVEK\ with both its programs.
void lay_out_board(const std::string& root) {
  fs::create_directories(root + "/lord");
  fs::create_directories(root + "/doors/orvek");
  write_file(root + "/lord/3RDPARTY.DAT", kOtherEntry);
  write_file(root + "/lord/LOGNOW.TXT", "`2Day 1\r\n");
  write_file(root + "/doors/orvek/ORVEKCFG.EXE", "MZ");
  write_file(root + "/doors/orvek/ORVEK.EXE", "MZ");
}

// What DOS wrote into C:\NAME (empty when it wrote nothing). DOSBox's
// shell sets up a line's redirection before IF decides, so a file there
// says nothing: its "yes" does.
std::string dos_said(const std::string& board, const std::string& name) {
  return fs::exists(board + "/" + name) ? read_file(board + "/" + name) : "";
}

// Runs `commands` in DOSBox with `board` mounted as C:, headless and
// silent, bounded in time whatever DOSBox does; its home directory is a
// fresh one of the test's, so that nothing is written outside.
void run_dos(const std::string& board, const std::vector<std::string>& commands) {
  TempDir home;
  std::string conf =
      "[sdl]\nfullscreen=false\noutput=surface\n[mixer]\nnosound=true\n"
      "[speaker]\npcspeaker=false\n[autoexec]\nmount c \"" +
      board + "\"\nc:\n";
  for (const std::string& c : commands) conf += c + "\n";
  conf += "exit\n";
  home.write("dosbox.conf", conf);
  const CommandResult r = run_as_script(
      "/usr/bin/env",
      {"HOME=" + home.path(), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "timeout", "-k",
       "5", "60", dosbox_binary(), "-conf", home / "dosbox.conf", "-noconsole", "-exit"});
  ASSERT_EQ(r.status, 0) << "dosbox did not end as asked:\n" << r.out << r.err;
}

// What DOS says of the board: TYPE of 3RDPARTY.DAT, and whether the
// program the entry names and 3RDPARTY.DAT in the LORD directory it names
// exist, looked for with IF EXIST by the paths DOS read.
void check_from_dos(const std::string& board) {
  run_dos(board, {"TYPE C:\\LORD\\3RDPARTY.DAT > C:\\OUT.TXT"});
  ASSERT_TRUE(fs::exists(board + "/OUT.TXT")) << "DOS wrote no C:\\OUT.TXT";
  const std::string typed = read_file(board + "/OUT.TXT");
  const std::string entry = expected_entry(kModuleDir, kLordDir);
  ASSERT_GE(typed.size(), entry.size());
  EXPECT_EQ(typed.substr(typed.size() - entry.size()), entry) << "DOS's TYPE showed:\n" << typed;
  EXPECT_EQ(typed, kOtherEntry + entry);

  // The entry's first line, as DOS read it: PROGRAM * LORDDIR.
  const std::string line = entry.substr(0, entry.find('\r'));
  const std::size_t star = line.find(" * ");
  ASSERT_NE(star, std::string::npos);
  const std::string program = line.substr(0, star);
  const std::string lord = line.substr(star + 3);
  fs::remove(board + "/E1.TXT");
  fs::remove(board + "/E2.TXT");
  run_dos(board, {"IF EXIST " + program + " ECHO yes > C:\\E1.TXT",
                  "IF EXIST " + lord + "3RDPARTY.DAT ECHO yes > C:\\E2.TXT"});
  EXPECT_EQ(dos_said(board, "E1.TXT"), "yes\r\n") << "DOS finds no " << program;
  EXPECT_EQ(dos_said(board, "E2.TXT"), "yes\r\n") << "DOS finds no " << lord << "3RDPARTY.DAT";
}

// The test of the test: DOS does tell a path that is not there.
TEST(DosboxEndToEnd, DosTellsAMissingFile) {
  if (dosbox_binary().empty()) GTEST_SKIP() << "dosbox is not installed (scripts/deps.sh test)";
  TempDir dir;
  lay_out_board(dir.path());
  run_dos(dir.path(), {"IF EXIST C:\\DOORS\\ORVEK\\ORVEK.EXE ECHO yes > C:\\E1.TXT",
                       "IF EXIST C:\\DOORS\\NONE\\ORVEK.EXE ECHO yes > C:\\E2.TXT"});
  EXPECT_EQ(dos_said(dir.path(), "E1.TXT"), "yes\r\n");
  EXPECT_EQ(dos_said(dir.path(), "E2.TXT"), "");
}

TEST(DosboxEndToEnd, AnInstallWithADriveMapIsWhatDosReads) {
  if (dosbox_binary().empty()) GTEST_SKIP() << "dosbox is not installed (scripts/deps.sh test)";
  TempDir dir;
  lay_out_board(dir.path());
  const std::string module = dir / "doors/orvek";
  const CommandResult r = cli_board::run_in(
      module, {"install", "--drive", "c:=" + dir.path(), "--lord-dir", kLordDir, "--module-dir",
               kModuleDir, "--sysop", "Jo", "--bbs", "The Board"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir / "lord/3RDPARTY.DAT"),
            kOtherEntry + expected_entry(kModuleDir, kLordDir));
  EXPECT_EQ(read_file(dir / "lord/LOGNOW.TXT"), "`2Day 1\r\n" + kAnnouncement);
  check_from_dos(dir.path());

  // The same board from a DOSBox configuration, as the sysop's own says:
  // installed, and a second install changes nothing.
  dir.write("dosbox.conf", "[autoexec]\nmount c .\nc:\n");
  EXPECT_EQ(
      cli_board::run_in(module, {"status", "--dosbox-conf", dir / "dosbox.conf", "-q"}).status, 0);
  const CommandResult again =
      cli_board::run_in(module, {"install", "--dosbox-conf", dir / "dosbox.conf", "--json"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("\"changed\":false"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("\"drives\":{\"C:\":\"" + dir.path() + "\"}"), std::string::npos)
      << again.out;
}

TEST(DosboxEndToEnd, TheMenusInstallWithADriveMapIsWhatDosReads) {
  if (dosbox_binary().empty()) GTEST_SKIP() << "dosbox is not installed (scripts/deps.sh test)";
  SessionOptions options;
  TempDir board;
  lay_out_board(board.path());
  options.args = {"--drive", "C:=" + board.path()};
  OrvekSession s(options);
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu());
  t.send("c");
  ASSERT_TRUE(t.wait_for_text(8, kConfigQuit, 5000));
  t.send(std::string("L") + kLordDir + "\r");
  ASSERT_TRUE(t.wait_for([&] { return t.row_text(10).empty() && t.cursor_row() == 9; }, 5000));
  t.send(std::string("M") + kModuleDir + "\rSJo\rBThe Board\rQ");
  ASSERT_TRUE(s.wait_for_menu());
  t.send("i");
  ASSERT_TRUE(t.wait_for_text(1, kInstalled, 5000));
  ASSERT_TRUE(s.wait_for_menu(5000));
  t.send("qy");
  EXPECT_EQ(s.wait_end(), 0);
  EXPECT_EQ(read_file(board / "lord/3RDPARTY.DAT"),
            kOtherEntry + expected_entry(kModuleDir, kLordDir));
  check_from_dos(board.path());
}

// The drive map's answers a sysop meets without DOS at hand.
TEST(DriveMapEndToEnd, DosPathsFoundBeneathTheirDriveAndSaidWhereTheyCannotBe) {
  TempDir dir;
  lay_out_board(dir.path());
  fs::create_directories(dir / "doors/orvek-module");
  write_file(dir / "doors/orvek-module/ORVEKCFG.EXE", "MZ");
  const std::string module = dir / "doors/orvek";
  const std::string drive = "C:=" + dir.path();
  const std::string registry = read_file(dir / "lord/3RDPARTY.DAT");

  // A map that cannot be had ends the menus before the terminal is
  // touched, and a command before it starts.
  CommandResult bad = cli_board::run_in(module, {"--dosbox-conf", dir / "none.conf"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "orvek-install: --dosbox-conf: cannot read " + (dir / "none.conf") +
                         ": no such file\n");
  bad = cli_board::run_in(module, {"status", "--drive", "C:=" + (dir / "lord/LOGNOW.TXT")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "orvek-install: --drive C:=" + (dir / "lord/LOGNOW.TXT") + ": not a directory\n");

  // A --drive wins over the configuration's mount of its letter, one of a
  // directory not there included; the configuration's other drives stay.
  dir.write("dosbox.conf", "[autoexec]\nmount c /no/such/board\nmount d lord\n");
  const CommandResult over = cli_board::run_in(
      module, {"configure", "--json", "--dosbox-conf", dir / "dosbox.conf", "--drive", drive,
               "--lord-dir", kLordDir, "--module-dir", kModuleDir, "--check"});
  EXPECT_EQ(over.status, 0) << over.err;
  EXPECT_NE(
      over.out.find("\"drives\":{\"C:\":\"" + dir.path() + "\",\"D:\":\"" + (dir / "lord") + "\"}"),
      std::string::npos)
      << over.out;

  // A drive the map lacks: said, nothing written.
  CommandResult r = cli_board::run_in(module, {"install", "--drive", drive, "--lord-dir",
                                               "D:\\LORD\\", "--module-dir", kModuleDir});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "orvek-install: --lord-dir: drive D: is not mapped; give --drive D:=DIR\n");
  EXPECT_FALSE(fs::exists(module + "/ORVEK.DAT"));
  EXPECT_EQ(read_file(dir / "lord/3RDPARTY.DAT"), registry);

  // ".." stops at the drive's root; "\" is the drive holding the current
  // directory.
  r = cli_board::run_in(module, {"configure", "--drive", drive, "--lord-dir", "C:\\..\\..\\LORD\\",
                                 "--module-dir", "\\DOORS\\ORVEK\\"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = cli_board::run_in(module, {"configure", "--drive", drive, "--lord-dir", "C:\\lord\\..\\.."});
  EXPECT_EQ(r.status, 1) << "C:\\ holds no 3RDPARTY.DAT";

  // A directory DOS cannot open: warned of, and done all the same.
  r = cli_board::run_in(module, {"install", "--json", "--drive", drive, "--lord-dir", kLordDir,
                                 "--module-dir", "C:\\DOORS\\ORVEK-MODULE\\"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string warning =
      "'ORVEK-MODULE' in 'C:\\DOORS\\ORVEK-MODULE\\' is no DOS 8.3 name: LORD, under DOS, cannot "
      "open the path written";
  EXPECT_EQ(r.err, "orvek-install: " + warning + "\n");
  EXPECT_NE(r.out.find("\"warnings\":[\"'ORVEK-MODULE' in 'C:\\\\DOORS"), std::string::npos)
      << r.out;
  EXPECT_EQ(read_file(dir / "lord/3RDPARTY.DAT"),
            registry + expected_entry("C:\\DOORS\\ORVEK-MODULE\\", kLordDir));

  // An entry in DOS form is this module's: replaced in place, then taken out.
  r = cli_board::run_in(module, {"install", "--drive", drive, "--module-dir", kModuleDir, "-q"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / "lord/3RDPARTY.DAT"), registry + expected_entry(kModuleDir, kLordDir));
  EXPECT_EQ(cli_board::run_in(module, {"status", "--drive", drive, "-q"}).status, 0);
  r = cli_board::run_in(module, {"uninstall", "--drive", drive, "-q"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / "lord/3RDPARTY.DAT"), registry);

  // The stored directories on a drive this run lacks: status says so.
  r = cli_board::run_in(module, {"status", "--drive", "D:=" + dir.path(), "-q"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "orvek-install: 'C:\\LORD\\': drive C: is not mapped; give --drive C:=DIR\n"
            "orvek-install: 'C:\\DOORS\\ORVEK\\': drive C: is not mapped; give --drive C:=DIR\n");
}

}  // namespace
