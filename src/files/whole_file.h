// A file read or rewritten whole, for the commands that look at a file as
// a whole rather than line by line. Checked as every file operation is: a
// failure ends the program with its runtime error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/text_file.h"

// Every byte of an open file, from its start, Ctrl-Z marks included.
std::string text_read_all(TextFile& f, Site where = Site::current());

// The size of an open file and its last `at_most` bytes (fewer when the
// file is shorter): for an append, which looks no further back.
struct FileTail {
  std::uint64_t size = 0;
  std::string bytes;
};
FileTail text_read_tail(TextFile& f, std::size_t at_most, Site where = Site::current());

// Rewrites a file opened for appending (and so locked), in place, from
// `before` (what it holds, read since it was opened) to `after`, and waits
// until the disk holds it. Only the bytes from the
// first difference on are written, then the file is cut to its new length.
// The file keeps its inode, mode, owner, links and the descriptors others
// hold on it. Bytes a program that takes no lock appended meanwhile are
// kept, behind the new ones. On a failure the old bytes are written back
// before the program ends.
void text_rewrite(TextFile& f, std::string_view before, std::string_view after,
                  Site where = Site::current());
