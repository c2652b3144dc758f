#include "app/cli_run.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "app/cli_configure.h"
#include "app/cli_install.h"
#include "app/cli_report.h"
#include "app/cli_status.h"
#include "runtime/program_exit.h"
#include "runtime/runtime_error.h"
#include "runtime/signals.h"

namespace {

// The status of `status` when something went wrong, whatever it was.
constexpr int kStatusError = 2;
constexpr int kCtrlBreakStatus = 255;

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
  return USAGE_ERROR_STATUS;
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
    if (end.signal != 0) signals_die_by(end.signal);
    // status answers 2 for any error; Ctrl-C is 255 everywhere.
    const bool error = end.status != kCtrlBreakStatus;
    status = line.command == Subcommand::Status && error ? kStatusError : end.status;
  }
  if (!report.written()) {
    report.problem("cannot write the results to standard output");
    if (status == 0 || status == 1) status = kStatusError;
  }
  return status;
}
