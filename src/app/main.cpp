// orvek-install: registers the Quorix Orvek IGM with LORD.

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "app/cli_report.h"
#include "app/cli_run.h"
#include "app/command_line.h"
#include "app/console_guard.h"
#include "app/main_menu.h"
#include "runtime/console.h"
#include "runtime/program_exit.h"
#include "runtime/signals.h"
#include "runtime/terminal.h"
#include "runtime/write_all.h"

namespace {

// --help and --version. A text that could not be written (a closed pipe, a
// full disk) is a failure, as for any Unix tool.
int print_text(const std::string& text) {
  const bool written = std::fputs(text.c_str(), stdout) != EOF && std::fflush(stdout) == 0;
  return written ? 0 : 1;
}

int run_screens() {
  // Only the character set is taken from the environment: it decides how
  // glyphs are sent. The program's text is its own, in English, and loading
  // the locale's other categories would cost more than the rest of start-up.
  std::setlocale(LC_CTYPE, "");
  signals_install();
  std::string problem;
  auto terminal = open_terminal(&problem);
  if (!terminal) {
    std::fprintf(stderr, "orvek-install: %s\n", problem.c_str());
    return 1;
  }
  console_start(*terminal->keys, *terminal->display, terminal->clock);
  // The menu ends only by ending the program; the guard puts the terminal
  // back before the status is returned, or before any other exception
  // goes on its way.
  try {
    const ConsoleGuard guard;
    main_menu();
  } catch (const ProgramExit& end) {
    if (end.signal != 0) signals_die_by(end.signal);
    return end.status;
  } catch (...) {
    throw;  // this handler is here so that the guard runs first
  }
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = parse_command_line(argc, argv);
  switch (line.action) {
    case CommandLine::Action::Help:
      return print_text(help_text());
    case CommandLine::Action::Version:
      return print_text(version_text());
    case CommandLine::Action::UsageError:
      write_all(STDERR_FILENO, usage_error_text(visible(line.error)));
      return USAGE_ERROR_STATUS;
    case CommandLine::Action::Run:
      return run_command(line);
    case CommandLine::Action::Screens:
      break;
  }
  return run_screens();
}
