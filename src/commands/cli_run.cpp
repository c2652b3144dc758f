#include "commands/cli_run.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "commands/cli_configure.h"
#include "commands/cli_install.h"
#include "commands/cli_report.h"
#include "commands/cli_status.h"
#include "process/exit_status.h"
#include "process/program_exit.h"
#include "process/runtime_error.h"
#include "process/signals.h"

namespace {

int dispatch(const CommandLine& line, Report& report) {
  switch (line.command) {
    case Subcommand::Configure: {
      // Values are read in the locale's character set, as typed keys are.
      std::setlocale(LC_CTYPE, "");
      const char* codeset = nl_langinfo(CODESET);
      const bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
      return cli_configure(line, utf8, report);
    }
    case Subcommand::Install:
      return cli_install(line, report);
    case Subcommand::Uninstall:
      return cli_uninstall(line, report);
    case Subcommand::Status:
      return cli_status(report);
    case Subcommand::None:
      break;
  }
  return EXIT_USAGE;
}

}  // namespace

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
