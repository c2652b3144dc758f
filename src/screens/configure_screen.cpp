// SPDX-License-Identifier: MIT
#include "screens/configure_screen.h"

#include <string>

#include "rules/settings_fields.h"
#include "rules/typed_text.h"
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

// Asks for a directory until it holds the field's file. A miss is shown in
// `miss_color` for two seconds. The probe only looks: a file behind an
// unsafe path is a miss like a missing one, and the sysop is asked again.
std::string ask_directory(const SettingsField& field, const char* prompt, std::uint8_t miss_color) {
  for (;;) {
    set_text_color(DARK_GRAY);
    write_line("");
    write_line(prompt);
    const std::string dir = field_value(field, read_line(TYPED_TEXT_MAX_LENGTH));
    if (directory_passes(*field.probe, dir, UnsafeProbe::AnswersNotFound)) return dir;
    set_text_color(miss_color);
    write_line(not_found_in(field.probe->missing, dir));
    pause(2000);
  }
}

std::string ask_name(const SettingsField& field, const char* prompt) {
  set_text_color(DARK_GRAY);
  write_line("");
  write_line(prompt);
  return field_value(field, read_line(TYPED_TEXT_MAX_LENGTH));
}

}  // namespace

void configure_screen() {
  clear_settings_file();  // the old settings are gone from here on
  Settings record;        // a field not set during this visit is saved empty
  for (;;) {
    draw_configuration_menu();
    const std::uint8_t key = read_key();
    if (key == 'L' || key == 'l') {
      record.lord_dir = ask_directory(
          LORD_DIR_FIELD, "Please enter full path to your LORD dir (including slash) :", RED);
    } else if (key == 'M' || key == 'm') {
      // The module's miss has no colour of its own: it stays dark grey.
      record.module_dir = ask_directory(
          MODULE_DIR_FIELD, "Please enter full path to this IGM (including slash) :", DARK_GRAY);
    } else if (key == 'S' || key == 's') {
      record.sysop_name = ask_name(SYSOP_NAME_FIELD, "Please enter your name :");
    } else if (key == 'B' || key == 'b') {
      record.bbs_name = ask_name(BBS_NAME_FIELD, "Please enter BBS name :");
    } else if (key == 'Q' || key == 'q') {
      save_settings(record);
      return;
    }
  }
}
