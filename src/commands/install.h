// SPDX-License-Identifier: MIT
// orvek-install install and uninstall: the IGM's entry put into LORD's
// files as I on the menu puts it, or taken out of 3RDPARTY.DAT again.
#pragma once

#include <string_view>

#include "commands/command_line.h"
#include "commands/report.h"

// The keys install and uninstall add to the JSON result, in its order.
inline constexpr std::string_view INSTALL_KEYS[] = {"settings_changed", "entry",  "announced",
                                                    "removed",          "backup", "diff"};
inline constexpr std::string_view UNINSTALL_KEYS[] = {"removed", "backup", "diff"};

// install takes configure's values and saves them first, then puts the
// entry in: the exit status 0 done, or nothing to do; 1 a check failed
// (no settings, a value refused, a LORD file missing or not writable, an
// entry LORD would not read) and nothing was changed.
int install_command(const CommandLine& line, bool utf8, Report& report);
// uninstall takes every entry of this IGM out; the LORD directory is
// --lord-dir's, or the stored settings'. The same statuses.
int uninstall_command(const CommandLine& line, bool utf8, Report& report);
