#include "screens/install_module.h"

#include "files/file_exists.h"
#include "rules/lord_files.h"
#include "rules/settings_file.h"
#include "rules/settings_lock.h"
#include "terminal/console.h"

namespace {

// Probe, load and append, under the lock that keeps a second installer
// out; false when there are no settings. The lock is let go before the
// screen waits, so that another run need not wait on a key or a pause.
bool install_under_lock() {
  const SettingsLock lock;
  if (!file_exists(SETTINGS_FILE)) return false;
  append_to_lord(load_settings());
  return true;
}

}  // namespace

void install_module() {
  if (!install_under_lock()) {
    clear_screen();
    set_text_color(RED);
    write_line("Please run CONFIG first!!");
    read_key();
    return;
  }
  clear_screen();
  set_text_color(LIGHT_BLUE);
  write_line("Quorix Orvek IGM successfully installed ...");
  pause(2000);
}
