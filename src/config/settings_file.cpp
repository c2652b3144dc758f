/*
 * Keeps the four settings as scrambled lines in one file. Saving writes a temporary file and
 * renames it over the old one; loading shifts the bytes back into a temporary file and reads the
 * lines from there.
 */
#include "config/settings_file.h"

#include "runtime/text_file.h"
#include "util/scrambler.h"

namespace {

std::string scrambled(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(scramble_byte(static_cast<std::uint8_t>(c)));
  return out;
}

}  // namespace

void clear_settings_file() {
  TextFile f;
  text_bind(f, SETTINGS_FILE);
  text_create(f);
  text_close(f);
}

void save_settings(const Settings& s) {
  TemporaryFile copy("encode.$$$");
  TextFile f;
  text_bind(f, copy.name());
  text_create_fresh(f);
  // load_settings reads the lines by position, so both must keep this order. The line ends are
  // scrambled too.
  for (const std::string* field : {&s.sysop_name, &s.bbs_name, &s.lord_dir, &s.module_dir}) {
    text_write(f, scrambled(*field + "\r\n"));
  }
  // Synced and closed before the rename, so that the new name never stands for half-written
  // settings.
  text_sync(f);
  text_close(f);
  file_rename(copy.name(), SETTINGS_FILE);
  copy.done();
}

Settings load_settings() {
  TemporaryFile copy("decode.$$$");  // the settings in plain form, for the moment
  shift_copy(SETTINGS_FILE, copy.name(), static_cast<std::uint8_t>(-SCRAMBLE_KEY));
  TextFile f;
  text_bind(f, copy.name());
  text_open_read(f);
  Settings s;
  s.sysop_name = text_read_line(f);
  s.bbs_name = text_read_line(f);
  s.lord_dir = text_read_line(f);
  s.module_dir = text_read_line(f);
  text_close(f);
  file_erase(copy.name());
  copy.done();
  return s;
}
