// orvek-install install and uninstall: the IGM's entry put into LORD's
// files as I on the menu puts it, or taken out of 3RDPARTY.DAT again.
#pragma once

#include "commands/command_line.h"
#include "commands/report.h"

// The exit status: 0 done, or nothing to do; 1 a check failed (no
// settings, a LORD file missing) and nothing was changed.
int install_command(const CommandLine& line, Report& report);
int uninstall_command(const CommandLine& line, Report& report);
