#include "rules/settings_file.h"

#include "files/disk_io.h"
#include "files/dos_error.h"
#include "files/text_file.h"
#include "rules/scrambler.h"
#include "rules/settings_lock.h"

namespace {

constexpr const char* kEncodeCopy = "encode.$$$";
constexpr const char* kDecodeCopy = "decode.$$$";

// Copies left by a run that was killed before it could clear them away.
// Under the lock no other run is using them.
void clear_stale_copies() {
  file_clear_stale(kEncodeCopy);
  file_clear_stale(kDecodeCopy);
}

// A fresh file holding `stored`, on the disk under the copy's name.
void write_copy(const TemporaryFile& copy, const std::string& stored) {
  TextFile f;
  text_bind(f, copy.name());
  text_create_fresh(f);
  text_write(f, stored);
  text_sync(f);
  text_close(f);
}

// Puts the copy in the settings file's place in one step: whatever was
// under the name (a link included) is replaced, never written through.
void put_in_place(TemporaryFile& copy) {
  file_rename(copy.name(), SETTINGS_FILE);
  copy.done();
}

// Replaces the settings file in one step by a fresh file holding `stored`.
void replace_settings_file(const std::string& stored) {
  TemporaryFile copy(kEncodeCopy);
  write_copy(copy, stored);
  put_in_place(copy);
}

std::string stored_form(const Settings& s) {
  std::string stored = plain_settings(s);
  for (char& c : stored) c = shift_byte(c, SCRAMBLE_KEY);
  return stored;
}

}  // namespace

std::string plain_settings(const Settings& s) {
  std::string plain;
  for (const auto field : SETTINGS_LINES) plain += s.*field + "\r\n";
  return plain;
}

void clear_settings_file() {
  const SettingsLock lock;
  replace_settings_file("");
}

void save_settings(const Settings& s) {
  SettingsSave(s).commit();
}

SettingsSave::SettingsSave(const Settings& s) : copy_(kEncodeCopy) {
  clear_stale_copies();
  write_copy(copy_, stored_form(s));
  into_place_.emplace(copy_.name(), SETTINGS_FILE);
}

void SettingsSave::commit() {
  const OnTheWayOut uncut;
  into_place_->rename();
  copy_.done();
}

Settings load_settings() {
  const SettingsLock lock;
  clear_stale_copies();
  TemporaryFile copy(kDecodeCopy);  // the settings in plain form, for the moment
  shift_copy(SETTINGS_FILE, copy.name(), UNSCRAMBLE_SHIFT);
  TextFile f;
  text_bind(f, copy.name());
  text_open_read(f);
  Settings s;
  for (const auto field : SETTINGS_LINES) s.*field = text_read_line(f);
  text_close(f);
  file_erase(copy.name());
  copy.done();
  return s;
}

Settings settings_from_plain(std::string_view plain) {
  TextFile f;
  text_open_bytes(f, SETTINGS_FILE, plain);
  Settings s;
  for (const auto field : SETTINGS_LINES) s.*field = text_read_line(f);
  text_close(f);
  return s;
}

Settings read_settings() {
  const SettingsLock lock;
  TextFile f;
  text_bind(f, SETTINGS_FILE);
  text_open_read(f);
  const std::string plain = shifted_text(f, UNSCRAMBLE_SHIFT);
  text_close(f);
  return settings_from_plain(plain);
}

bool settings_stored() {
  TextFile f;
  text_bind(f, SETTINGS_FILE);
  const int code = text_try_open_read(f);
  if (code == 0) text_close(f);
  return code != ERROR_FILE_NOT_FOUND;
}
