// SPDX-License-Identifier: MIT
// A command line run in-process, as main runs it, but with its end kept
// for the test to look at: the status, the JSON object the run put
// together, and a runtime error's message.
#pragma once

#include <string>
#include <vector>

#include "commands/report.h"

struct InProcessOutcome {
  int status = -1;          // a runtime error gives 1000 and its number
  Json json;                // the result, as far as the run got
  std::string detail = {};  // a runtime error's message
};

// Runs `args` (the command first) with values read as UTF-8; the line must
// parse into a command.
InProcessOutcome run_in_process(const std::vector<std::string>& args);
