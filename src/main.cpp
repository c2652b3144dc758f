// SPDX-License-Identifier: MIT
// orvek-install: registers the Quorix Orvek IGM with LORD. With no
// arguments it runs its screens; with arguments, the command line.

#include <clocale>
#include <string>

#include "commands/command_line.h"
#include "commands/drive_options.h"
#include "commands/run_command.h"
#include "process/exit_status.h"
#include "process/problem_line.h"
#include "process/program_exit.h"
#include "screens/run_screens.h"

namespace {

// The menus find every DOS name through the drive map asked for; one that
// cannot be had ends the program before the terminal is touched.
int run_menus(const CommandLine& line) {
  try {
    std::string problem;
    if (!use_drive_map(line, &problem)) {
      tell_problem(problem);
      return EXIT_CHECK_FAILED;
    }
  } catch (const ProgramExit& end) {
    return finish_program(end);
  }
  return run_screens();
}

}  // namespace

int main(int argc, char** argv) {
  // Only the character set is taken from the environment: it decides how
  // glyphs are sent and how typed text is read. The program's text is its
  // own, in English, and loading the locale's other categories would cost
  // more than the rest of start-up.
  std::setlocale(LC_CTYPE, "");
  const CommandLine line = parse_command_line(argc, argv);
  if (line.action == CommandLine::Action::Screens) return run_menus(line);
  return run_command_line(line);
}
