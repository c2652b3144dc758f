// SPDX-License-Identifier: MIT
// How the program speaks on standard error: one line, its name first, as
// Unix tools do ("orvek-install: cannot read ...").
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view PROGRAM_NAME = "orvek-install";

// "orvek-install: <text>" and its line end.
std::string problem_line(std::string_view text);

// The same, written to standard error.
void tell_problem(std::string_view text);
