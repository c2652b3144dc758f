// SPDX-License-Identifier: MIT
// The program run with arguments: --help, --version, a usage error, or a
// command, without a terminal.
#pragma once

#include <string_view>
#include <vector>

#include "commands/command_line.h"

class Report;

// The keys of the JSON result that belong to the command `c`, beside the
// ones every result holds (docs/orvek-install.schema.json lists both).
std::vector<std::string_view> command_result_keys(Subcommand c);

// Puts every key of the JSON result in, in its order: the ones every
// result holds (the command's name, "schema", "version", "changed",
// "check", "failed", "recovered", "drives", "warnings", and the failure's
// and signal's, null) and then the command's own, null until the command
// says them.
void start_result(const CommandLine& line, Report& report);

// Runs the command of a parsed line (configure, install, uninstall or
// status) into `report`, its values read as UTF-8 when `utf8`: its exit
// status, or the ProgramExit of a runtime error thrown on.
int run_command_into(const CommandLine& line, bool utf8, Report& report);

// Does what the parsed command line asks for (anything but the screens)
// and gives the exit status.
int run_command_line(const CommandLine& line);
