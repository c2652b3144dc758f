// A copy of a file's old bytes kept beside it before it is rewritten:
// "NAME.~1~", or the next number free. The copy is made through the
// directory the file was found in, opened by the rules of safe_path.h, as
// a new file (never through a link or over another file), with the
// permission bits of the file it copies; its bytes and its name (the
// directory synced) are on the disk before this returns.
#pragma once

#include <string>
#include <string_view>

#include "files/file_failure.h"

// Writes `bytes` to a fresh copy beside the file `name` (a DOS name) and
// gives the copy's name on this host. A failure ends the program with its
// runtime error, and no half-written copy is left.
std::string backup_copy(std::string_view name, std::string_view bytes,
                        Site where = Site::current());
