// What the commands look for before they change anything: the stored
// settings, and LORD's files. Each problem is said on standard error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/report.h"
#include "rules/settings_file.h"

// The settings in ORVEK.DAT, or nothing, said on standard error, when there
// is no settings file.
std::optional<Settings> stored_settings(Report& report);

// True when each of `files` (LORD's, by name) is in the LORD directory of
// the settings; each one missing is said on standard error.
bool lord_files_found(const Settings& s, const std::vector<const char*>& files, Report& report);
