// SPDX-License-Identifier: MIT
// A file read whole, or its last bytes, for the commands that look at a file as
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
