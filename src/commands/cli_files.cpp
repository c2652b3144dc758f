/*
 * Gathers what the commands need before they act: whether settings are stored, the settings
 * themselves, and the names and bytes of LORD's files. stored_settings loads only once
 * settings_stored has said yes. The file names are put straight after the LORD directory, so that
 * must end in its slash.
 */
#include "commands/cli_files.h"

#include "files/dos_error.h"
#include "files/text_file.h"
#include "files/whole_file.h"
#include "process/runtime_error.h"
#include "rules/file_exists.h"

bool settings_stored() {
  TextFile f;
  text_bind(f, SETTINGS_FILE);
  const int code = text_try_open_read(f);
  if (code == 0) text_close(f);
  return code != ERROR_FILE_NOT_FOUND;
}

std::optional<Settings> stored_settings(Report& report) {
  if (!settings_stored()) {
    report.problem(std::string(SETTINGS_FILE) +
                   " not found here: run 'orvek-install configure' in the IGM's directory first");
    return std::nullopt;
  }
  return load_settings();
}

std::string registry_name(const Settings& s) {
  return s.lord_dir + "3RDPARTY.DAT";
}

std::string log_name(const Settings& s) {
  return s.lord_dir + "LOGNOW.TXT";
}

bool lord_files_found(const Settings& s, Report& report) {
  bool found = true;
  for (const char* file : {"3RDPARTY.DAT", "LOGNOW.TXT"}) {
    // Goes on after a miss, so one run names both files.
    if (!file_exists(s.lord_dir + file)) {
      report.problem(std::string(file) + " not found in the LORD directory '" +
                     visible(s.lord_dir) + "'");
      found = false;
    }
  }
  return found;
}

std::string file_bytes(std::string_view name) {
  TextFile f;
  text_bind(f, name);
  text_open_read(f);
  text_lock(f);  // shared: no writer that honours it is half-way through
  std::string bytes = text_read_all(f);
  text_close(f);
  return bytes;
}

std::string plain_settings(const Settings& s) {
  // Four lines in a fixed order, each ended by CR LF; settings_edits in configure.cpp counts its
  // byte positions on this layout.
  return s.sysop_name + "\r\n" + s.bbs_name + "\r\n" + s.lord_dir + "\r\n" + s.module_dir + "\r\n";
}
