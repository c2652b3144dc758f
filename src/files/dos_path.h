// DOS file names on a Unix file system: either separator, a drive letter
// for the root, and letter case that does not matter.
#pragma once

#include <string>
#include <string_view>

struct HostName {
  std::string path;   // the name on this host
  int dos_error = 0;  // 3 when a directory on the way is missing
};

// Finds each component exactly, or else by an ASCII case-insensitive match
// in its directory (among several, the first in byte order). A final
// component that does not exist keeps the spelling it was given, so that a
// new file is created under that name.
HostName resolve_dos_name(std::string_view name);
