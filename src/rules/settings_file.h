// SPDX-License-Identifier: MIT
// "ORVEK.DAT", the settings file: the four answers of the configuration
// screen, one line each ended by CR LF, every byte scrambled on disk.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_names.h"
#include "files/journal_record.h"
#include "rules/settings_lock.h"

struct Settings {
  std::string sysop_name;  // upper-cased
  std::string bbs_name;    // upper-cased
  std::string lord_dir;    // as typed, with its trailing separator
  std::string module_dir;  // as typed, with its trailing separator
};

inline constexpr const char* SETTINGS_FILE = "ORVEK.DAT";

// The fields in the order of the file's lines.
inline constexpr std::string Settings::*SETTINGS_LINES[] = {
    &Settings::sysop_name, &Settings::bbs_name, &Settings::lord_dir, &Settings::module_dir};

// The plain form of the settings, as the file holds them before scrambling:
// each field in the order of its line, followed by CR LF; nothing else.
std::string plain_settings(const Settings& s);

// Empties the settings file: a fresh empty file replaces it in one step (a
// link under its name is replaced, its target untouched). The empty file is
// left unscrambled.
void clear_settings_file();

// Writes the four fields in stored form: the scrambled lines go to
// "encode.$$$" and that replaces the settings file in one step.
void save_settings(const Settings& s);

// save_settings in two steps (the stage and the commit of the durable
// write), for a change that spans other files too: the new stored form is
// written and synced under "encode.$$$" first, while
// the settings file is untouched, and put in its place by commit(). Not
// committed, the copy is dropped, however the program ends: the settings
// file keeps every byte it had. Holds the lock of settings_lock.h.
class SettingsSave {
 public:
  explicit SettingsSave(const Settings& s);
  ~SettingsSave();
  SettingsSave(const SettingsSave&) = delete;
  SettingsSave& operator=(const SettingsSave&) = delete;

  // Renames the copy over the settings file and syncs the directory. No
  // signal cuts it short: what was changed beside it stays matched.
  void commit();
  // True once the new settings stand under the settings file's name (a
  // commit that failed after its rename, syncing the directory, included).
  bool in_place() const;
  // The save as a journal of a change beside it keeps it (the settings
  // file by its path from the root, the copy's name, the stored bytes), so
  // that a run that finishes that change puts the settings in place too.
  ReplacedFile replaced() const;

  struct Write;  // the durable write itself (files/durable_file.h)

 private:
  SettingsLock lock_;
  std::unique_ptr<Write> write_;
};

// Reads the four fields back. The caller has made sure the file exists. The
// stored file is not rewritten: it is unscrambled into "decode.$$$", read
// from there, and the copy removed. Missing lines load empty.
//
// All three hold the lock of settings_lock.h while they work, and a save or
// a load first clears away temporary copies an earlier run left behind.
Settings load_settings();

// Reads the four fields as load_settings does, writing nothing: the stored
// file is read whole and unscrambled in memory, so that a read-only or full
// directory can still be read from. For the commands. Holds the lock of
// settings_lock.h.
Settings read_settings();

// The settings a plain form holds, line by line as load_settings reads
// them: a line ends at CR (one LF after it skipped), the text at a byte 26,
// each line cut to 255 bytes, missing lines empty.
Settings settings_from_plain(std::string_view plain);

// The settings a save left staged under "encode.$$$" (a run killed while
// it saved them, its change to LORD's files journaled or about to be), read
// without writing anything; nothing when there is no such copy.
std::optional<Settings> staged_settings();
// Removes such a copy (where `staged` found one), once no journal left to
// finish names it, and the plain copy of a load a killed run left. Under
// the lock of settings_lock.h no run is using either.
void clear_staged_settings(bool staged);

// A dry run that found a change left pending which puts `f` in place: if
// `f` is this directory's settings file, the settings are read from then
// on as it would hold them (read_settings, settings_stored), so that the
// dry run decides as the real run, finishing the change first, does.
void foresee_settings(const ReplacedFile& f);
// The settings read from the file again, as every run starts.
void forget_foreseen_settings();

// True when the settings file is there, for the commands. Only "no such
// file" means no settings: a file that is there and cannot be opened is
// loaded all the same, and the load ends with the runtime error that says
// why, rather than the command going on as if nothing were stored. (The
// menu's install asks file_exists instead, and says "Please run CONFIG
// first!!" for a file it cannot open.)
bool settings_stored();
// The settings file was just found missing, under the lock, and nothing
// since can have put one in place: the next settings_stored of this
// holding of the lock answers so without a look.
void settings_missing_stands();
// A change is finished that may put settings in place: the next look is
// made.
void forget_settings_missing();
