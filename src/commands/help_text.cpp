/*
 * Builds the texts for help, version and usage errors. help_text joins fixed passages with lists
 * made from the option and command tables, so a new row there is listed without a change here,
 * while the prose about keys, files and exit statuses is kept by hand. beside lays out one entry
 * in two columns, option_list sizes the columns for a set of options, and command_list uses both
 * for the commands and their flags.
 */
#include "commands/help_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "commands/option_table.h"
#include "version.h"

namespace {

constexpr std::string_view kHead =
    "Usage: orvek-install [OPTION]\n"
    "  or:  orvek-install COMMAND [OPTION]...\n"
    "Install the Quorix Orvek IGM into LORD, the BBS door game.\n"
    "\n"
    "Run it in the module's directory, the one holding ORVEKCFG.EXE: it keeps\n"
    "its settings in ORVEK.DAT there. With no COMMAND it shows its menus, and\n"
    "needs a terminal with cursor addressing; the commands need none.\n"
    "\n";

// Ends with the heading for the commands, so command_list() has to be appended straight after it.
constexpr std::string_view kKeys =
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
    "Commands, for scripts:\n";

// The exit statuses are plain text here, so a change to the codes the program returns has to be
// made here as well.
constexpr std::string_view kTail =
    "\n"
    "Files: reads and writes ORVEK.DAT (scrambled) in the current directory,\n"
    "the menus using encode.$$$ and decode.$$$ there while they work; appends\n"
    "to 3RDPARTY.DAT and LOGNOW.TXT in the LORD directory; uninstall and a\n"
    "replacing install rewrite 3RDPARTY.DAT in place.\n"
    "\n"
    "Exit status of the menus:\n"
    "  0    the quit was confirmed\n"
    "  1    no usable terminal (nothing was touched)\n"
    "  2    a usage error\n"
    "  255  Ctrl-C\n"
    "  128+N  ended by signal N (129 SIGHUP, 143 SIGTERM), the terminal put back\n"
    "  other  the DOS runtime error number of a failed file operation\n"
    "       (2 file not found, 3 path not found, 4 too many open files,\n"
    "       5 access denied, 33 a lock another program kept, 101 disk full,\n"
    "       150 read-only, 152 device not ready, 160/161 write/read fault,\n"
    "       162 other), printed as \"Runtime error NNN at XXXX:XXXX.\"\n"
    "Exit status of the commands:\n"
    "  0    done, or nothing to do; status: the IGM is installed\n"
    "  1    a check failed, nothing was changed; status: not installed\n"
    "  2    a usage error\n"
    "  3    a file operation failed: its DOS runtime error number is in the\n"
    "       line on standard error (and in the JSON)\n"
    "  4    another program kept its lock for the whole wait (DOS error 33)\n"
    "  128+N  ended by signal N (130 SIGINT, 143 SIGTERM, 129 SIGHUP), the\n"
    "       change under way finished or taken back first\n"
    "\n"
    "Full documentation: man orvek-install\n";

constexpr std::string_view kVersion = "\nInstaller for the Quorix Orvek IGM for LORD.\n";

// `text`'s lines (each ended by '\n'), the first after `head` padded to
// `column`, the others indented to it. A head too wide leaves the first
// line to a line of its own.
std::string beside(std::string head, std::size_t column, std::string_view text) {
  // The 2 keeps a gap: with column 15 a head of 13 characters still fits, while one of 14 sends
  // the text to the next line.
  if (head.size() + 2 > column) {
    head += '\n';
    head.append(column, ' ');
  } else {
    head.resize(column, ' ');
  }
  std::string out = head;
  for (std::size_t at = 0; at < text.size();) {
    // Relies on the LF that ends each line: without one, find gives npos, the + 1 wraps to 0 and
    // `at` would go back to the start.
    const std::size_t end = text.find('\n', at) + 1;
    if (at > 0) out.append(column, ' ');
    out.append(text.substr(at, end - at));
    at = end;
  }
  return out;
}

// Options as GNU programs list them: "  -q, --quiet  " or "      --again  ",
// their help in a column two spaces past the widest.
std::string option_list(const std::vector<const OptionRow*>& rows) {
  auto head = [](const OptionRow& row) {
    return (row.letter != 0 ? std::string("  -") + row.letter + ", " : std::string(6, ' ')) +
           long_form(row);
  };
  std::size_t column = 0;
  // A first pass finds the widest head, so each one fits: "  -q, --quiet" is 13 wide and asks for
  // column 15.
  for (const OptionRow* row : rows) column = std::max(column, head(*row).size() + 2);
  std::string out;
  for (const OptionRow* row : rows) out += beside(head(*row), column, row->help);
  return out;
}

std::vector<const OptionRow*> options_where(bool (*keep)(const OptionRow&)) {
  std::vector<const OptionRow*> out;
  for (const OptionRow& row : option_rows()) {
    if (keep(row)) out.push_back(&row);
  }
  return out;
}

// A flag of several commands: listed once, after them all.
bool shared_flag(const OptionRow& row) {
  // commands is a set of bits, and n & (n - 1) clears the lowest one, so anything left means two
  // or more: 6 & 5 gives 4, a shared flag; 4 & 3 gives 0, a flag of one command.
  return row.value == nullptr && row.commands != 0 && (row.commands & (row.commands - 1)) != 0;
}

// Each command with the values it takes, its help, then the flags that are
// its own.
std::string command_list() {
  std::size_t column = 0;
  // Sized from the bare names: one of nine letters gives 2 + 9 + 2 = 13. A head that outgrows this
  // once its values are added gets its help on the next line, through beside.
  for (const CommandRow& c : command_rows()) column = std::max(column, 2 + std::strlen(c.name) + 2);
  std::string out;
  for (const CommandRow& c : command_rows()) {
    std::string head = std::string("  ") + c.name;
    std::vector<const OptionRow*> own;
    for (const OptionRow& row : option_rows()) {
      // Options with no command bits belong to the program as a whole; help_text lists them ahead
      // of the commands.
      if (row.commands == 0 || !option_applies(row, c.command)) continue;
      if (row.value != nullptr) {
        head += " [" + long_form(row) + " " + row.value + "]";
      } else if (!shared_flag(row)) {
        own.push_back(&row);
      }
    }
    out += beside(head, column, c.help);
    out += option_list(own);
  }
  const std::vector<const OptionRow*> shared = options_where(shared_flag);
  unsigned common = EVERY_COMMAND;
  // Leaves the commands that the shared flags have in common: masks 6 and 14 give 6. A command
  // that just some of them apply to is not named in the heading.
  for (const OptionRow* row : shared) common &= row->commands;
  if (!shared.empty()) out += "Options of " + command_names(common, "and") + ":\n";
  out += option_list(shared);
  return out;
}

}  // namespace

std::string help_text() {
  std::string out(kHead);
  out += option_list(options_where([](const OptionRow& row) { return row.commands == 0; }));
  out += kKeys;
  out += command_list();
  out += kTail;
  return out;
}

std::string version_text() {
  return std::string("orvek-install ") + ORVEK_VERSION + std::string(kVersion);
}

std::string usage_error_text(std::string_view error) {
  return "orvek-install: " + std::string(error) +
         "\nTry 'orvek-install --help' for more information.\n";
}
