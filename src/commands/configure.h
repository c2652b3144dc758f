// orvek-install configure: the settings saved as Quit & Save saves them,
// each value checked as the configuration screen checks it.
#pragma once

#include "commands/command_line.h"
#include "commands/report.h"
#include "rules/settings_file.h"

// `settings` with the values the command line gives put in, each taken as
// a typed line (its characters in the locale's character set when `utf8`)
// and checked as the screen checks it; false, with each problem said on
// standard error, when one is refused.
bool put_given_values(const CommandLine& line, bool utf8, Settings& settings, Report& report);

// The exit status: 0 saved (or already held), 1 a check failed and nothing
// was changed.
int configure_command(const CommandLine& line, bool utf8, Report& report);
