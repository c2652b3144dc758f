// SPDX-License-Identifier: MIT
// Checks the bytes a program wrote to its terminal: every escape sequence
// must have the shape of one the terminal's own terminfo description can
// produce, and nothing else may control the terminal (no OSC or other
// string commands, no C1 controls, no stray control bytes, and in a UTF-8
// locale only valid UTF-8).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The problems found, each with its offset; empty when the output is clean.
std::vector<std::string> unsafe_output(std::string_view raw, const std::string& term, bool utf8);

// How often an escape sequence occurs in the output.
int count_of(std::string_view raw, std::string_view sequence);

// A string from the terminal's terminfo description, empty when it has none.
std::string terminfo_string(const std::string& term, const char* cap);
