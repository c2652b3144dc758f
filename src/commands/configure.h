// SPDX-License-Identifier: MIT
// orvek-install configure: the settings saved as Quit & Save saves them,
// each value checked as the configuration screen checks it. install takes
// the same values and saves them the same way.
#pragma once

#include <optional>
#include <string_view>

#include "commands/command_line.h"
#include "commands/report.h"
#include "rules/settings_file.h"

// `settings` with the values the command line gives put in, each taken as
// a typed line (its characters in the locale's character set when `utf8`)
// and checked as the screen checks it; false, with each problem said on
// standard error, when one is refused.
bool put_given_values(const CommandLine& line, bool utf8, Settings& settings, Report& report);

// True when the command line gives any of the settings' values.
bool values_given(const CommandLine& line);

// The settings before and after the values given.
struct SettingsStep {
  bool stored = false;  // ORVEK.DAT is there
  Settings before;      // what it holds (empty when it is not there)
  Settings after;
  bool changed = false;  // after is not what is stored: ORVEK.DAT is (re)written
};

// The step the command line asks for, the values checked; nothing when one
// is refused (each problem said).
std::optional<SettingsStep> settings_step(const CommandLine& line, bool utf8, Report& report);

// False, said on standard error, when the directories of `s` make an
// entry line too long for LORD (see lord_entry_fits), or one this program
// would not find again (entry_recognised): for install always, for
// configure when it is given a directory.
bool entry_fits(const CommandLine& line, const Settings& s, Report& report);

// True when each directory the step keeps from the stored settings (one
// the command line does not give) passes its check as a typed one would;
// otherwise each problem is said. A settings file cut short, or written
// by hand, may name directories the configuration never accepted.
bool stored_directories_pass(const CommandLine& line, const SettingsStep& step, Report& report);

// Tells what the step changes, once it is saved (or, with --check or
// --diff, would be): lines, the JSON's "settings_changed" and "changed",
// and with --diff the file's part in `diff`.
void tell_settings_step(const CommandLine& line, const SettingsStep& step, Report& report,
                        Json& diff);

// The keys configure adds to the JSON result, in its order.
inline constexpr std::string_view CONFIGURE_KEYS[] = {"settings_changed", "diff"};

// Puts the saved settings in place, and says so ("settings_changed",
// "changed") as soon as they stand under the settings file's name, also
// when what follows (the directory's sync) fails and the failure goes on.
void commit_settings(SettingsSave& save, Report& report);

// The exit status: 0 saved (or already held), 1 a check failed and nothing
// was changed.
int configure_command(const CommandLine& line, bool utf8, Report& report);
