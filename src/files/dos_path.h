// SPDX-License-Identifier: MIT
// DOS file names on a Unix file system: either separator, a drive letter
// for the root, and letter case that does not matter. Names are walked
// one directory at a time through the disk (see safe_path.h and disk.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/directory_handle.h"
#include "files/drive_map.h"
#include "files/safe_path.h"

// A DOS name found on this host: the directory that holds it, opened, and
// its last name there.
struct FoundName {
  std::string path;    // the name on this host, as messages give it
  Directory dir;       // the directory holding it (none on a failure)
  std::string last;    // its last name in that directory (empty: the directory itself)
  bool there = false;  // find_dos_name: a file (or anything) stood under that name
  int dos_error = 0;   // the runtime error when the name cannot be used, else 0
  int cause = 0;       // what caused it: a host errno, or a cause of file_failure.h
};

// How the walk looks for each part of a DOS name. Bytes above 127 stand
// for their code page 437 characters, spelled on the disk in UTF-8 (and
// first in the locale's own encoding where that is another: see
// cp437_host_spellings). Each part is looked for as it is written, then
// in upper case, then in lower case, and only then among its directory's
// entries in any case of the ASCII letters a-z (among several, the first
// in byte order), so that a directory that may be searched but not listed
// still yields the usual spellings. "." and ".." are themselves. With a
// drive map in effect, the name is a DOS path found through it (see
// files/drive_map.h): a drive's directory is walked as it is spelled, the
// names beneath it as above. Nothing when the name holds a NUL byte, which
// the host would cut short and so reach another file (*cause
// CAUSE_NUL_IN_NAME), or lies on a drive the map lacks
// (CAUSE_UNMAPPED_DRIVE).
std::optional<PathNames> dos_path_names(std::string_view name, int* cause);

// The drive map every DOS name of this run is found through, and the
// current drive (see files/drive_map.h). Set once, before the first name
// is looked for; without it (or with an empty map) a drive letter names
// the host's root. Each drive's directory is opened by the safe-path walk
// of its host path, once for a run (files/directory_handle.h's
// DirectoriesHeld), and every name on the drive walked beneath that
// handle, never above it.
void set_drive_map(DriveMap map, std::optional<char> current);
void set_current_drive(std::optional<char> current);
// The directory of drive `letter` of the map in effect, as above; null on
// a failure, *failure saying why.
Directory drive_directory(char letter, SafeOpen* failure);
const DriveMap& drive_map();

// The drive of the map in effect whose directory holds the current
// directory: of the current directory and the directories above it, the
// nearest that is a drive's directory (the same directory as its handle,
// by device and inode, so that no link or spelling misleads it; of
// several drives of one directory, the first letter). None when none is,
// or a directory on the way cannot be looked at.
std::optional<char> drive_of_current_directory();

// The drive `name` lies on when the map in effect lacks it, else none.
std::optional<char> unmapped_drive(std::string_view name);

// A DOS name found by that walk without opening it: its directory's
// handle, through which the name is then opened, created or removed, and
// its last name there. A final part that is not there keeps the spelling
// it was given, so that a new file is created under that name. A directory on the way that is
// missing, or is no directory, is path not found (3), as is a name holding
// a NUL byte; a walk the host refuses otherwise gives that error.
FoundName find_dos_name(std::string_view name);
// The same, but for the last name, which is not looked for: its directory
// opened, and the name as first spelled (for a directory a file of its
// own goes in, beside it).
FoundName find_dos_directory(std::string_view name);

// The runtime error of a walk that failed: path not found (3) for a
// directory on the way that is missing or no directory, access denied (5)
// for an unsafe path, else the host error's own number.
int walk_error_code(const SafeOpen& failed);
