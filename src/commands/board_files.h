// What the commands look for before they change anything: the stored
// settings, and LORD's files. Each problem is said on standard error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/report.h"
#include "rules/settings_file.h"

// The settings in ORVEK.DAT, read without writing anything, or nothing,
// said on standard error, when there is no settings file.
std::optional<Settings> stored_settings(Report& report);

// True when each of `files` (LORD's, by name) is in the LORD directory of
// the settings; each one missing is said on standard error.
bool lord_files_found(const Settings& s, const std::vector<const char*>& files, Report& report);

// True when the file `name` could be opened for writing, as the change
// would open it; otherwise says why on standard error. Nothing is written:
// for --check, which must fail where the real run would.
bool can_be_written(const std::string& name, Report& report);
