// SPDX-License-Identifier: MIT
// DOS drives mapped to host directories, as a DOS emulator mounts them
// (DOSBox's "mount c /srv/bbs", DOSEMU's lredir), and DOS paths resolved
// through such a map. Pure: no I/O. With a map, every path is a DOS path:
// the names LORD and the module read from DOS are the names the sysop
// types, and this says which host directory each of them lies beneath.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Drive {
  char letter = 0;  // 'A' to 'Z'
  std::string dir;  // the host directory, absolute
};

struct DriveMap {
  std::vector<Drive> drives;  // in the order of their letters, one each

  bool empty() const { return drives.empty(); }
  const Drive* find(char letter) const;  // either letter case
  // Maps `letter` to `dir`, in place of any mapping the letter had.
  void put(char letter, std::string dir);
};

// The drive letter a DOS path begins with ("c:\lord\" -> 'C'), or none.
std::optional<char> dos_drive_letter(std::string_view path);

// Where a DOS path lies, found through a map.
struct DosPlace {
  enum class From {
    CurrentDirectory,  // relative: from the current directory, as the host walks it
    HostRoot,          // from "/", as the host walks it
    Drive,             // beneath `dir`, the drive's directory, never above it
    Unmapped,          // on a drive the map lacks: there is no such place
  };
  From from = From::CurrentDirectory;
  char drive = 0;                  // Drive, Unmapped: the letter, upper case
  std::string dir;                 // Drive: the drive's host directory
  std::vector<std::string> parts;  // the names beneath, as typed
  bool ends_in_separator = false;  // the last part is a directory's
};

// Resolves `path` by the map, `current` being the current drive: the
// mapped drive whose directory holds the current directory (the deepest of
// several), or none where none holds it:
//  - "X:\..." is beneath X's directory; "." is dropped and ".." goes up a
//    name, never above the drive's root, as in DOS (links on the way are
//    the walk's to follow, by its rules);
//  - "\..." (or "/...") is on the current drive, or from the host's root
//    where there is none;
//  - "X:NAME" is from the current directory when X is the current drive,
//    else from X's root (where DOS starts on a drive not yet visited);
//  - a relative name is from the current directory, as the host walks it;
//  - a drive the map lacks is Unmapped.
// Without a map, as the host has one root: a drive letter names the
// host's root, and names are kept as written, "." and ".." included.
DosPlace resolve_dos_place(std::string_view path, const DriveMap& map, std::optional<char> current);

// True when `name` is a name DOS can open: at most 8 characters before
// one dot and at most 3 after it, none of them a blank, a control
// character or one of "*+,/:;<=>?[]|\ (bytes above 127 are code page 437
// letters, and allowed). "." and ".." are names too.
bool is_dos_name(std::string_view name);

// The parts of `path` (a directory, with or without its drive) that are
// no DOS names, as typed, each once, in their order.
std::vector<std::string> non_dos_names(std::string_view path);
