// SPDX-License-Identifier: MIT
#include "rules/settings_file.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "files/disk_io.h"
#include "files/dos_error.h"
#include "files/durable_file.h"
#include "files/file_exists.h"
#include "files/text_file.h"
#include "rules/settings_lock.h"
#include "rules/shift_copy.h"
#include "text/ascii_case.h"

namespace {

constexpr const char* kEncodeCopy = "encode.$$$";
constexpr const char* kDecodeCopy = "decode.$$$";

// The holding of the lock under which the look for a killed run's copies
// (staged_settings, clear_staged_settings) found neither in any spelling:
// the first save or load under it has none to clear.
int none_left_in = 0;
int encode_missing_in = 0;

// Copies left by a run that was killed before it could clear them away.
// Under the lock no other run is using them.
void clear_stale_copies() {
  const int holding = settings_lock_holding();
  const bool none_left = holding != 0 && none_left_in == holding;
  none_left_in = 0;
  if (none_left) return;
  file_clear_stale(kEncodeCopy);
  file_clear_stale(kDecodeCopy);
}

std::string stored_form(const Settings& s) {
  std::string stored = plain_settings(s);
  for (char& c : stored) c = shift_byte(c, SCRAMBLE_KEY);
  return stored;
}

}  // namespace

namespace {

// A dry run's settings as a change left pending would put them in place
// (foresee_settings): what the real run, finishing it first, reads.
std::optional<std::string> foreseen;

// The holding of the lock under which the settings file was found missing
// with nothing able to put one in place since (settings_missing_stands):
// the next look answers so once.
int missing_in = 0;

// The settings file of the current directory by its path from the root.
std::string settings_path() {
  std::string here(PATH_MAX, '\0');
  if (::getcwd(here.data(), here.size()) == nullptr) {
    file_fail(errno, false, "open the directory of", SETTINGS_FILE);
  }
  here.resize(std::strlen(here.c_str()));
  if (here.empty() || here.back() != '/') here += '/';
  return here + SETTINGS_FILE;
}

}  // namespace

// The settings file replaced in one step by a fresh file, through the
// durable write: whatever was under the name (a link included) is
// replaced, never written through. The directory and both names are found
// when the copy is staged, so that its commit has only the rename and the
// directory's sync left to fail.
struct SettingsSave::Write {
  CheckedDirectory dir{SETTINGS_FILE};
  DurableFile file{dir, dir.file(), kEncodeCopy, 0666};

  std::string stored;

  explicit Write(std::string bytes) : stored(std::move(bytes)) {
    // The board account's settings stay its own, when root saves them too.
    file.keep_ownership();
    if (const int e = file.stage(stored); e != 0) {
      file_fail(e, true, file.failed_verb(), kEncodeCopy);
    }
  }
  void commit() {
    missing_in = 0;
    if (const int e = file.commit(); e != 0) file_fail(e, true, file.failed_verb(), SETTINGS_FILE);
  }
};

namespace {

void replace_settings_file(const std::string& stored) {
  SettingsSave::Write(stored).commit();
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

SettingsSave::SettingsSave(const Settings& s) {
  clear_stale_copies();
  write_ = std::make_unique<Write>(stored_form(s));
}

SettingsSave::~SettingsSave() = default;

void SettingsSave::commit() {
  const OnTheWayOut uncut;
  write_->commit();
}

bool SettingsSave::in_place() const {
  return write_->file.in_place();
}

ReplacedFile SettingsSave::replaced() const {
  // By its path from the root, so that a run in any directory finds the
  // file again.
  std::string path = settings_path();
  path.replace(path.rfind('/') + 1, std::string::npos, write_->dir.file());
  return ReplacedFile{path, kEncodeCopy, write_->stored};
}

Settings load_settings() {
  const SettingsLock lock;
  clear_stale_copies();
  // The settings in plain form, for the moment.
  ShiftCopy copy(SETTINGS_FILE, kDecodeCopy, UNSCRAMBLE_SHIFT);
  TextFile f;
  text_bind(f, copy.name());
  text_open_read(f);
  Settings s;
  for (const auto field : SETTINGS_LINES) s.*field = text_read_line(f);
  text_close(f);
  copy.erase();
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

void foresee_settings(const ReplacedFile& f) {
  const std::size_t slash = f.path.find_last_of('/');
  const std::string mine = settings_path();
  if (slash == std::string::npos || f.path.substr(0, slash) != mine.substr(0, mine.rfind('/')) ||
      !same_ignoring_case(f.path.substr(slash + 1), SETTINGS_FILE)) {
    return;
  }
  foreseen = f.bytes;
}

void forget_foreseen_settings() {
  foreseen.reset();
}

Settings read_settings() {
  if (foreseen) {
    TextFile f;
    text_open_bytes(f, SETTINGS_FILE, *foreseen);
    const std::string plain = shifted_text(f, UNSCRAMBLE_SHIFT);
    text_close(f);
    return settings_from_plain(plain);
  }
  const SettingsLock lock;
  TextFile f;
  text_bind(f, SETTINGS_FILE);
  text_open_read(f);
  const std::string plain = shifted_text(f, UNSCRAMBLE_SHIFT);
  text_close(f);
  return settings_from_plain(plain);
}

std::optional<Settings> staged_settings() {
  TextFile f;
  text_bind(f, kEncodeCopy);
  if (const int code = text_try_open_read(f); code != 0) {
    if (code == ERROR_FILE_NOT_FOUND) encode_missing_in = settings_lock_holding();
    return std::nullopt;
  }
  const std::string plain = shifted_text(f, UNSCRAMBLE_SHIFT);
  text_close(f);
  return settings_from_plain(plain);
}

void clear_staged_settings(bool staged) {
  if (staged) file_clear_stale(kEncodeCopy);
  // Looked for first, so that a read-only directory sees no erase.
  const FileAnswer decode = file_looked_for(kDecodeCopy);
  if (decode.ok()) file_clear_stale(kDecodeCopy);
  const int holding = settings_lock_holding();
  if (holding != 0 && !staged && encode_missing_in == holding && decode.missing()) {
    none_left_in = holding;
  }
  encode_missing_in = 0;
}

bool settings_stored() {
  if (foreseen) return true;
  const int holding = settings_lock_holding();
  const bool missing = holding != 0 && missing_in == holding;
  missing_in = 0;
  if (missing) return false;
  TextFile f;
  text_bind(f, SETTINGS_FILE);
  const int code = text_try_open_read(f);
  if (code == 0) text_close(f);
  return code != ERROR_FILE_NOT_FOUND;
}

void settings_missing_stands() {
  missing_in = settings_lock_holding();
}

void forget_settings_missing() {
  missing_in = 0;
}
