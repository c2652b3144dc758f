// SPDX-License-Identifier: MIT
// The directory probes on the boards sysops really have: a LORD directory
// of the board's account that a link there turns unsafe, and one that may
// be searched but not listed (either way the configuration screen's probe
// only looks and the dialogue goes on), and directories named outside
// ASCII, found whatever the locale of the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/cli_board.h"
#include "e2e/orvek_binary.h"
#include "e2e/orvek_session.h"
#include "pty/pty_terminal.h"
#include "support/command_run.h"
#include "support/latin1_locale.h"
#include "support/screen_texts.h"
#include "support/temp_dir.h"

namespace {

constexpr uid_t kBoardUser = 4242;  // owns the board's directory; needs no account
constexpr uid_t kNobody = 65534;

// The configuration menu drawn again after a dialogue that took its value.
bool configuration_menu_back(PtyTerminal& t) {
  return t.wait_for(
      [&] {
        return t.row_text(8) == kConfigQuit && t.row_text(10).empty() && t.cursor_row() == 9 &&
               t.cursor_col() == 1;
      },
      5000);
}

// A 3RDPARTY.DAT that is a link, in the board's directory, to a file of
// root's: opening it would end with runtime error 5, but the probe answers
// "not found" and asks again, and the visit goes on to its Quit & Save.
TEST(DirectoryProbe, AnUnsafeLordFileIsNotFoundAndTheDialogueAsksAgain) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the board's directory another owner";
  OrvekSession s;
  PtyTerminal& t = s.term();
  const std::string board = s.work_dir() + "/board/";
  const std::string lord = s.work_dir() + "/lord/";
  std::filesystem::create_directories(board);
  std::filesystem::create_directories(lord);
  write_file(s.work_dir() + "/secret", "root only\n");
  ASSERT_EQ(::symlink((s.work_dir() + "/secret").c_str(), (board + "3RDPARTY.DAT").c_str()), 0);
  ASSERT_EQ(::chown(board.c_str(), kBoardUser, kBoardUser), 0);
  write_file(lord + "3RDPARTY.DAT", "");

  ASSERT_TRUE(s.wait_for_menu());
  t.send("cl" + board + "\r");
  ASSERT_TRUE(t.wait_for_text(12, lord_miss(board), 5000)) << t.row_text(12);
  ASSERT_TRUE(t.wait_for_text(14, kLordPrompt, 5000)) << t.row_text(14);
  t.send(lord + "\r");
  ASSERT_TRUE(configuration_menu_back(t)) << t.row_text(16);
  t.send("q");
  ASSERT_TRUE(s.wait_for_menu());
  t.send("qy");
  EXPECT_EQ(s.wait_end(), 0) << s.error_output();
  EXPECT_EQ(read_file(s.work_dir() + "/secret"), "root only\n");
  EXPECT_FALSE(read_file(s.work_dir() + "/ORVEK.DAT").empty()) << "the visit saved its settings";
}

// A LORD directory that may be searched but not listed (0711, another
// user's): "3RDParty.dat" is found as 3RDPARTY.DAT without a listing. Run
// by root, the program is run as nobody, since root may list any directory.
TEST(DirectoryProbe, ASearchOnlyLordDirectoryIsAccepted) {
  TempDir dir;
  dir.mkdir("work");
  dir.mkdir("lord");
  dir.write("lord/3RDPARTY.DAT", "");
  const bool root = ::geteuid() == 0;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
  ASSERT_EQ(::chmod((dir / "work").c_str(), 0777), 0);
  ASSERT_EQ(::chmod((dir / "lord/3RDPARTY.DAT").c_str(), 0644), 0);
  // Its owner's own search-only directory where the test is no root.
  ASSERT_EQ(::chmod((dir / "lord").c_str(), root ? 0711 : 0311), 0);
  const std::string lord = dir / "lord/";

  PtyOptions pty;
  if (root) {
    pty.argv = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody),
                "--regid=" + std::to_string(kNobody), "--clear-groups", orvek_binary()};
  } else {
    pty.argv = {orvek_binary()};
  }
  pty.env = {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
             "HOME=" + dir.path()};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) pty.env.push_back(std::string(name) + "=" + v);
  }
  pty.cwd = dir / "work";
  PtyTerminal t(pty);
  ASSERT_TRUE(t.wait_for([&] { return t.row_text(6) == kMainQuit; }, 5000));
  t.send("cl" + lord + "\r");
  ASSERT_TRUE(configuration_menu_back(t)) << t.row_text(12);
  t.send("q");
  ASSERT_TRUE(t.wait_for([&] { return t.row_text(6) == kMainQuit; }, 5000));
  t.send("qy");
  EXPECT_EQ(t.wait_exit(5000), 0);
  EXPECT_NE(read_file(dir / "work/ORVEK.DAT").size(), 0u) << "the visit saved its settings";
}

// Configured in a UTF-8 locale, a LORD directory named outside ASCII is
// found by every later run, whatever its locale: names on this host are
// UTF-8. Given where the locale is plain ASCII, such a name is refused for
// what is really wrong: the locale, not code page 437, lacks the character.
TEST(DirectoryNames, OneOutsideAsciiIsFoundUnderEveryLocale) {
  TempDir top;
  const cli_board::Board b(top / "J\xc3\x96RG");
  b.configure();
  std::vector<std::string> locales = {"C", "POSIX"};
  if (make_latin1_locale()) locales.push_back(LATIN1_LOCALE);
  for (const std::string& locale : locales) {
    SCOPED_TRACE(locale);
    const CommandResult r = run_as_script(
        "/usr/bin/env", {"LC_ALL=" + locale, "LANG=" + locale, orvek_binary(), "status"},
        {.cwd = b.work()});
    EXPECT_NE(r.out.find("\nlord_dir_ok: yes\n"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("\nmodule_dir_ok: yes\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nlord_files_ok: yes\n"), std::string::npos) << r.out;
  }
  const CommandResult r = run_as_script(
      "/usr/bin/env", {"LC_ALL=C", "LANG=C", orvek_binary(), "configure", "--lord-dir", b.lord()},
      {.cwd = b.work()});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("--lord-dir: not text in this locale's character set (ASCII only)"),
            std::string::npos)
      << r.err;
}

}  // namespace
