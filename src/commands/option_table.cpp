// SPDX-License-Identifier: MIT
#include "commands/option_table.h"

#include <vector>

#include "rules/typed_text.h"

namespace {

// Holds the commands and options as two constant tables and answers lookups by walking them from
// the top. An option row carries a set of commands, one bit for each Subcommand, and a pointer to
// the CommandLine member that receives it. option_applies tests that set for one command, and
// command_names turns such a set back into words. The spans and row pointers handed out refer to
// the tables themselves, so they stay valid for the whole run and need no freeing.
constexpr unsigned kWriters = command_bit(Subcommand::Configure) |
                              command_bit(Subcommand::Install) | command_bit(Subcommand::Uninstall);
// Kept apart from kWriters for --backup, which has a meaning only where 3RDPARTY.DAT may be
// rewritten.
constexpr unsigned kLordWriters =
    command_bit(Subcommand::Install) | command_bit(Subcommand::Uninstall);

// command_names lists names in this order, so moving a row also changes the sentences built from
// it. Subcommand::None has no row: find_command cannot return it, and command_name gives it an
// empty string.
constexpr CommandRow kCommands[] = {
    {Subcommand::Configure, "configure",
     "save the settings, checked as the menus check them: the LORD\n"
     "directory must hold 3RDPARTY.DAT, this IGM's ORVEKCFG.EXE;\n"
     "names are upper-cased; a value left out keeps the stored one;\n"
     "each value at most 126 characters, as typed on the screen\n"},
    {Subcommand::Install, "install",
     "configure with the values given, then append the entry and\n"
     "the announcement as I on the menu does, in one run; nothing\n"
     "is written when 3RDPARTY.DAT already holds the entry; one\n"
     "naming other directories is replaced in place, unannounced\n"},
    {Subcommand::Uninstall, "uninstall",
     "remove every entry of this IGM from 3RDPARTY.DAT, whatever\n"
     "directories it names, every other byte kept; LOGNOW.TXT is\n"
     "left alone; install's values are taken, and only --lord-dir's\n"
     "used\n"},
    {Subcommand::Status, "status",
     "show the settings, whether each directory passes its check,\n"
     "and the entries of this IGM in 3RDPARTY.DAT, one key: value a line\n"},
};
// The help of configure names the length of a typed line.
static_assert(TYPED_TEXT_MAX_LENGTH == 126);

// Each row sets exactly one of flag, slot and list, in that order. Rows with a flag have a null
// value name; rows with a slot or list must have one. The four options that fill in settings have
// null help, so code that prints help must test for null first.
constexpr OptionRow kOptions[] = {
    {"help", 'h', nullptr, 0, &CommandLine::help, nullptr, nullptr, "display this help and exit\n"},
    {"version", 0, nullptr, 0, &CommandLine::version, nullptr, nullptr,
     "output version information and exit\n"},
    {"drive", 0, "X:=DIR", EVERYWHERE, nullptr, nullptr, &CommandLine::drives,
     "map DOS drive X to the directory DIR, as a DOS\n"
     "emulator mounts it: a path typed as X:\\... is found\n"
     "beneath DIR and written as typed (may be repeated)\n"},
    {"dosbox-conf", 0, "FILE", EVERYWHERE, nullptr, &CommandLine::dosbox_conf, nullptr,
     "map the drives that the mount lines of the\n"
     "[autoexec] section of this DOSBox configuration\n"
     "mount (a --drive of the same letter wins)\n"},
    {"lord-dir", 0, "DIR", kWriters, nullptr, &CommandLine::lord_dir, nullptr, nullptr},
    {"module-dir", 0, "DIR", kWriters, nullptr, &CommandLine::module_dir, nullptr, nullptr},
    {"sysop", 0, "NAME", kWriters, nullptr, &CommandLine::sysop, nullptr, nullptr},
    {"bbs", 0, "NAME", kWriters, nullptr, &CommandLine::bbs, nullptr, nullptr},
    {"again", 0, nullptr, command_bit(Subcommand::Install), &CommandLine::again, nullptr, nullptr,
     "append them all the same\n"},
    {"check", 0, nullptr, kWriters | command_bit(Subcommand::Status), &CommandLine::check, nullptr,
     nullptr,
     "change nothing, not even to finish a change a killed\n"
     "run left; say what would change (status: what the\n"
     "state would be)\n"},
    {"diff", 0, nullptr, kWriters, &CommandLine::diff, nullptr, nullptr,
     "change nothing; show each part of a file that would\n"
     "change, with \\r, \\n and \\xNN for bytes outside\n"
     "printable ASCII\n"},
    {"backup", 0, nullptr, kLordWriters, &CommandLine::backup, nullptr, nullptr,
     "before 3RDPARTY.DAT is rewritten, keep its old bytes in a new\n"
     "file beside it, 3RDPARTY.DAT.~N~\n"},
    {"json", 0, nullptr, EVERY_COMMAND, &CommandLine::json, nullptr, nullptr,
     "print the results as one JSON object, also on a\n"
     "failure (any command)\n"},
    {"quiet", 'q', nullptr, EVERY_COMMAND, &CommandLine::quiet, nullptr, nullptr,
     "print nothing on standard output (any command)\n"},
};

}  // namespace

std::span<const CommandRow> command_rows() {
  return kCommands;
}

std::span<const OptionRow> option_rows() {
  return kOptions;
}

const CommandRow* find_command(std::string_view name) {
  for (const CommandRow& row : kCommands) {
    // The whole word must match, in the same case: "Install" or "inst" finds nothing.
    if (name == row.name) return &row;
  }
  return nullptr;
}

const OptionRow* find_option(std::optional<std::string> CommandLine::*slot) {
  for (const OptionRow& row : kOptions) {
    // Pass a real member: a null slot would equal that of the first row without one, which is
    // help.
    if (row.slot == slot) return &row;
  }
  return nullptr;
}

const char* command_name(Subcommand c) {
  for (const CommandRow& row : kCommands) {
    if (row.command == c) return row.name;
  }
  return "";
}

std::string command_names(unsigned commands, std::string_view last) {
  std::vector<const char*> names;
  for (const CommandRow& row : kCommands) {
    // Bits without a row add no name, so EVERYWHERE gives the same four names as EVERY_COMMAND.
    if ((commands & command_bit(row.command)) != 0) names.push_back(row.name);
  }
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The separator goes before each name but the first, and `last` stands only before the final
    // one. With "and", kWriters gives "configure, install and uninstall" and kLordWriters "install
    // and uninstall"; a single name gets no separator, and an empty set gives an empty string.
    if (i > 0) out += i + 1 == names.size() ? " " + std::string(last) + " " : ", ";
    out += names[i];
  }
  return out;
}

bool option_applies(const OptionRow& row, Subcommand command) {
  // An empty set would fail the bit test, so 0 is accepted first, for --help and --version. For
  // None, --drive applies because EVERYWHERE holds that bit, while --json, with EVERY_COMMAND,
  // does not.
  return row.commands == 0 || (row.commands & command_bit(command)) != 0;
}

std::string long_form(const OptionRow& row) {
  return std::string("--") + row.name;
}
