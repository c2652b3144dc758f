#include "screens/configure_screen.h"

#include <string>

#include "rules/file_exists.h"
#include "rules/settings_file.h"
#include "rules/upper_case.h"
#include "terminal/console.h"

namespace {

void draw_configuration_menu() {
  clear_screen();
  set_text_color(DARK_GRAY);
  write_line("Please enter your configuration information ...");
  write_line(std::string(80, '\xFA'));  // the wrap leaves row 3 empty
  write_line("[ ] Path to Lord");
  write_line("[ ] Path to Quorix Orvek IGM");
  write_line("[ ] Sysops Name");
  write_line("[ ] BBS Name");
  write_line("[ ] Quit & Save");
  write_line("");
  set_text_color(WHITE);
  int row = 4;
  for (const char* letter : {"L", "M", "S", "B", "Q"}) {
    move_cursor(2, row++);
    write_line(letter);
  }
}

// Asks for a directory until it holds `probe`. A miss is shown in
// `miss_color` for two seconds.
std::string ask_directory(const char* prompt, const char* probe, const char* miss,
                          std::uint8_t miss_color) {
  for (;;) {
    set_text_color(DARK_GRAY);
    write_line("");
    write_line(prompt);
    const std::string dir = read_line();
    if (file_exists(dir + probe)) return dir;
    set_text_color(miss_color);
    write_line(std::string(miss) + dir);
    pause(2000);
  }
}

std::string ask_name(const char* prompt) {
  set_text_color(DARK_GRAY);
  write_line("");
  write_line(prompt);
  return upper_case(read_line());
}

}  // namespace

void configure_screen() {
  clear_settings_file();  // the old settings are gone from here on
  Settings record;        // a field not set during this visit is saved empty
  for (;;) {
    draw_configuration_menu();
    const std::uint8_t key = read_key();
    if (key == 'L' || key == 'l') {
      record.lord_dir = ask_directory("Please enter full path to your LORD dir (including slash) :",
                                      "3RDParty.dat", "3RDParty.DAT not found in ", RED);
    } else if (key == 'M' || key == 'm') {
      record.module_dir =
          ask_directory("Please enter full path to this IGM (including slash) :", "ORVEKCFG.EXE",
                        "Main Executables not found in ", DARK_GRAY);
    } else if (key == 'S' || key == 's') {
      record.sysop_name = ask_name("Please enter your name :");
    } else if (key == 'B' || key == 'b') {
      record.bbs_name = ask_name("Please enter BBS name :");
    } else if (key == 'Q' || key == 'q') {
      save_settings(record);
      return;
    }
  }
}
