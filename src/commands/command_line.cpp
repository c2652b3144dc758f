#include "commands/command_line.h"

#include "version.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: orvek-install [OPTION]\n"
    "  or:  orvek-install COMMAND [OPTION]...\n"
    "Install the Quorix Orvek IGM into LORD, the BBS door game.\n"
    "\n"
    "Run it in the module's directory, the one holding ORVEKCFG.EXE: it keeps\n"
    "its settings in ORVEK.DAT there. With no COMMAND it shows its menus, and\n"
    "needs a terminal with cursor addressing; the commands need none.\n"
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
    "Commands, for scripts:\n"
    "  configure [--lord-dir DIR] [--module-dir DIR] [--sysop NAME] [--bbs NAME]\n"
    "             save the settings, checked as the menus check them: the LORD\n"
    "             directory must hold 3RDPARTY.DAT, this IGM's ORVEKCFG.EXE;\n"
    "             names are upper-cased; a value left out keeps the stored one;\n"
    "             each value at most 126 characters, as typed on the screen\n"
    "  install    append the entry and the announcement as I on the menu does;\n"
    "             nothing is written when 3RDPARTY.DAT already holds the entry\n"
    "      --again  append them all the same\n"
    "  uninstall  remove every copy of the entry from 3RDPARTY.DAT, every other\n"
    "             byte kept; LOGNOW.TXT is left alone\n"
    "  status     show the settings, whether each directory passes its check,\n"
    "             and how often the entry is in 3RDPARTY.DAT\n"
    "Options of configure, install and uninstall:\n"
    "      --check  change nothing; say what would change\n"
    "      --diff   change nothing; show the change as a unified diff, with\n"
    "               \\r, \\n and \\xNN for bytes outside printable ASCII\n"
    "  -q, --quiet  print nothing on standard output (any command)\n"
    "\n"
    "Files: reads and writes ORVEK.DAT (scrambled) in the current directory,\n"
    "using encode.$$$ and decode.$$$ there while it works; appends to\n"
    "3RDPARTY.DAT and LOGNOW.TXT in the LORD directory.\n"
    "\n"
    "Exit status:\n"
    "  0    the quit was confirmed; a command did its work or found none to\n"
    "       do; status: the IGM is installed\n"
    "  1    no usable terminal (nothing was touched); a command's check\n"
    "       failed (nothing was changed); status: the IGM is not installed\n"
    "  2    a usage error, or a command's results could not be written;\n"
    "       status: any error\n"
    "  255  Ctrl-C\n"
    "  128+N  ended by signal N (129 SIGHUP, 143 SIGTERM), the terminal put back\n"
    "  other  the DOS runtime error number of a failed file operation\n"
    "       (2 file not found, 3 path not found, 4 too many open files,\n"
    "       5 access denied, 33 a lock another program kept, 101 disk full,\n"
    "       150 read-only, 152 device not ready, 160/161 write/read fault,\n"
    "       162 other); the menus print \"Runtime error NNN at XXXX:XXXX.\"\n"
    "       on standard output, the commands one line on standard error\n"
    "\n"
    "Full documentation: man orvek-install\n";

constexpr std::string_view kVersion = "\nInstaller for the Quorix Orvek IGM for LORD.\n";

const char* command_name(Subcommand c) {
  switch (c) {
    case Subcommand::Configure:
      return "configure";
    case Subcommand::Install:
      return "install";
    case Subcommand::Uninstall:
      return "uninstall";
    case Subcommand::Status:
      return "status";
    case Subcommand::None:
      break;
  }
  return "";
}

struct Parser {
  CommandLine out;
  bool help = false;
  bool version = false;

  // The first problem is the one reported; parsing goes on so that a
  // --help or --version later on the line still wins.
  void problem(std::string text) {
    if (out.error.empty()) out.error = std::move(text);
  }

  bool takes(std::string_view name) const {
    switch (out.command) {
      case Subcommand::Configure:
        return name == "--lord-dir" || name == "--module-dir" || name == "--sysop" ||
               name == "--bbs" || name == "--check" || name == "--diff";
      case Subcommand::Install:
        return name == "--again" || name == "--check" || name == "--diff";
      case Subcommand::Uninstall:
        return name == "--check" || name == "--diff";
      case Subcommand::Status:
      case Subcommand::None:
        return false;
    }
    return false;
  }

  std::optional<std::string>* value_slot(std::string_view name) {
    if (name == "--lord-dir") return &out.lord_dir;
    if (name == "--module-dir") return &out.module_dir;
    if (name == "--sysop") return &out.sysop;
    if (name == "--bbs") return &out.bbs;
    return nullptr;
  }

  bool* flag_slot(std::string_view name) {
    if (name == "--check") return &out.check;
    if (name == "--diff") return &out.diff;
    if (name == "--again") return &out.again;
    return nullptr;
  }

  void operand(std::string_view arg) {
    if (out.command != Subcommand::None) {
      problem("extra operand '" + std::string(arg) + "'");
    } else if (arg == "configure") {
      out.command = Subcommand::Configure;
    } else if (arg == "install") {
      out.command = Subcommand::Install;
    } else if (arg == "uninstall") {
      out.command = Subcommand::Uninstall;
    } else if (arg == "status") {
      out.command = Subcommand::Status;
    } else {
      problem("unknown command '" + std::string(arg) + "'");
    }
  }

  // Options of a command are checked once the whole line is read, since
  // they may stand before it.
  std::vector<std::string> command_options;

  void parse(const std::vector<std::string_view>& args) {
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string_view arg = args[i];
      if (options_end || arg.size() < 2 || arg[0] != '-') {
        operand(arg);
        continue;
      }
      if (arg == "--") {
        options_end = true;
        continue;
      }
      if (arg == "-h" || arg == "--help") {
        help = true;
        continue;
      }
      if (arg == "--version") {
        version = true;
        continue;
      }
      if (arg == "-q" || arg == "--quiet") {
        out.quiet = true;
        continue;
      }
      if (arg[1] != '-') {
        problem("invalid option -- '" + std::string(arg.substr(1)) + "'");
        continue;
      }
      const auto equals = arg.find('=');
      const std::string_view name = arg.substr(0, equals);
      if (std::optional<std::string>* slot = value_slot(name)) {
        if (equals != std::string_view::npos) {
          *slot = std::string(arg.substr(equals + 1));
        } else if (i + 1 < args.size()) {
          *slot = std::string(args[++i]);
        } else {
          problem("option '" + std::string(name) + "' requires an argument");
          continue;
        }
        command_options.emplace_back(name);
      } else if (bool* flag = flag_slot(name)) {
        if (equals != std::string_view::npos) {
          problem("option '" + std::string(name) + "' doesn't allow an argument");
          continue;
        }
        *flag = true;
        command_options.emplace_back(name);
      } else {
        problem("unrecognized option '" + std::string(arg) + "'");
      }
    }
  }

  CommandLine finish() {
    if (help || version) out.error.clear();
    if (help) {
      out.action = CommandLine::Action::Help;
      return out;
    }
    if (version) {
      out.action = CommandLine::Action::Version;
      return out;
    }
    if (out.command == Subcommand::None) {
      problem("missing command: configure, install, uninstall or status");
    }
    for (const std::string& name : command_options) {
      if (!takes(name)) {
        problem("option '" + name + "' does not apply to '" + command_name(out.command) + "'");
      }
    }
    out.action = out.error.empty() ? CommandLine::Action::Run : CommandLine::Action::UsageError;
    return out;
  }
};

}  // namespace

CommandLine parse_command_line(const std::vector<std::string_view>& args) {
  if (args.empty()) return CommandLine{};  // the screens
  Parser p;
  p.parse(args);
  return p.finish();
}

CommandLine parse_command_line(int argc, char** argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse_command_line(args);
}

std::string help_text() {
  return std::string(kHelp);
}

std::string version_text() {
  return std::string("orvek-install ") + ORVEK_VERSION + std::string(kVersion);
}

std::string usage_error_text(std::string_view error) {
  return "orvek-install: " + std::string(error) +
         "\nTry 'orvek-install --help' for more information.\n";
}
