// SPDX-License-Identifier: MIT
#include "process/problem_line.h"

#include <unistd.h>

#include "process/write_all.h"

std::string problem_line(std::string_view text) {
  std::string line(PROGRAM_NAME);
  line.append(": ").append(text).push_back('\n');
  return line;
}

// The line is built whole and handed over in one call; a failed write goes unreported.
void tell_problem(std::string_view text) {
  write_all(STDERR_FILENO, problem_line(text));
}
