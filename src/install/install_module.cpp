/*
 * Without a readable settings file it waits for a key and leaves; otherwise LORD's files are
 * written before success is shown.
 */
#include "install/install_module.h"

#include "runtime/console.h"
#include "util/file_exists.h"

void install_module() {
  if (!file_exists(SETTINGS_FILE)) {
    clear_screen();
    set_text_color(RED);
    write_line("Please run CONFIG first!!");
    read_key();
    return;
  }
  append_to_lord(load_settings());

  clear_screen();
  set_text_color(LIGHT_BLUE);
  write_line("Quorix Orvek IGM successfully installed ...");
  pause(2000);
}
