// The existence probe: the one file operation that answers instead of
// ending the program.
#pragma once

#include <string_view>

// True when `name` can be opened for reading. A missing file, a missing
// directory, a directory and an unreadable file all answer false.
bool file_exists(std::string_view name);
