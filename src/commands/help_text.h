// SPDX-License-Identifier: MIT
// What the program prints for --help and --version, and for a usage error.
// The lists of commands and options in --help are written from the option
// table, so that the help names what the parser takes.
#pragma once

#include <string>
#include <string_view>

std::string help_text();
std::string version_text();
// The two lines a usage error prints on standard error.
std::string usage_error_text(std::string_view error);
