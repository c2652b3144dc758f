#include "commands/option_table.h"

#include <vector>

#include "rules/typed_text.h"

namespace {

constexpr unsigned kWriters = command_bit(Subcommand::Configure) |
                              command_bit(Subcommand::Install) | command_bit(Subcommand::Uninstall);

constexpr CommandRow kCommands[] = {
    {Subcommand::Configure, "configure",
     "save the settings, checked as the menus check them: the LORD\n"
     "directory must hold 3RDPARTY.DAT, this IGM's ORVEKCFG.EXE;\n"
     "names are upper-cased; a value left out keeps the stored one;\n"
     "each value at most 126 characters, as typed on the screen\n"},
    {Subcommand::Install, "install",
     "append the entry and the announcement as I on the menu does;\n"
     "nothing is written when 3RDPARTY.DAT already holds the entry\n"},
    {Subcommand::Uninstall, "uninstall",
     "remove every copy of the entry from 3RDPARTY.DAT, every other\n"
     "byte kept; LOGNOW.TXT is left alone\n"},
    {Subcommand::Status, "status",
     "show the settings, whether each directory passes its check,\n"
     "and how often the entry is in 3RDPARTY.DAT\n"},
};
// The help of configure names the length of a typed line.
static_assert(TYPED_TEXT_MAX_LENGTH == 126);

constexpr OptionRow kOptions[] = {
    {"help", 'h', nullptr, 0, &CommandLine::help, nullptr, "display this help and exit\n"},
    {"version", 0, nullptr, 0, &CommandLine::version, nullptr,
     "output version information and exit\n"},
    {"lord-dir", 0, "DIR", command_bit(Subcommand::Configure), nullptr, &CommandLine::lord_dir,
     nullptr},
    {"module-dir", 0, "DIR", command_bit(Subcommand::Configure), nullptr, &CommandLine::module_dir,
     nullptr},
    {"sysop", 0, "NAME", command_bit(Subcommand::Configure), nullptr, &CommandLine::sysop, nullptr},
    {"bbs", 0, "NAME", command_bit(Subcommand::Configure), nullptr, &CommandLine::bbs, nullptr},
    {"again", 0, nullptr, command_bit(Subcommand::Install), &CommandLine::again, nullptr,
     "append them all the same\n"},
    {"check", 0, nullptr, kWriters, &CommandLine::check, nullptr,
     "change nothing; say what would change\n"},
    {"diff", 0, nullptr, kWriters, &CommandLine::diff, nullptr,
     "change nothing; show the change as a unified diff, with\n"
     "\\r, \\n and \\xNN for bytes outside printable ASCII\n"},
    {"quiet", 'q', nullptr, EVERY_COMMAND, &CommandLine::quiet, nullptr,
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
    if (name == row.name) return &row;
  }
  return nullptr;
}

const OptionRow* find_option(std::optional<std::string> CommandLine::*slot) {
  for (const OptionRow& row : kOptions) {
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
    if ((commands & command_bit(row.command)) != 0) names.push_back(row.name);
  }
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " " + std::string(last) + " " : ", ";
    out += names[i];
  }
  return out;
}

bool option_applies(const OptionRow& row, Subcommand command) {
  return row.commands == 0 || (row.commands & command_bit(command)) != 0;
}

std::string long_form(const OptionRow& row) {
  return std::string("--") + row.name;
}
