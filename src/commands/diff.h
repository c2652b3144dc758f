// A unified diff of a file's bytes before and after a change, as --diff
// shows it: lines end after each LF, and each line is shown through
// visible(), so CR LF ends and code page 437 bytes can be seen.
#pragma once

#include <string>
#include <string_view>

// Empty when the bytes are the same; otherwise the "---" and "+++" lines
// naming the file, then hunks with three lines of context.
std::string unified_diff(std::string_view name, std::string_view before, std::string_view after);
