// SPDX-License-Identifier: MIT
// The drive map a command line asks for: --dosbox-conf's mounts, then
// each --drive over them, every directory made absolute and checked to be
// one. The command line's parser checks each --drive's form; the map is
// loaded once the line is read, before the menus or the command start.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/command_line.h"
#include "files/drive_map.h"

struct DriveOption {
  char letter = 0;  // upper case
  std::string dir;  // as given
};

// "X:=DIR" (the letter in either case): the drive and its directory; else
// none, and *why says what is wrong.
std::optional<DriveOption> drive_option(std::string_view value, std::string* why);

// The map `line` asks for (empty without --drive and --dosbox-conf); none
// when a directory is not there or no directory, or the configuration
// cannot be read, *problem saying which. A failed read ends the program,
// as a file operation does.
std::optional<DriveMap> load_drive_map(const CommandLine& line, std::string* problem);

// Loads the map `line` asks for and puts it in effect for every DOS name
// of the run (files/dos_path.h), the current drive with it: true, or false
// with *problem.
bool use_drive_map(const CommandLine& line, std::string* problem);

// "drive D: is not mapped; give --drive D:=DIR" for a name on a drive the
// map in effect lacks; empty for any other.
std::string unmapped_drive_problem(std::string_view name);
