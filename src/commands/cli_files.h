// What the commands read before they change anything: the stored settings
// and the bytes of LORD's files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/cli_report.h"
#include "rules/settings_file.h"

// True when ORVEK.DAT is there. Only "no such file" means no settings: a
// file that is there and cannot be opened is loaded all the same, and the
// load ends with the runtime error that says why, rather than the command
// going on as if nothing were stored.
bool settings_stored();

// The settings in ORVEK.DAT, or nothing, said on standard error, when there
// is no settings file.
std::optional<Settings> stored_settings(Report& report);

// LORD's files in the LORD directory of the settings.
std::string registry_name(const Settings& s);
std::string log_name(const Settings& s);

// True when both of LORD's files are there; each one missing is said on
// standard error.
bool lord_files_found(const Settings& s, Report& report);

// A whole file's bytes (the file must exist).
std::string file_bytes(std::string_view name);

// The settings as save_settings writes them, before scrambling.
std::string plain_settings(const Settings& s);
