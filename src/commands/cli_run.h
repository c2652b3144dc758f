// Runs a command given on the command line, without a terminal.
#pragma once

#include "commands/command_line.h"

// The exit status.
int run_command(const CommandLine& line);
