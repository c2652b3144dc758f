// SPDX-License-Identifier: MIT
// What a typed value must be to stand in a field of the settings: names are
// upper-cased; directories are kept as typed, with their trailing
// separator, and accepted only when they hold a file of theirs (found in
// any letter case). The configuration screen and the configure command
// both take their values through here.
#pragma once

#include <string>
#include <string_view>

#include "files/file_exists.h"
#include "rules/lord_files.h"
#include "rules/settings_file.h"

// The file a directory must hold, and how a miss is told.
struct DirectoryProbe {
  const char* file;     // looked for by joining it to the directory
  const char* missing;  // what the configuration screen says is not found there
  const char* named;    // what a command says is not found there
};

inline constexpr DirectoryProbe LORD_DIR_PROBE{LORD_PROBE_FILE, LORD_PROBE_SHOWN, LORD_PROBE_SHOWN};
inline constexpr DirectoryProbe MODULE_DIR_PROBE{MODULE_PROBE_FILE, "Main Executables",
                                                 MODULE_PROBE_FILE};

struct SettingsField {
  std::string Settings::*member;
  bool upper_cased;             // a name
  const DirectoryProbe* probe;  // a directory: what it must hold; null for a name
};

inline constexpr SettingsField SYSOP_NAME_FIELD{&Settings::sysop_name, true, nullptr};
inline constexpr SettingsField BBS_NAME_FIELD{&Settings::bbs_name, true, nullptr};
inline constexpr SettingsField LORD_DIR_FIELD{&Settings::lord_dir, false, &LORD_DIR_PROBE};
inline constexpr SettingsField MODULE_DIR_FIELD{&Settings::module_dir, false, &MODULE_DIR_PROBE};

// What a typed line (code page 437 bytes) stores in `field`: a name
// upper-cased, a directory as typed.
std::string field_value(const SettingsField& field, std::string_view typed);

// True when `dir` holds the probe's file: the file name joined to it
// plainly, no separator added, and found with file_exists (an unsafe path
// treated as `unsafe` says).
bool directory_passes(const DirectoryProbe& probe, std::string_view dir,
                      UnsafeProbe unsafe = UnsafeProbe::Ends);

// "<what> not found in <dir>", the message of a directory that misses.
std::string not_found_in(std::string_view what, std::string_view dir);
