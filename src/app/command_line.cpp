#include "app/command_line.h"

#include <string_view>

#include "app/version.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: orvek-install [--help] [--version]\n"
    "\n"
    "Installs the Quorix Orvek IGM into LORD. Run it in the module's directory,\n"
    "the one holding ORVEKCFG.EXE: it keeps its settings in ORVEK.DAT there.\n"
    "\n"
    "Main menu keys:\n"
    "  C  configure: the LORD directory, this IGM's directory, the sysop's name\n"
    "     and the BBS name; Q on that screen saves them to ORVEK.DAT\n"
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
    "Exit status: 0 after a confirmed quit; 255 after Ctrl-C; 1 when there is\n"
    "no usable terminal; 128+N after signal N (SIGHUP, SIGTERM); otherwise the\n"
    "DOS runtime error number of a failed file operation (2 file not found,\n"
    "3 path not found, 4 too many open files, 5 access denied, 101 disk full,\n"
    "150 read-only, 152 device not ready, 160/161 write/read fault, 162 other),\n"
    "printed on standard output as \"Runtime error NNN at XXXX:XXXX.\"\n";

}  // namespace

std::optional<std::string> command_line_text(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return std::string(kHelp);
    if (arg == "--version") {
      return std::string("orvek-install ") + ORVEK_VERSION +
             "\nInstaller for the Quorix Orvek IGM for LORD.\n";
    }
  }
  return std::nullopt;
}
