// SPDX-License-Identifier: MIT
// The installer run as a script runs it: in a session of its own (so it
// has no controlling terminal), standard input /dev/null, a UTF-8 locale
// and no TERM, its standard output and standard error read back.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct CommandResult {
  int status = -1;  // as the shell sees it: 128 + a signal that ended it
  std::string out;
  std::string err;
};

struct CommandOptions {
  std::string cwd;                    // empty: the test's own
  const char* stdout_path = nullptr;  // standard output on this file, not a pipe
  // Run by user and group 65534 (nobody) when the tests run as root, so
  // that file permissions apply to it.
  bool unprivileged = false;
};

// A run under way, for tests that act while it waits.
struct StartedCommand {
  pid_t pid;
  int out;
  int err;
  bool json = false;  // --json given: what it prints is checked against the results' schema
};

StartedCommand start_command(const std::string& binary, const std::vector<std::string>& args,
                             const CommandOptions& options = {});
// Reads both streams to their end and waits for the program. With --json,
// a result printed is one object that fits the results' schema
// (support/result_schema.h), or the test fails.
CommandResult finish_command(const StartedCommand& started);
// The program run to its end as a script runs it: start_command, then
// finish_command.
CommandResult run_as_script(const std::string& binary, const std::vector<std::string>& args,
                            const CommandOptions& options = {});
