// SPDX-License-Identifier: MIT
// The commands for scripts, run as a script runs them: the real binary with
// no terminal and no standard input, in a board laid out on the disk, every
// file compared byte for byte afterwards. The menu runs beside them in a
// pseudo-terminal where its bytes are compared with theirs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/cli_board.h"
#include "e2e/orvek_session.h"
#include "support/child_process.h"
#include "support/command_run.h"
#include "support/lord_bytes.h"
#include "support/screen_texts.h"
#include "support/stored_form.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using namespace cli_board;

// The names go in as UTF-8 in mixed case and are stored upper-cased in code page 437, one CRLF
// line per setting in the order sysop, BBS, LORD directory, module directory. The upper-casing
// leaves the accented letter alone: "Jo émile" becomes "JO \x82MILE", with \x82 still the small é.
TEST(CommandsEndToEnd, ConfigureStoresWhatTheScreenStoresAndKeepsWhatIsLeftOut) {
  Board b;
  b.configure();
  // A hex escape takes in as many hex digits as follow it. "\x82MILE" ends where it should since M
  // is not one; a name going on with A to F or a digit would need the literal split.
  const std::string plain = "JO \x82MILE\r\nTHE BOARD\r\n" + b.lord() + "\r\n" + b.work() + "\r\n";
  EXPECT_EQ(read_file(b.work() + "ORVEK.DAT"), stored_form(plain));

  // One option alone: the three settings left out must come back from the old file unchanged, and
  // the report lists just the one that differs.
  Result r = b.run({"configure", "--bbs", "Other BBS"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Saved the settings in ORVEK.DAT:\n  BBS name: 'THE BOARD' -> 'OTHER BBS'\n");
  EXPECT_EQ(read_file(b.work() + "ORVEK.DAT"),
            stored_form("JO \x82MILE\r\nOTHER BBS\r\n" + b.lord() + "\r\n" + b.work() + "\r\n"));

  // The same settings again: nothing to write.
  const Snapshot before = b.snapshot();
  // "other bbs" differs from the stored "OTHER BBS" until it is upper-cased, so the comparison
  // with the old settings has to come after that conversion for the command to find nothing to
  // write.
  r = b.run({"configure", "--bbs", "other bbs", "--lord-dir", b.lord()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ORVEK.DAT already holds these settings; nothing written.\n");
  EXPECT_EQ(b.snapshot(), before);
}

TEST(CommandsEndToEnd, InstallTwiceGivesOneEntry) {
  Board b;
  b.configure();
  Result r = b.run({"install"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Appended the entry to " + b.lord() + "3RDPARTY.DAT and the announcement to " +
                       b.lord() + "LOGNOW.TXT.\n");
  // The old file ends in a Ctrl-Z right after the other entry. The new entry starts at that byte's
  // place and no new end mark follows it, so the expected bytes hold no \x1a.
  const std::string registry = kOtherEntry + b.entry();  // the Ctrl-Z overwritten, as by I
  EXPECT_EQ(b.registry(), registry);
  EXPECT_EQ(b.log(), kOldLog + kAnnouncement);

  // A plain install looks for its own entry first and counts finding it as success: status 0, a
  // message on standard output, and neither the registry nor the log grows. A second entry takes
  // --again.
  const Snapshot once = b.snapshot();
  r = b.run({"install"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "The entry is already in " + b.lord() + "3RDPARTY.DAT; nothing written.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(b.snapshot(), once);
}

// Three installs from the menu, then a line LORD adds after them with its
// Ctrl-Z end mark: uninstall takes out the three entries and nothing else.
TEST(CommandsEndToEnd, UninstallAfterThreeMenuInstallsLeavesNoneAndEveryOtherByte) {
  // The session comes first because the board is laid out in its working directory. The settings
  // then lie in that root and not in igm/, so the commands here go through run_in with the
  // session's directory; b.run would look for ORVEK.DAT in igm/.
  OrvekSession s;
  PtyTerminal& t = s.term();
  const Board b(s.work_dir());
  const std::string work = b.work();
  ASSERT_TRUE(s.wait_for_menu());
  // The menu's working directory is the board's root; the settings go there.
  const Result configured =
      run_in(s.work_dir(), {"configure", "--lord-dir", b.lord(), "--module-dir", work});
  ASSERT_EQ(configured.status, 0) << configured.err;
  // Unlike the plain install command, the menu appends an entry on each I, even when one is there.
  // Waiting for the message and then for the menu keeps the next key from being sent before the
  // last install is done.
  for (int i = 0; i < 3; ++i) {
    t.send("i");
    ASSERT_TRUE(t.wait_for_text(1, kInstalled, 5000));
    ASSERT_TRUE(s.wait_for_menu(5000));
  }
  // The menu has to end before the registry is read and rewritten below, so that two processes are
  // not at work on the same files.
  t.send("qy");
  EXPECT_EQ(s.wait_end(), 0);

  const std::string entry = expected_entry(work, b.lord());
  ASSERT_EQ(b.registry(), kOtherEntry + entry + entry + entry);
  // The added entry carries a byte above ASCII and the end mark, two things that a removal working
  // on text instead of bytes could lose.
  const std::string later = "LATER.EXE * C:\\LORD\\\r\n`2Later \xfa\r\n\x1a";
  write_file(b.lord() + "3RDPARTY.DAT", b.registry() + later);
  const std::string log = b.log();

  Result r = run_in(s.work_dir(), {"status"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The line end in front ties the match to the start of a line; without it "stale_entries: 3"
  // would match too.
  EXPECT_NE(r.out.find("\nentries: 3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\ninstalled: yes\n"), std::string::npos) << r.out;

  r = run_in(s.work_dir(), {"uninstall"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Removed 3 entries of this IGM from " + b.lord() + "3RDPARTY.DAT.\n");
  EXPECT_EQ(b.registry(), kOtherEntry + later);
  EXPECT_EQ(b.log(), log) << "the news is history: LOGNOW.TXT is left alone";

  // With no entry left, uninstall still ends with status 0, so a script can repeat it without harm
  // to the other entries.
  r = run_in(s.work_dir(), {"uninstall"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "No entry of this IGM is in " + b.lord() + "3RDPARTY.DAT; nothing to remove.\n");
  EXPECT_EQ(b.registry(), kOtherEntry + later);
}

// Both ways of installing start from the same bytes: snapshot, install by the menu, snapshot, put
// the first bytes back, install by the command, compare. The command needs --again because an
// entry is already there and a plain install would write nothing.
TEST(CommandsEndToEnd, MenuInstallAndInstallAgainWriteIdenticalBytes) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  const Board b(s.work_dir());
  ASSERT_TRUE(s.wait_for_menu());
  ASSERT_EQ(run_in(s.work_dir(), {"configure", "--lord-dir", b.lord(), "--module-dir", b.work(),
                                  "--sysop", "\xc3\x89mile", "--bbs", "bbs"})
                .status,
            0);
  // Once installed, so that both append behind an entry already there.
  ASSERT_EQ(run_in(s.work_dir(), {"install"}).status, 0);
  const Snapshot before = b.snapshot();

  t.send("i");
  ASSERT_TRUE(t.wait_for_text(1, kInstalled, 5000));
  ASSERT_TRUE(s.wait_for_menu(5000));
  t.send("qy");
  EXPECT_EQ(s.wait_end(), 0);
  const Snapshot by_menu = b.snapshot();

  // restore writes back the files it knows but deletes none, so a file newly made by the menu
  // would stay. The check on the next line stops the test in that case.
  b.restore(before);
  ASSERT_EQ(b.snapshot(), before);
  const Result r = run_in(s.work_dir(), {"install", "--again"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(b.snapshot(), by_menu);
  // Guards the comparison above: two installs that both wrote nothing would be equal as well.
  EXPECT_NE(by_menu, before);
}

// One run with --check or --diff. The name becomes the last part of the test's name, so it must be
// unique in its suite and made of letters, digits or underscores.
struct DryRun {
  const char* name;
  bool installed;  // the entry is in 3RDPARTY.DAT twice before the run
  std::vector<std::string> args;
  const char* says;  // how standard output begins
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter; without
// it the struct would be printed as raw bytes.
void PrintTo(const DryRun& c, std::ostream* os) {
  *os << c.name;
}

class CommandsDryRun : public ::testing::TestWithParam<DryRun> {};

// The snapshot is taken after the setup, so it already holds the settings and, where asked for,
// two entries. The run must then succeed and say what it would do while the files stay as they
// were.
TEST_P(CommandsDryRun, ChangesNothingByteForByte) {
  const DryRun& c = GetParam();
  Board b;
  b.configure();
  // The second install needs --again, or it would find the first entry and leave just one for the
  // uninstall cases.
  if (c.installed) {
    ASSERT_EQ(b.run({"install"}).status, 0);
    ASSERT_EQ(b.run({"install", "--again"}).status, 0);
  }
  const std::vector<std::string>& args = c.args;
  const Snapshot before = b.snapshot();
  const Result r = b.run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // rfind with position 0 can match at the very start alone, which makes it a test for a prefix.
  EXPECT_EQ(r.out.rfind(c.says, 0), 0u) << r.out;
  EXPECT_EQ(b.snapshot(), before);
  // --diff puts a "=== " header before each file's part and --check prints none, so the header has
  // to be there exactly when --diff was given. It follows the "Would ..." sentence, hence the line
  // end in the pattern.
  const bool diff = std::find(args.begin(), args.end(), "--diff") != args.end();
  EXPECT_EQ(r.out.find("\n=== ") != std::string::npos, diff) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandsDryRun,
    ::testing::Values(
        DryRun{"ConfigureCheck", false, {"configure", "--check", "--sysop", "new"}, "Would save"},
        DryRun{"ConfigureDiff", false, {"configure", "--diff", "--bbs", "new"}, "Would save"},
        DryRun{"InstallCheck", false, {"install", "--check"}, "Would append"},
        DryRun{"InstallDiff", false, {"install", "--diff"}, "Would append"},
        DryRun{"InstallAgainDiff", true, {"install", "--again", "--diff"}, "Would append"},
        DryRun{"UninstallCheck", true, {"uninstall", "--check"}, "Would remove"},
        DryRun{"UninstallDiff", true, {"uninstall", "--diff"}, "Would remove"}),
    [](const ::testing::TestParamInfo<DryRun>& info) { return info.param.name; });

// Lines as --diff shows them, each after `mark` and a space: a CR, an LF
// and every byte outside printable ASCII written as an escape.
std::string diff_lines(char mark, const std::string& bytes) {
  // Upper-case digits, as the command prints them: a Ctrl-Z shows as \x1A.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  bool at_start = true;
  for (const char c : bytes) {
    // The mark is written when a line's first byte arrives, not when the line before ends. Bytes
    // ending in an LF therefore leave no empty marked line behind, and empty input gives an empty
    // string.
    if (at_start) out.append(1, mark).append(" ");
    at_start = false;
    // Where char is signed, a byte such as 0x82 would be negative and its shifted value no valid
    // index into kHex. As unsigned it gives 8 and 2, so "\x82".
    const auto b = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      // The LF shows as an escape and also ends the displayed line. Bytes that end without an LF
      // get no line end here.
      out += "\\n\n";
      at_start = true;
    } else if (b < 0x20 || b >= 0x7F || c == '\\') {
      // The backslash is escaped too, as \x5C, so that one in the file can't be mistaken for the
      // start of an escape.
      out.append("\\x").append(1, kHex[b >> 4]).append(1, kHex[b & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Spells out the whole output: per file a header, the offset where the change starts, the line
// before it as context, then removed and added lines.
TEST(CommandsEndToEnd, InstallDiffShowsThePartOfEachFileItChanges) {
  Board b;
  b.configure();
  const Result r = b.run({"install", "--diff"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string reg = b.lord() + "3RDPARTY.DAT";
  const std::string log = b.lord() + "LOGNOW.TXT";
  // Offsets count from 0. The other entry is 23 + 17 = 40 bytes, so the registry changes at byte
  // 40, where the Ctrl-Z is replaced. The log is 32 bytes and is appended to at its end, so
  // nothing is removed there. Its context line shows four spaces: two from the diff, two of its
  // own.
  EXPECT_EQ(r.out, "Would append the entry to " + reg + " and the announcement to " + log +
                       ".\n"
                       "=== " +
                       reg +
                       "\n"
                       "@ byte 40\n"
                       "  `2Dragon's Lair\\r\\n\n"
                       "- \\x1A\n"
                       "+ " +
                       b.work() + "ORVEK.EXE * " + b.lord() + "\\r\\n\n" +
                       diff_lines('+', kEntryName) + "=== " + log +
                       "\n"
                       "@ byte 32\n"
                       "    `2The bard sang of a dragon.\\r\\n\n" +
                       diff_lines('+', kAnnouncement));
}

// One command that must be refused, with what to spoil on the board beforehand.
struct FailedCheck {
  const char* name;
  std::function<void(const Board&)> setup;  // after configure
  std::vector<std::string> args;  // LORD/, LORD and IGM/ stand for the board's directories
  const char* says;               // on standard error
};

void PrintTo(const FailedCheck& c, std::ostream* os) {
  *os << c.name;
}

class CommandsFailedCheck : public ::testing::TestWithParam<FailedCheck> {};

// A refusal has a fixed shape: status 1, nothing on standard output, a message on standard error
// that begins with the program's name, and the files as the setup left them.
TEST_P(CommandsFailedCheck, SaysWhichAndChangesNothing) {
  const FailedCheck& c = GetParam();
  Board b;
  b.configure();
  // A nullptr in the table makes an empty function, and calling one would throw.
  if (c.setup) c.setup(b);
  std::vector<std::string> args = c.args;
  // The board's path is known only once the board exists, so the table holds placeholders. They
  // are replaced when they are the whole argument, not inside a longer one.
  for (std::string& a : args) {
    if (a == "LORD/") a = b.lord();
    // lord() ends in a slash; dropping the last character gives the same directory without it,
    // which configure must refuse rather than complete.
    if (a == "LORD") a = b.lord().substr(0, b.lord().size() - 1);
    if (a == "IGM/") a = b.work();
  }
  const Snapshot before = b.snapshot();
  const Result r = b.run(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("orvek-install: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  EXPECT_EQ(b.snapshot(), before);
}

// Takes away the settings that configure has just stored. The failed checks and the status cases
// share it.
const auto kNoSettings = [](const Board& b) { fs::remove(b.work() + "ORVEK.DAT"); };

// The cases lean on what the board holds: igm/ has no 3RDPARTY.DAT and lord/ no ORVEKCFG.EXE, so
// each serves as the wrong directory for the other option. The long name is 127 characters, one
// over the limit, and the foreign character is the euro sign. The --check case shows that a dry
// run is refused like a real one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandsFailedCheck,
    ::testing::Values(
        FailedCheck{"LordDirWithout3rdpartyDat",
                    nullptr,
                    {"configure", "--lord-dir", "IGM/"},
                    "--lord-dir: 3RDParty.DAT not found in "},
        FailedCheck{"LordDirWithoutItsSlash",
                    nullptr,
                    {"configure", "--lord-dir", "LORD", "--sysop", "x"},
                    "3RDParty.DAT not found in "},
        // The good value is not saved either: all or nothing.
        FailedCheck{"GoodLordDirBadModuleDir",
                    nullptr,
                    {"configure", "--lord-dir", "LORD/", "--module-dir", "LORD/"},
                    "--module-dir: ORVEKCFG.EXE not found in "},
        FailedCheck{"NameLongerThanATypedLine",
                    nullptr,
                    {"configure", "--sysop", std::string(127, 'x')},
                    "--sysop: longer than 126 characters"},
        FailedCheck{"NameWithALineEnd",
                    nullptr,
                    {"configure", "--bbs", "A\r\nB"},
                    "--bbs: holds a control character"},
        FailedCheck{"NameNotInCodePage437",
                    nullptr,
                    {"configure", "--bbs", "\xe2\x82\xac"},
                    "--bbs: holds a character that code page 437 lacks"},
        FailedCheck{"InstallWithoutSettings", kNoSettings, {"install"}, "ORVEK.DAT not found"},
        FailedCheck{"InstallWithoutLognow",
                    [](const Board& b) { fs::remove(b.lord() + "LOGNOW.TXT"); },
                    {"install", "--again"},
                    "LOGNOW.TXT not found in the LORD directory"},
        FailedCheck{"InstallWithout3rdparty",
                    [](const Board& b) { fs::remove(b.lord() + "3RDPARTY.DAT"); },
                    {"install", "--check"},
                    "the stored LORD directory in ORVEK.DAT: 3RDParty.DAT not found in"},
        FailedCheck{"UninstallWithoutSettings", kNoSettings, {"uninstall"}, "ORVEK.DAT not found"},
        FailedCheck{"UninstallWithout3rdparty",
                    [](const Board& b) { fs::remove(b.lord() + "3RDPARTY.DAT"); },
                    {"uninstall"},
                    "3RDPARTY.DAT not found in the LORD directory"}),
    [](const ::testing::TestParamInfo<FailedCheck>& info) { return info.param.name; });

struct StatusCase {
  const char* name;
  std::function<void(const Board&)> setup;  // after configure
  // The exit status answers "is it installed?": 0 in the cases whose tail says "installed: yes", 1
  // in the others.
  int status;
  // LORD/ and IGM/ in it stand for the board's directories. It may be the last few lines or, as
  // with kNothing, the full output.
  std::string tail;  // how standard output ends
};

void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandsStatus : public ::testing::TestWithParam<StatusCase> {};

// Runs status twice on the same board, once for the printed lines and once with --quiet, and both
// must give the same exit status.
TEST_P(CommandsStatus, ALineForEachState) {
  const StatusCase& c = GetParam();
  Board b;
  b.configure();
  if (c.setup) c.setup(b);
  const Result r = b.run({"status"});
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_GE(r.out.size(), c.tail.size()) << r.out;
  std::string tail = c.tail;
  for (const auto& [mark, dir] : {std::pair{"LORD/", b.lord()}, std::pair{"IGM/", b.work()}}) {
    for (auto at = tail.find(mark); at != std::string::npos; at = tail.find(mark, at)) {
      tail.replace(at, std::string(mark).size(), dir);
      // Goes on behind the inserted path. Searching it again would never end if the path itself
      // held the placeholder.
      at += dir.size();
    }
  }
  // With the real paths put in, the tail can be longer than the output. The min then starts the
  // substring at 0 and the comparison fails with the output shown; a plain subtraction would wrap
  // around and substr would throw.
  EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), tail.size())), tail) << r.out;

  // --quiet: the same answer, nothing printed.
  const Result quiet = b.run({"status", "--quiet"});
  EXPECT_EQ(quiet.status, c.status);
  EXPECT_EQ(quiet.out, "");
}

// Every key in every state, in the same order.
const std::string kNothing =
    "settings: no\nsysop: \nbbs: \nlord_dir: \nlord_dir_ok: no\nmodule_dir: \n"
    "module_dir_ok: no\nlord_files_ok: no\nentries: 0\nstale_entries: 0\nhidden_entries: 0\n"
    "installed: no\n";

// Installed depends on a readable entry for the stored directories, not on the other checks: a
// missing LOGNOW.TXT or ORVEKCFG.EXE turns its own line to "no" and leaves the status 0. Without
// 3RDPARTY.DAT no entry can be counted, so the status is 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandsStatus,
    ::testing::Values(
        StatusCase{"NoSettings", kNoSettings, 1, kNothing},
        StatusCase{"ConfiguredNotInstalled", nullptr, 1,
                   "settings: yes\nsysop: JO \xC3\xA9MILE\nbbs: THE BOARD\n"
                   "lord_dir: LORD/\nlord_dir_ok: yes\nmodule_dir: IGM/\nmodule_dir_ok: yes\n"
                   "lord_files_ok: yes\nentries: 0\nstale_entries: 0\nhidden_entries: 0\n"
                   "installed: no\n"},
        StatusCase{"InstalledTwice",
                   [](const Board& b) {
                     b.run({"install"});
                     b.run({"install", "--again"});
                   },
                   0, "entries: 2\nstale_entries: 0\nhidden_entries: 0\ninstalled: yes\n"},
        StatusCase{"LordDirectoryGone",
                   [](const Board& b) {
                     b.run({"install"});
                     fs::remove(b.lord() + "3RDPARTY.DAT");
                   },
                   1,
                   "lord_dir_ok: no\nmodule_dir: IGM/\nmodule_dir_ok: yes\nlord_files_ok: no\n"
                   "entries: 0\nstale_entries: 0\nhidden_entries: 0\ninstalled: no\n"},
        StatusCase{"LognowGone",
                   [](const Board& b) {
                     b.run({"install"});
                     fs::remove(b.lord() + "LOGNOW.TXT");
                   },
                   0,
                   "lord_files_ok: no\nentries: 1\nstale_entries: 0\nhidden_entries: 0\n"
                   "installed: yes\n"},
        StatusCase{"ModuleProgramGone",
                   [](const Board& b) {
                     b.run({"install"});
                     fs::remove(b.work() + "ORVEKCFG.EXE");
                   },
                   0,
                   "module_dir: IGM/\nmodule_dir_ok: no\nlord_files_ok: yes\n"
                   "entries: 1\nstale_entries: 0\nhidden_entries: 0\ninstalled: yes\n"},
        // An entry LORD never reads, after a Ctrl-Z in the middle of the file.
        StatusCase{"EntryAfterACtrlZ",
                   [](const Board& b) {
                     // The entry is the right one for this board, yet it counts as hidden and not
                     // under entries, since it stands behind the end mark.
                     write_file(b.lord() + "3RDPARTY.DAT",
                                "A.EXE * C:\\\r\n`2A\r\n\x1a" + b.entry() + std::string(200, 'x'));
                   },
                   1, "entries: 0\nstale_entries: 0\nhidden_entries: 1\ninstalled: no\n"},
        StatusCase{"EntryOfOtherDirectories",
                   [](const Board& b) {
                     // This IGM's entry, but with directories other than the stored ones: it
                     // counts as stale and does not make the IGM installed.
                     write_file(b.lord() + "3RDPARTY.DAT", expected_entry("/old/", "/lord/"));
                   },
                   1, "entries: 0\nstale_entries: 1\nhidden_entries: 0\ninstalled: no\n"}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

// A file operation that fails: the runtime error of the screens, told on
// standard error in one line, standard output left for results, and the
// status of a failed file operation.
TEST(CommandsEndToEnd, AFailedFileOperationIsOneLineOnStandardError) {
  // A directory in place of ORVEK.DAT makes the file exist but fail to open. That is told apart
  // from a missing file, which gives status 1 for install, uninstall and status; here the status
  // is 3.
  Board b;
  b.configure();
  // The file has to go first, as a directory can't be created over it.
  fs::remove(b.work() + "ORVEK.DAT");
  fs::create_directory(b.work() + "ORVEK.DAT");  // the settings cannot be read from it
  const Snapshot before = b.snapshot();
  // regex_match must cover all of standard error, and [^\n]* can't pass a line end, so a second
  // line would fail the match. The address is left open as two groups of four hex digits.
  static const std::regex line(
      R"(orvek-install: cannot [^\n]*ORVEK\.DAT[^\n]* \(runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\)\n)");
  // All four need the settings first, configure included, so the same failure meets each of them.
  // The trace names the command when a check fails.
  for (const char* command : {"install", "uninstall", "configure", "status"}) {
    SCOPED_TRACE(command);
    const Result r = b.run({command});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::regex_match(r.err, line)) << r.err;
    EXPECT_EQ(b.snapshot(), before);
  }
}

}  // namespace
