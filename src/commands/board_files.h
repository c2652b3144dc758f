// What the commands read before they change anything: the stored settings,
// whether LORD's files are there, and a file's bytes. Each problem is said
// on standard error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/report.h"
#include "rules/settings_file.h"

// The settings in ORVEK.DAT, or nothing, said on standard error, when there
// is no settings file.
std::optional<Settings> stored_settings(Report& report);

// True when each of `files` (LORD's, by name) is in the LORD directory of
// the settings; each one missing is said on standard error.
bool lord_files_found(const Settings& s, const std::vector<const char*>& files, Report& report);

// A whole file's bytes (the file must exist), read under a shared lock, so
// that no writer that honours it is half-way through.
std::string file_bytes(std::string_view name);
