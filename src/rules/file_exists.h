// The existence probe: the one file operation that answers instead of
// ending the program. The commands' probes beside it answer why.
#pragma once

#include <string>
#include <string_view>

// True when `name` can be opened for reading. A missing file, a missing
// directory, a directory and an unreadable file all answer false.
bool file_exists(std::string_view name);

// What a probe found: 0, or the runtime error number the operation would
// end with and its reason in a few words ("read-only file system").
struct FileAnswer {
  int code = 0;
  std::string reason;

  bool ok() const { return code == 0; }
  // No such file, or no such directory on the way.
  bool missing() const;
};

// Whether `name` can be opened for reading.
FileAnswer file_readable(std::string_view name);
// Whether a change could rewrite `name` in place or append to it (open it
// for reading and writing), and whether names can be made in its
// directory (a journal beside it, a copy renamed over it). Both are asked
// without opening anything for writing: a dry run must not look like a
// write to whoever watches the files.
FileAnswer file_writable(std::string_view name);
FileAnswer directory_writable(std::string_view name);
