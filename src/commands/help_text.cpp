// SPDX-License-Identifier: MIT
#include "commands/help_text.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <span>
#include <vector>

#include "commands/option_table.h"
#include "files/dos_error.h"
#include "process/exit_status.h"
#include "process/problem_line.h"
#include "version.h"

namespace {

constexpr std::string_view kHead =
    "  or:  orvek-install COMMAND [OPTION]...\n"
    "Install the Quorix Orvek IGM into LORD, the BBS door game.\n"
    "\n"
    "Run it in the module's directory, the one holding ORVEKCFG.EXE: it keeps\n"
    "its settings in ORVEK.DAT there. With no COMMAND it shows its menus, and\n"
    "needs a terminal with cursor addressing; the commands need none.\n"
    "\n";

constexpr std::string_view kKeys =
    "\n"
    "Main menu keys (either letter case):\n"
    "  C  configure: the LORD directory (L), this IGM's directory (M), the\n"
    "     sysop's name (S) and the BBS name (B); Q on that screen saves them\n"
    "  I  install: append the IGM's entry to LORD's 3RDPARTY.DAT and an\n"
    "     announcement to LORD's LOGNOW.TXT\n"
    "  Q  quit (asks to confirm with Y)\n"
    "Directories are typed with their trailing slash, as in /bbs/lord/; with\n"
    "a drive map, as DOS sees them, as in C:\\LORD\\ (LORD reads the paths\n"
    "written from DOS).\n"
    "Ctrl-C ends the program at once.\n"
    "\n"
    "Commands, for scripts:\n";

constexpr std::string_view kFiles =
    "\n"
    "Files: reads and writes ORVEK.DAT (scrambled) in the current directory,\n"
    "the menus using encode.$$$ and decode.$$$ there while they work; appends\n"
    "to 3RDPARTY.DAT and LOGNOW.TXT in the LORD directory; uninstall and a\n"
    "replacing install rewrite 3RDPARTY.DAT in place.\n"
    "\n";

constexpr std::string_view kEnd = "\nFull documentation: man orvek-install\n";

// A status and what it says, its lines each ended by '\n'.
struct StatusLine {
  int status;
  const char* meaning;
};

constexpr StatusLine kMenuStatuses[] = {
    {EXIT_QUIT, "the quit was confirmed\n"},
    {EXIT_NO_TERMINAL, "no usable terminal (nothing was touched)\n"},
    {EXIT_USAGE, "a usage error\n"},
    {EXIT_CTRL_BREAK, "Ctrl-C\n"},
};

constexpr StatusLine kCommandStatuses[] = {
    {EXIT_DONE, "done, or nothing to do; status: the IGM is installed\n"},
    {EXIT_CHECK_FAILED, "a check failed, nothing was changed; status: not installed\n"},
    {EXIT_USAGE, "a usage error\n"},
    {EXIT_FILE_FAILED,
     "a file operation failed: its DOS runtime error number is in the\n"
     "line on standard error (and in the JSON)\n"},
    {EXIT_LOCK_HELD, "another program kept its lock for the whole wait (DOS error "},
};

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
           long_form(row) + (row.value != nullptr ? std::string(" ") + row.value : "");
  };
  std::size_t column = 0;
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

// The program's own options, and those of the menus and every command
// alike: listed first.
bool everywhere(const OptionRow& row) {
  return row.commands == 0 || option_applies(row, Subcommand::None);
}

// "Usage: orvek-install [--drive X:=DIR]... [OPTION]": the values the
// menus take.
std::string usage_line() {
  std::string out = "Usage: orvek-install";
  for (const OptionRow& row : option_rows()) {
    if (row.commands == 0 || row.value == nullptr || !option_applies(row, Subcommand::None)) {
      continue;
    }
    out += " [" + long_form(row) + " " + row.value + "]";
    if (row.list != nullptr) out += "...";
  }
  return out + " [OPTION]\n";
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
  for (const CommandRow& c : command_rows()) column = std::max(column, 2 + std::strlen(c.name) + 2);
  std::string out;
  for (const CommandRow& c : command_rows()) {
    std::string head = std::string("  ") + c.name;
    std::vector<const OptionRow*> own;
    for (const OptionRow& row : option_rows()) {
      if (everywhere(row) || !option_applies(row, c.command)) continue;
      if (row.value != nullptr) {
        head += " [" + long_form(row) + " " + row.value + "]";
      } else if (!shared_flag(row)) {
        own.push_back(&row);
      }
    }
    out += beside(head, column, c.help);
    out += option_list(own);
  }
  // The flags of several commands, grouped by the commands that take them.
  const std::vector<const OptionRow*> shared = options_where(shared_flag);
  std::vector<unsigned> groups;
  for (const OptionRow* row : shared) {
    if (std::find(groups.begin(), groups.end(), row->commands) == groups.end()) {
      groups.push_back(row->commands);
    }
  }
  for (const unsigned commands : groups) {
    std::vector<const OptionRow*> rows;
    for (const OptionRow* row : shared) {
      if (row->commands == commands) rows.push_back(row);
    }
    out += "Options of " + command_names(commands, "and") + ":\n";
    out += option_list(rows);
  }
  return out;
}

// The status column: a number, or "128+N", then the meaning at column 7.
constexpr std::size_t kStatusColumn = 7;

std::string status_lines(std::span<const StatusLine> rows) {
  std::string out;
  for (const StatusLine& row : rows) {
    std::string meaning = row.meaning;
    // A lock held is the one status named by its DOS number.
    if (row.status == EXIT_LOCK_HELD) meaning += std::to_string(ERROR_LOCK_VIOLATION) + ")\n";
    out += beside("  " + std::to_string(row.status), kStatusColumn, meaning);
  }
  return out;
}

// "(129 SIGHUP, 143 SIGTERM)": what a shell sees for each signal.
std::string signal_statuses(std::initializer_list<int> signals) {
  std::string out;
  for (const int sig : signals) {
    if (!out.empty()) out += ", ";
    out += std::to_string(exit_status_of_signal(sig)) + " SIG" + sigabbrev_np(sig);
  }
  return "(" + out + ")";
}

// The runtime error numbers, each with its words, as lines of at most 72
// characters, indented to the status column.
std::string dos_error_list() {
  std::string out;
  std::string line(kStatusColumn, ' ');
  line += '(';
  const std::size_t n = std::size(DOS_ERROR_WORDS);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string item = std::to_string(DOS_ERROR_WORDS[i].code) + " " +
                             DOS_ERROR_WORDS[i].words + (i + 1 == n ? ")" : ",");
    if (line.size() + 1 + item.size() > 72 && line.size() > kStatusColumn + 1) {
      out += line + "\n";
      line = std::string(kStatusColumn, ' ') + item;
    } else {
      if (line.back() != '(') line += ' ';
      line += item;
    }
  }
  return out + line;
}

std::string status_text() {
  std::string out = "Exit status of the menus:\n";
  out += status_lines(kMenuStatuses);
  out += "  128+N  ended by signal N " + signal_statuses({SIGHUP, SIGTERM}) +
         ", the terminal put back\n";
  out += "  other  the DOS runtime error number of a failed file operation\n";
  out += dos_error_list() + ",\n";
  out += std::string(kStatusColumn, ' ') + "printed as \"Runtime error NNN at XXXX:XXXX.\"\n";
  out += "Exit status of the commands:\n";
  out += status_lines(kCommandStatuses);
  out += "  128+N  ended by signal N " + signal_statuses({SIGINT, SIGTERM, SIGHUP}) +
         ", the\n"
         "       change under way finished or taken back first\n";
  return out;
}

}  // namespace

std::string help_text() {
  std::string out = usage_line();
  out += kHead;
  out += option_list(options_where(everywhere));
  out += kKeys;
  out += command_list();
  out += kFiles;
  out += status_text();
  out += kEnd;
  return out;
}

std::string version_text() {
  return std::string("orvek-install ") + ORVEK_VERSION + std::string(kVersion);
}

std::string usage_error_text(std::string_view error) {
  return problem_line(error) + "Try '" + std::string(PROGRAM_NAME) +
         " --help' for more information.\n";
}
