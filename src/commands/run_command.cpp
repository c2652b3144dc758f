#include "commands/run_command.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "commands/configure.h"
#include "commands/help_text.h"
#include "commands/install.h"
#include "commands/report.h"
#include "commands/status.h"
#include "process/exit_status.h"
#include "process/program_exit.h"
#include "process/runtime_error.h"
#include "process/signals.h"
#include "process/write_all.h"
#include "rules/typed_text.h"

namespace {

// --help and --version. A text that could not be written (a closed pipe, a
// full disk) is a failure, as for any Unix tool.
int print_text(const std::string& text) {
  const bool written = std::fputs(text.c_str(), stdout) != EOF && std::fflush(stdout) == 0;
  return written ? 0 : 1;
}

int dispatch(const CommandLine& line, Report& report) {
  switch (line.command) {
    case Subcommand::Configure:
      // Values are read in the locale's character set, as typed keys are.
      return configure_command(line, locale_is_utf8(), report);
    case Subcommand::Install:
      return install_command(line, report);
    case Subcommand::Uninstall:
      return uninstall_command(line, report);
    case Subcommand::Status:
      return status_command(report);
    case Subcommand::None:
      break;
  }
  return EXIT_USAGE;
}

int run_command(const CommandLine& line) {
  // Standard output holds the results: a failed file operation is told on
  // standard error, and ends the command with its runtime error number.
  set_runtime_error_report(RuntimeErrorReport::OneErrorLine);
  // Signals end a command as they end the screens: a wait for a lock is
  // cut short, text appended so far is taken back, the shell sees the
  // signal. A closed standard output is a failed write, not a silent end.
  signals_install();
  Report report(line.quiet);
  int status;
  try {
    status = dispatch(line, report);
    signals_end_if_pending();
  } catch (const ProgramExit& end) {
    status = finish_program(end);
    // status answers 2 for any error; Ctrl-C is 255 everywhere.
    const bool error = status != EXIT_CTRL_BREAK;
    if (line.command == Subcommand::Status && error) status = EXIT_STATUS_ERROR;
  }
  if (!report.written()) {
    report.problem("cannot write the results to standard output");
    if (status == EXIT_DONE || status == EXIT_CHECK_FAILED) status = EXIT_STATUS_ERROR;
  }
  return status;
}

}  // namespace

int run_command_line(const CommandLine& line) {
  switch (line.action) {
    case CommandLine::Action::Help:
      return print_text(help_text());
    case CommandLine::Action::Version:
      return print_text(version_text());
    case CommandLine::Action::UsageError:
      write_all(STDERR_FILENO, usage_error_text(visible(line.error)));
      return EXIT_USAGE;
    case CommandLine::Action::Run:
      return run_command(line);
    case CommandLine::Action::Screens:
      break;
  }
  return EXIT_USAGE;  // the screens are main's to run
}
