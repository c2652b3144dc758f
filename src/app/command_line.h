// The few options a Unix user expects of any program. The installer itself
// takes no arguments; anything else on the command line is ignored.
#pragma once

#include <optional>
#include <string>

// The text to print for --help or --version, or nothing when the program
// should run its menu.
std::optional<std::string> command_line_text(int argc, char** argv);
