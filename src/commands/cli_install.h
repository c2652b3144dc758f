// orvek-install install and uninstall: the IGM's entry put into LORD's
// files as I on the menu puts it, or taken out of 3RDPARTY.DAT again.
#pragma once

#include "commands/cli_report.h"
#include "commands/command_line.h"

// The exit status: 0 done, or nothing to do; 1 a check failed (no
// settings, a LORD file missing) and nothing was changed.
int cli_install(const CommandLine& line, Report& report);
int cli_uninstall(const CommandLine& line, Report& report);
