// SPDX-License-Identifier: MIT
#include "screens/install_module.h"

#include "files/directory_handle.h"
#include "files/file_exists.h"
#include "rules/lord_files.h"
#include "rules/pending_change.h"
#include "rules/settings_file.h"
#include "rules/settings_lock.h"
#include "terminal/console.h"

namespace {

enum class Outcome { NoSettings, TooLong, Installed };

// Probe, load and append, under the lock that keeps a second installer
// out. The lock is let go before the screen waits, so that another run
// need not wait on a key or a pause. The current directory and LORD's are
// each walked once for all of it.
Outcome install_under_lock() {
  const DirectoriesHeld directories;
  const SettingsLock lock;
  // A change a killed run left here while it saved new settings is
  // finished before the settings are read.
  finish_change_left_here(false, false);
  if (!file_exists(SETTINGS_FILE)) return Outcome::NoSettings;
  return append_to_lord(load_settings()) ? Outcome::Installed : Outcome::TooLong;
}

// A problem the sysop mends on the configuration screen: in red, until a
// key is pressed.
void refuse(const char* text) {
  clear_screen();
  set_text_color(RED);
  write_line(text);
  read_key();
}

}  // namespace

void install_module() {
  switch (install_under_lock()) {
    case Outcome::NoSettings:
      refuse("Please run CONFIG first!!");
      return;
    case Outcome::TooLong:
      // LORD would read a cut line: nothing is written.
      refuse("Paths too long for LORD's 3RDPARTY.DAT, run CONFIG again!!");
      return;
    case Outcome::Installed:
      break;
  }
  clear_screen();
  set_text_color(LIGHT_BLUE);
  write_line("Quorix Orvek IGM successfully installed ...");
  pause(2000);
}
