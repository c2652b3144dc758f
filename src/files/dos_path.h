// DOS file names on a Unix file system: either separator, a drive letter
// for the root, and letter case that does not matter. Names are looked up
// through the disk (see disk.h).
#pragma once

#include <string>
#include <string_view>

struct HostName {
  std::string path;   // the name on this host
  int dos_error = 0;  // the runtime error when the name cannot be used, else 0
  int cause = 0;      // what caused it: a host errno, or a cause of file_failure.h
};

// Bytes above 127 stand for their code page 437 characters, looked up in
// the locale's encoding (UTF-8: "l\x94rd" is the directory "lörd").
// Finds each component exactly, or else by an ASCII case-insensitive match
// in its directory (among several, the first in byte order). A final
// component that does not exist keeps the spelling it was given, so that a
// new file is created under that name. A directory on the way that is
// missing, or is no directory, is path not found (3); a name holding a
// NUL byte is refused the same way, since the host would cut it short and
// reach another file; a look the host refuses otherwise gives that error.
HostName resolve_dos_name(std::string_view name);
