#include "install/install_module.h"

#include "runtime/console.h"
#include "runtime/text_file.h"
#include "util/file_exists.h"

std::string lord_entry(const Settings& s) {
  std::string program = s.module_dir + "ORVEK.EXE * " + s.lord_dir;
  if (program.size() > TEXT_MAX_LENGTH) program.resize(TEXT_MAX_LENGTH);
  // LORD's colour codes are a backquote and one character; they are LORD's.
  return program + "\r\n" + "`%Qu`7or`8ix O`7rv`%ek\r\n";
}

std::string lord_announcement() {
  return "  `8A crazed old man spread rumors about an old `%Q`7u`8or`7i`%x O`7r`8v`7e`%k ..\r\n" +
         std::string(33, ' ') + "`8\xFA`7\xF9`%\xFE`7\xF9`8\xFA\r\n";
}

void install_module() {
  if (!file_exists(SETTINGS_FILE)) {
    clear_screen();
    set_text_color(RED);
    write_line("Please run CONFIG first!!");
    read_key();
    return;
  }
  const Settings settings = load_settings();

  // Both of LORD's files are opened before either is written, and neither
  // is closed before both hold their new lines: a run that ends on the way
  // (a missing file, a full disk) takes back what it appended.
  TextFile registry;
  TextFile log;
  text_bind(registry, settings.lord_dir + "3RDPARTY.DAT");
  text_open_append(registry);
  text_bind(log, settings.lord_dir + "LOGNOW.TXT");
  text_open_append(log);
  text_write(registry, lord_entry(settings));
  text_write(log, lord_announcement());
  text_sync(registry);  // each text reaches its file in one write
  text_sync(log);
  text_close(registry);
  text_close(log);

  clear_screen();
  set_text_color(LIGHT_BLUE);
  write_line("Quorix Orvek IGM successfully installed ...");
  pause(2000);
}
