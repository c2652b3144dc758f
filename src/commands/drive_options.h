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

// Puts the map `line` asks for in effect for every DOS name of the run
// (files/dos_path.h; none without --drive and --dosbox-conf), each drive's
// directory opened once, and the current drive with it: true, or false
// with *problem when the configuration cannot be read or a drive's
// directory is not there or no directory. A failed read ends the program,
// as a file operation does.
bool use_drive_map(const CommandLine& line, std::string* problem);

// "drive D: is not mapped; give --drive D:=DIR" for a name on a drive the
// map in effect lacks; empty for any other.
std::string unmapped_drive_problem(std::string_view name);
