// orvek-install: registers the Quorix Orvek IGM with LORD.

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "commands/cli_report.h"
#include "commands/cli_run.h"
#include "commands/command_line.h"
#include "process/cleanup.h"
#include "process/exit_status.h"
#include "process/program_exit.h"
#include "process/signals.h"
#include "process/write_all.h"
#include "screens/main_menu.h"
#include "terminal/console.h"
#include "terminal/terminal.h"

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
    return EXIT_NO_TERMINAL;
  }
  // The console registers the terminal's restore: every way out below puts
  // it back before anything more is printed.
  console_start(*terminal->keys, *terminal->display, terminal->clock);
  try {
    main_menu();
  } catch (const ProgramExit& end) {
    return finish_program(end);
  } catch (...) {
    cleanup_run();
    throw;
  }
  return EXIT_QUIT;  // not reached: the menu ends only by ending the program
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
      return EXIT_USAGE;
    case CommandLine::Action::Run:
      return run_command(line);
    case CommandLine::Action::Screens:
      break;
  }
  return run_screens();
}
