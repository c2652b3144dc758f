// SPDX-License-Identifier: MIT
#include "support/in_process_command.h"

#include <gtest/gtest.h>

#include <string_view>

#include "commands/command_line.h"
#include "commands/run_command.h"
#include "process/program_exit.h"
#include "support/result_schema.h"

// Parses the words, starts the report and runs the command into it; the JSON is taken and checked
// against the schema whether the run returned or threw ProgramExit.
InProcessOutcome run_in_process(const std::vector<std::string>& args) {
  const std::vector<std::string_view> words(args.begin(), args.end());
  const CommandLine line = parse_command_line(words);
  // A line that does not parse marks the test failed, but the function still goes on.
  EXPECT_EQ(line.action, CommandLine::Action::Run) << line.error;
  Report report(true, true);
  start_result(line, report);
  InProcessOutcome out;
  try {
    out.status = run_command_into(line, true, report);
  } catch (const ProgramExit& end) {
    out.status = 1000 + end.status;  // a runtime error, told apart
    out.detail = end.detail;
  }
  out.json = report.json();
  expect_valid_result(out.json);
  return out;
}
