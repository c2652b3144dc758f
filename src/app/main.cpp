// orvek-install: registers the Quorix Orvek IGM with LORD.

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/main_menu.h"
#include "runtime/console.h"
#include "runtime/program_exit.h"
#include "runtime/signals.h"
#include "runtime/terminal.h"

int main(int argc, char** argv) {
  if (auto text = command_line_text(argc, argv)) {
    // A help text that could not be written (a closed pipe, a full disk) is
    // a failure, as for any Unix tool.
    const bool written = std::fputs(text->c_str(), stdout) != EOF && std::fflush(stdout) == 0;
    return written ? 0 : 1;
  }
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
  try {
    main_menu();
  } catch (const ProgramExit& end) {
    console_stop();
    if (end.signal != 0) signals_die_by(end.signal);
    return end.status;
  } catch (...) {
    console_stop();
    throw;
  }
  console_stop();
  return 0;
}
