/*
 * Answers --help and --version with a finished text, and gives nothing for other arguments. main
 * calls this before it sets the locale, installs signal handlers or opens the terminal, so both
 * options work where no terminal is available.
 */
#include "app/command_line.h"

#include <string_view>

#include "app/version.h"

namespace {

// The adjacent literals join into one string, so each line carries its own line feed. The exit
// statuses listed must stay in step with main: it returns 1 when no terminal opens and otherwise
// passes on the status of a ProgramExit. The signal numbers are 128 + 1 for SIGHUP and 128 + 15
// for SIGTERM.
constexpr std::string_view kHelp =
    "Usage: orvek-install [OPTION]\n"
    "Install the Quorix Orvek IGM into LORD, the BBS door game.\n"
    "\n"
    "Run it in the module's directory, the one holding ORVEKCFG.EXE: it keeps\n"
    "its settings in ORVEK.DAT there. It needs a terminal with cursor addressing.\n"
    "\n"
    "  -h, --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Main menu keys (either letter case):\n"
    "  C  configure: the LORD directory (L), this IGM's directory (M), the\n"
    "     sysop's name (S) and the BBS name (B); Q on that screen saves them\n"
    "  I  install: append the IGM's entry to LORD's 3RDPARTY.DAT and an\n"
    "     announcement to LORD's LOGNOW.TXT\n"
    "  Q  quit (asks to confirm with Y)\n"
    "Directories are typed with their trailing slash, as in /bbs/lord/.\n"
    "Ctrl-C ends the program at once.\n"
    "\n"
    "Files: reads and writes ORVEK.DAT (scrambled) in the current directory,\n"
    "using encode.$$$ and decode.$$$ there while it works; appends to\n"
    "3RDPARTY.DAT and LOGNOW.TXT in the LORD directory.\n"
    "\n"
    "Exit status:\n"
    "  0    the quit was confirmed\n"
    "  1    no usable terminal (nothing was touched)\n"
    "  255  Ctrl-C\n"
    "  129, 143  ended by SIGHUP or SIGTERM (128 + the signal)\n"
    "  other  the DOS runtime error number of a failed file operation\n"
    "       (2 file not found, 3 path not found, 4 too many open files,\n"
    "       5 access denied, 101 disk full, 150 read-only, 152 device not\n"
    "       ready, 160/161 write/read fault, 162 other), printed on standard\n"
    "       output as \"Runtime error NNN at XXXX:XXXX.\"\n"
    "\n"
    "Full documentation: man orvek-install\n";

// Begins with a line feed because it is appended directly to the version number.
constexpr std::string_view kVersion = "\nInstaller for the Quorix Orvek IGM for LORD.\n";

}  // namespace

std::optional<std::string> command_line_text(int argc, char** argv) {
  // Starts at 1 to skip the program's name. The first option recognised wins: "--version --help"
  // prints the version.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return std::string(kHelp);
    if (arg == "--version") {
      return std::string("orvek-install ") + ORVEK_VERSION + std::string(kVersion);
    }
  }
  return std::nullopt;
}
