// Runs a command given on the command line, without a terminal.
#pragma once

#include "app/command_line.h"

// The exit status.
int run_command(const CommandLine& line);
