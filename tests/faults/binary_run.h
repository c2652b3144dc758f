// SPDX-License-Identifier: MIT
// The same runs as Board::screens and Board::command, made by the real
// orvek-install on the board, in a pseudo-terminal, under the preloaded
// library that logs its file calls from outside (fault_shim.cpp). Its
// calls, in the library's names (call_log.h), are the run's; a shell
// wrapper records the exit status, standard output and standard error.
#pragma once

#include <string>
#include <vector>

#include "faults/seam_run.h"

// The screens, driven by `who` as Board::screens drives them.
SeamRun binary_screens(const Board& board, Operator who, const std::string& sysop = "",
                       const std::string& bbs = "");
// A command line, to its end.
SeamRun binary_command(const Board& board, const std::vector<std::string>& args);
