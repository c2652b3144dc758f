// SPDX-License-Identifier: MIT
// orvek-install status: the stored settings, whether each directory passes
// its check, and the entries of this IGM in 3RDPARTY.DAT: one "key: value"
// line each, every key in every state (the manual page lists them), or
// the same as JSON.
#pragma once

#include <span>

#include "commands/command_line.h"
#include "commands/report.h"

// The keys status adds to the JSON, in its order.
std::span<const char* const> status_json_keys();

// The exit status: 0 the entry is in 3RDPARTY.DAT where LORD reads it, 1 it
// is not (or there are no settings to say where LORD is). With --check a
// change a killed run left half made is not finished: the state reported
// is the one finishing it would leave, and nothing is written.
int status_command(const CommandLine& line, Report& report);
