// SPDX-License-Identifier: MIT
// The program run with arguments: --help, --version, a usage error, or a
// command, without a terminal.
#pragma once

#include "commands/command_line.h"

class Report;

// Puts the keys every JSON result holds first: the command's name,
// "changed", "check" and "failed".
void start_result(const CommandLine& line, Report& report);

// Runs the command of a parsed line (configure, install, uninstall or
// status) into `report`, its values read as UTF-8 when `utf8`: its exit
// status, or the ProgramExit of a runtime error thrown on.
int run_command(const CommandLine& line, bool utf8, Report& report);

// Does what the parsed command line asks for (anything but the screens)
// and gives the exit status.
int run_command_line(const CommandLine& line);
