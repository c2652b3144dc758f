// SPDX-License-Identifier: MIT
// What the commands look for before they change anything: the stored
// settings, and LORD's files. Each problem is said on standard error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/report.h"
#include "rules/lord_change.h"
#include "rules/settings_file.h"

// The settings in ORVEK.DAT, read without writing anything, or nothing,
// said on standard error, when there is no settings file.
std::optional<Settings> stored_settings(Report& report);

// True when each of `files` (LORD's, by name) is in the LORD directory of
// the settings and can be read; each one missing or unreadable is said on
// standard error.
// Where `ahead` is given, each file found is left open there for the
// change to take over (see file_open_ahead), for writing too where
// `for_change`.
bool lord_files_found(const Settings& s, const std::vector<const char*>& files, Report& report,
                      LordFilesAhead* ahead = nullptr, bool for_change = false);

// Run by root with the LORD directory of a settings file root does not
// own (not given on the command line): true only where each of LORD's
// `files` and the directory holding them belong to root or to the
// settings file's owner, whose word the settings are; otherwise says
// whose they are. One account's settings must not lead root into a third
// account's files. Settings of root's own, and other users' runs, are
// not asked about.
bool owners_agree(const Settings& s, const std::vector<const char*>& files, Report& report);

// With a drive map, a warning for each directory of the LORD directory
// (and of the module directory, where `module_dir_too`) that is no DOS
// name: LORD, under DOS, could not open the path written.
void tell_dos_names(const Settings& s, bool module_dir_too, Report& report);

// How a change writes a file of LORD's.
enum class LordWrite { Append, Rewrite };

// True when the change could write LORD's file `name` as `how` says, and
// its journal beside it; otherwise says why on standard error. A change of
// appends alone (`only_appends`) is made without a journal where the user
// may not create one beside the files, so there only the file must be
// writable. True when
// the settings file could be replaced by a new copy in the current
// directory. Asked without opening anything for writing: for --check,
// which must fail where the real run would.
// *unjournaled is set when the change would go ahead without its journal.
bool lord_file_writable(const std::string& name, LordWrite how, bool only_appends, Report& report,
                        bool* unjournaled);
bool settings_writable(Report& report);
