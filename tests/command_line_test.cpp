// SPDX-License-Identifier: MIT
// The command line: how arguments are read, and --help, --version and
// usage errors run as a user runs them: the real binary, with no terminal
// at all, its standard output read back.

#include "commands/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/build_paths.h"
#include "support/command_run.h"
#include "version.h"

namespace {

using Result = CommandResult;

// The installer with `args`, standard output on `out_path`, or on a pipe
// when null.
Result run(const std::vector<std::string>& args, const char* out_path = nullptr) {
  CommandOptions options;
  options.stdout_path = out_path;
  // Nothing is checked here: a run that fails still comes back as a Result, and each test judges
  // its status, out and err. The ParseCommandLine tests further down do without this and call the
  // parser in-process.
  return run_as_script(kInstallerPath, args, options);
}

// Both spellings go through the same checks. Standard error must stay empty, because help that was
// asked for is a result and not a complaint.
TEST(CommandLine, HelpSaysWhatWhereKeysFilesAndStatuses) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const Result r = run({option});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // rfind with position 0 can match only at the very start, so it gives 0 when the text begins
    // with the wanted line and npos otherwise. The other tests use the same idiom wherever they
    // check how an output begins.
    EXPECT_EQ(
        r.out.rfind("Usage: orvek-install [--drive X:=DIR]... [--dosbox-conf FILE] [OPTION]\n", 0),
        0u)
        << r.out;
    // A needle that begins with a line break is tied to the start of a line, so a key or a status
    // has to stand in its own table row. The blank after the digit matters too: "\n  2 " cannot be
    // satisfied by the row for 255. The order of the needles is not checked.
    for (const char* needle :
         {"Install the Quorix Orvek IGM into LORD",
          "module's directory",
          "--help",
          "--version",
          "\n  C  configure",
          "\n  I  install",
          "\n  Q  quit",
          "Ctrl-C",
          "ORVEK.DAT",
          "encode.$$$",
          "3RDPARTY.DAT",
          "LOGNOW.TXT",
          "\n  0 ",
          "\n  1 ",
          "\n  2 ",
          "\n  255 ",
          "Runtime error NNN",
          "\n  configure [--lord-dir DIR] [--module-dir DIR] [--sysop NAME] [--bbs NAME]\n",
          "\n  install ",
          "--again",
          "\n  uninstall ",
          "\n  status ",
          "--check",
          "--diff",
          "-q, --quiet"}) {
      EXPECT_NE(r.out.find(needle), std::string::npos) << needle;
    }
    for (std::size_t start = 0, end; start < r.out.size(); start = end + 1) {
      end = r.out.find('\n', start);
      // The difference is the line's length in bytes without its line break: a line starting at 0
      // with its break at 79 passes, one with its break at 80 does not.
      EXPECT_LE(end - start, 79u) << "line too wide for a terminal: "
                                  << r.out.substr(start, end - start);
    }
  }
}

TEST(CommandLine, VersionLeadsWithNameAndVersion) {
  const Result r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  // The line break belongs to the expected text, so the version has to end there: a longer number
  // that merely begins with ORVEK_VERSION does not pass. More lines may follow.
  EXPECT_EQ(r.out.rfind(std::string("orvek-install ") + ORVEK_VERSION + "\n", 0), 0u) << r.out;
}

// With --json, the version is one JSON object too, with the keys every
// result holds.
TEST(CommandLine, VersionAsJson) {
  const Result r = run({"--version", "--json"});
  EXPECT_EQ(r.status, 0);
  // The whole output is compared, so the order of the keys, the lack of blanks and the single line
  // break at the end are all fixed here. A key added to the result needs adding here as well. The
  // command is null because none was typed.
  EXPECT_EQ(r.out, std::string("{\"command\":null,\"schema\":1,\"version\":\"") + ORVEK_VERSION +
                       "\",\"changed\":false,\"check\":false,\"failed\":false,"
                       "\"recovered\":false,\"drives\":{},\"warnings\":[],\"message\":null,"
                       "\"dos_error\":null,\"file\":null,\"signal\":null,\"finished\":null,"
                       "\"taken_back\":null}\n");
}

// A usage error's JSON names the command as it was typed, known or not.
TEST(CommandLine, AUsageErrorsJsonNamesTheCommandAsTyped) {
  // The first word is itself the error. The second is a real command, and there the unknown option
  // is what fails.
  for (const char* word : {"instal", "status"}) {
    SCOPED_TRACE(word);
    const Result r = run({word, "--json", "--bogus"});
    EXPECT_EQ(r.status, 2);
    // The closing quote and comma are part of the prefix, so "instal" must come back just as
    // typed: "install" would not match.
    EXPECT_EQ(r.out.rfind(std::string("{\"command\":\"") + word + "\",", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\"failed\":true"), std::string::npos) << r.out;
  }
}

// Each flag is listed under the commands that take it, all of them.
TEST(CommandLine, HelpListsEachFlagUnderEveryCommandThatTakesIt) {
  // The layout is checked by comparing offsets in one help text: a flag belongs to a heading when
  // its offset lies between that heading and the next. Each search for a flag finds its first
  // mention, so naming --check, --diff or --backup earlier in the text, in an example for
  // instance, makes this fail although the lists are right.
  const Result r = run({"--help"});
  const std::size_t every = r.out.find("Options of configure, install, uninstall and status:\n");
  const std::size_t group = r.out.find("Options of configure, install and uninstall:\n");
  ASSERT_NE(every, std::string::npos) << r.out;
  ASSERT_NE(group, std::string::npos) << r.out;
  // Starting one byte past the group's heading keeps the search from finding that same heading
  // again. If no further heading follows, next is npos, and the last comparison fails since no
  // offset is greater.
  const std::size_t next = r.out.find("Options of ", group + 1);
  EXPECT_LT(every, r.out.find("--check"));
  EXPECT_LT(r.out.find("--check"), group);
  EXPECT_LT(group, r.out.find("--diff"));
  EXPECT_LT(r.out.find("--diff"), next);
  EXPECT_LT(next, r.out.find("--backup"));
}

TEST(CommandLine, OptionWinsOverOtherArguments) {
  // The stray word comes first on purpose: alone it would be an unknown command with status 2, yet
  // --version after it still decides the run.
  const Result r = run({"extra", "--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("orvek-install ", 0), 0u) << r.out;
}

// The four inputs are an unknown command, an unknown option, an option that belongs to another
// command, and an operand holding a terminal escape sequence. Standard output stays empty for
// them, so a script reading it never takes an error for a result.
TEST(CommandLine, AUsageErrorSaysSoOnStandardErrorWithStatus2) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"instal"}, {"--frobnicate"}, {"status", "--sysop", "x"}, {"status", "\x1b[2J"}}) {
    SCOPED_TRACE(args.back());
    const Result r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("orvek-install: ", 0), 0u) << r.err;
    // The leading line break puts the hint on a line of its own, after the message.
    EXPECT_NE(r.err.find("\nTry 'orvek-install --help' for more information.\n"), std::string::npos)
        << r.err;
    // Only the last input holds an escape byte. An error message may quote what was typed, but the
    // raw byte must not come through, or the argument could drive the user's terminal.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a control byte reached the terminal";
  }
}

// The defaults describe a parse without command or error, so a case that succeeds spells out only
// what differs. The arguments are views that own no text: build them from string literals, since
// the cases outlive the expression that makes them and a view of a temporary string would dangle.
struct ParseCase {
  const char* name;
  std::vector<std::string_view> args;
  CommandLine::Action action;
  // This is expected for failures too: an error after a recognised command still reports that
  // command, as with install and --force.
  Subcommand command = Subcommand::None;
  // The message alone, without the program name that leads the line on standard error. Empty means
  // that no error may be reported, even where help overrode one.
  std::string error = "";
};

// Named by its description, in test names and messages alike.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class ParseCommandLine : public ::testing::TestWithParam<ParseCase> {};

// Action, command and error are compared in each case, so a success that leaves an error text
// behind fails as well.
TEST_P(ParseCommandLine, ActionCommandAndError) {
  const ParseCase& c = GetParam();
  const CommandLine line = parse_command_line(c.args);
  EXPECT_EQ(line.action, c.action);
  EXPECT_EQ(line.command, c.command);
  EXPECT_EQ(line.error, c.error);
}

using A = CommandLine::Action;
// A few rules show only in the pairs of cases. --ag is taken since only --again begins so, while
// --b fits both --bbs and --backup and is refused with the word as typed, value included. -qh is
// read as -q and then -h, which gives Help. Drive letters are compared without regard to case, so
// C: and c: clash, and d=/mnt shows that the colon may be left out. Names must be unique and made
// of letters, digits or underscores, because the function at the end turns them into GoogleTest's
// test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLine,
    ::testing::Values(
        ParseCase{"NoArgumentsRunTheScreens", {}, A::Screens},
        ParseCase{"Status", {"status"}, A::Run, Subcommand::Status},
        ParseCase{"QuietBeforeTheCommand", {"-q", "uninstall"}, A::Run, Subcommand::Uninstall},
        ParseCase{"HelpWinsOverAnError", {"bogus", "--nope", "-h"}, A::Help},
        ParseCase{
            "VersionAfterACommand", {"install", "--version"}, A::Version, Subcommand::Install},
        // A value is the next argument even when it looks like an option.
        ParseCase{"ValueThatLooksLikeAnOption",
                  {"configure", "--sysop", "--help"},
                  A::Run,
                  Subcommand::Configure},
        ParseCase{"UnknownCommand",
                  {"instal"},
                  A::UsageError,
                  Subcommand::None,
                  "unknown command 'instal'"},
        ParseCase{"OptionsWithoutACommand",
                  {"--check"},
                  A::UsageError,
                  Subcommand::None,
                  "missing command: configure, install, uninstall or status"},
        ParseCase{"EndOfOptionsAlone",
                  {"--"},
                  A::UsageError,
                  Subcommand::None,
                  "missing command: configure, install, uninstall or status"},
        ParseCase{"UnknownLongOption",
                  {"install", "--force"},
                  A::UsageError,
                  Subcommand::Install,
                  "unrecognized option '--force'"},
        ParseCase{"UnknownShortOption",
                  {"install", "-f"},
                  A::UsageError,
                  Subcommand::Install,
                  "invalid option -- 'f'"},
        ParseCase{"OptionOfAnotherCommand",
                  {"uninstall", "--again"},
                  A::UsageError,
                  Subcommand::Uninstall,
                  "option '--again' does not apply to 'uninstall'"},
        ParseCase{"StatusTakesNoDiff",
                  {"status", "--diff"},
                  A::UsageError,
                  Subcommand::Status,
                  "option '--diff' does not apply to 'status'"},
        ParseCase{"MissingValue",
                  {"configure", "--bbs"},
                  A::UsageError,
                  Subcommand::Configure,
                  "option '--bbs' requires an argument"},
        ParseCase{"FlagWithAValue",
                  {"install", "--again=yes"},
                  A::UsageError,
                  Subcommand::Install,
                  "option '--again' doesn't allow an argument"},
        ParseCase{"TwoCommands",
                  {"install", "status"},
                  A::UsageError,
                  Subcommand::Install,
                  "extra operand 'status'"},
        ParseCase{"ACommandAfterEndOfOptions", {"--", "status"}, A::Run, Subcommand::Status},
        // The drive map: for the menus and every command alike.
        ParseCase{"TheMenusWithADriveMap",
                  {"--drive", "C:=/srv/bbs", "--drive=d=/mnt", "--dosbox-conf", "dosbox.conf"},
                  A::Screens},
        ParseCase{"TheMenusTakeNoOtherOption",
                  {"--drive", "C:=/srv/bbs", "--json"},
                  A::UsageError,
                  Subcommand::None,
                  "missing command: configure, install, uninstall or status"},
        ParseCase{"ADriveForACommand", {"status", "--drive", "c:=bbs"}, A::Run, Subcommand::Status},
        ParseCase{"OneLetterTwice",
                  {"install", "--drive", "C:=/a", "--drive", "c:=/b"},
                  A::UsageError,
                  Subcommand::Install,
                  "option '--drive': drive C: given twice"},
        ParseCase{"ADriveWithoutItsLetter",
                  {"install", "--drive", "/srv/bbs"},
                  A::UsageError,
                  Subcommand::Install,
                  "option '--drive': '/srv/bbs' is not X:=DIR, a drive letter and a directory"},
        ParseCase{"ADriveWithoutItsDirectory",
                  {"--drive", "C:="},
                  A::UsageError,
                  Subcommand::None,
                  "option '--drive': 'C:=' names no directory"},
        // As GNU programs read them: short options together, long ones
        // shortened while they stay unambiguous.
        ParseCase{"ShortOptionsTogether", {"status", "-qh"}, A::Help, Subcommand::Status},
        ParseCase{"ALongOptionShortened", {"install", "--ag"}, A::Run, Subcommand::Install},
        ParseCase{"AnAmbiguousShortening",
                  {"install", "--b"},
                  A::UsageError,
                  Subcommand::Install,
                  "option '--b' is ambiguous; possibilities: '--bbs' '--backup'"},
        ParseCase{"AnAmbiguousShorteningWithAValue",
                  {"install", "--b=x"},
                  A::UsageError,
                  Subcommand::Install,
                  "option '--b=x' is ambiguous; possibilities: '--bbs' '--backup'"},
        // One set of options for both states of a board.
        ParseCase{"UninstallTakesInstallsValues",
                  {"uninstall", "--module-dir", "/m/", "--sysop", "s", "--bbs", "b"},
                  A::Run,
                  Subcommand::Uninstall},
        ParseCase{"AnUnknownLetterAmongOthers",
                  {"status", "-qx"},
                  A::UsageError,
                  Subcommand::Status,
                  "invalid option -- 'x'"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// The values alternate between the joined form, --lord-dir=DIR, and the form with a separate
// argument. They are expected back unchanged, trailing slashes and the blank in "the board"
// included.
TEST(ParseCommandLine, ConfigureTakesEachValueBothWays) {
  const CommandLine line =
      parse_command_line({"configure", "--lord-dir=/bbs/lord/", "--module-dir", "/bbs/igm/",
                          "--sysop=", "--bbs", "the board", "--diff", "--check", "-q"});
  // The parser's own message is printed on failure, and the test stops there, as the values of a
  // refused line would tell nothing.
  ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
  EXPECT_EQ(line.lord_dir, "/bbs/lord/");
  EXPECT_EQ(line.module_dir, "/bbs/igm/");
  EXPECT_EQ(line.sysop, "");  // given, and empty: the name is emptied
  EXPECT_EQ(line.bbs, "the board");
  EXPECT_TRUE(line.check && line.diff && line.quiet);
  EXPECT_FALSE(line.again);
  // Left out: kept as stored.
  const CommandLine bare = parse_command_line({"configure"});
  // These test whether a value was given, not what it holds: --sysop= above counts as given
  // although it is empty. Merging the two states would make a plain configure wipe the stored
  // names.
  EXPECT_FALSE(bare.lord_dir || bare.module_dir || bare.sysop || bare.bbs);
}

// On Linux /dev/full opens normally, but each write to it fails with ENOSPC. With buffered output
// that may show only at the flush, so the program has to check that too before it ends. The status
// is 1 and not 2, as the command line itself was right.
TEST(CommandLine, HelpThatCannotBeWrittenFails) {
  const Result r = run({"--help"}, "/dev/full");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
