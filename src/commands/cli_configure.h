// orvek-install configure: the settings saved as Quit & Save saves them,
// checked as the configuration screen checks them.
#pragma once

#include "commands/cli_report.h"
#include "commands/command_line.h"

// The exit status: 0 saved (or already held), 1 a check failed and nothing
// was changed.
int cli_configure(const CommandLine& line, bool utf8, Report& report);
