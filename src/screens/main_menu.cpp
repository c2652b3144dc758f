// SPDX-License-Identifier: MIT
#include "screens/main_menu.h"

#include <string>

#include "process/exit_status.h"
#include "process/program_exit.h"
#include "screens/configure_screen.h"
#include "screens/install_module.h"
#include "terminal/console.h"

namespace {

// The bracketed rows go down in dark grey first; the cursor then returns to column 2 to set each
// white letter between its brackets.
void draw_main_menu() {
  clear_screen();
  set_text_color(DARK_GRAY);
  write_line(std::string(22, ' ') + "Quorix Orvek LORD IGM Installation");
  write_line(std::string(80, '\xFA'));  // the wrap leaves row 3 empty
  write_line("[ ] Configure Quorix Orvek");
  move_cursor(2, 4);
  set_text_color(WHITE);
  write_line("C");
  set_text_color(RED);
  move_cursor(29, 4);
  write_line("<- DO FIRST!");
  // The last write_line left the cursor at the start of row 5, so the next two entries fall on
  // rows 5 and 6 without a move.
  set_text_color(DARK_GRAY);
  write_line("[ ] Install IGM");
  write_line("[ ] Quit");
  set_text_color(WHITE);
  move_cursor(2, 5);
  write_line("I");
  move_cursor(2, 6);
  write_line("Q");
  // Leaves the cursor on row 8; the two empty lines in confirm_quit then bring its question to row
  // 10, where its fixed moves expect it.
  write_line("");
}

}  // namespace

void main_menu() {
  for (;;) {
    draw_main_menu();
    const std::uint8_t key = read_key();
    if (key == 'Q' || key == 'q') {
      confirm_quit();
    } else if (key == 'I' || key == 'i') {
      install_module();
    } else if (key == 'C' || key == 'c') {
      configure_screen();
    }
  }
}

void confirm_quit() {
  set_text_color(DARK_GRAY);
  write_line("");
  write_line("");
  write_line("Really Wanna Quit  Y/N  ?");
  // Columns 19 and 23 are blanks on either side of Y/N.
  move_cursor(19, 10);
  set_text_color(WHITE);
  write_line("[");
  move_cursor(23, 10);
  write_line("]");
  move_cursor(27, 10);
  const std::uint8_t key = read_key();
  if (key == 'Y' || key == 'y') end_program(EXIT_QUIT);
}
