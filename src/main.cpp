// SPDX-License-Identifier: MIT
// orvek-install: registers the Quorix Orvek IGM with LORD. With no
// arguments it runs its screens; with arguments, the command line.

#include <clocale>

#include "commands/command_line.h"
#include "commands/run_command.h"
#include "screens/run_screens.h"

int main(int argc, char** argv) {
  // Only the character set is taken from the environment: it decides how
  // glyphs are sent and how typed text is read. The program's text is its
  // own, in English, and loading the locale's other categories would cost
  // more than the rest of start-up.
  std::setlocale(LC_CTYPE, "");
  const CommandLine line = parse_command_line(argc, argv);
  if (line.action == CommandLine::Action::Screens) return run_screens();
  return run_command_line(line);
}
