// SPDX-License-Identifier: MIT
// The commands and the options of the command line, in one table: the
// parser gives getopt_long its options from it, --help is written from it,
// and the bash completion and the manual page are checked against it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/command_line.h"

struct CommandRow {
  Subcommand command;
  const char* name;
  const char* help;  // its lines, each ended by '\n'
};

// The set of commands an option belongs to.
constexpr unsigned command_bit(Subcommand c) {
  return 1u << static_cast<unsigned>(c);
}
inline constexpr unsigned EVERY_COMMAND =
    command_bit(Subcommand::Configure) | command_bit(Subcommand::Install) |
    command_bit(Subcommand::Uninstall) | command_bit(Subcommand::Status);
// Every command and the menus (no command given).
inline constexpr unsigned EVERYWHERE = EVERY_COMMAND | command_bit(Subcommand::None);

struct OptionRow {
  const char* name;   // the long form, without its dashes
  char letter;        // the short form, or 0
  const char* value;  // what its value is called, or null for an option without one
  unsigned commands;  // the commands that take it; 0: the program's own, taken anywhere
  // Where the parser records it: a flag, a value, or one value more of
  // an option that may be given again.
  bool CommandLine::*flag;
  std::optional<std::string> CommandLine::*slot;
  std::vector<std::string> CommandLine::*list;
  const char* help;  // its lines, each ended by '\n'
};

// In the order --help shows them.
std::span<const CommandRow> command_rows();
std::span<const OptionRow> option_rows();

// The row of a command named `name`, or null.
const CommandRow* find_command(std::string_view name);
// The row of the option whose value goes to `slot`.
const OptionRow* find_option(std::optional<std::string> CommandLine::*slot);
// The name of a command (empty for none).
const char* command_name(Subcommand c);

// The names of the commands in `commands`, as a sentence lists them: "a, b
// and c" (`last` the word before the last one).
std::string command_names(unsigned commands, std::string_view last);

// True when `row` may stand on a command line of `command` (None: the
// menus').
bool option_applies(const OptionRow& row, Subcommand command);

// "--name": the option as the messages name it.
std::string long_form(const OptionRow& row);
