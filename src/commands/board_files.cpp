// SPDX-License-Identifier: MIT
#include "commands/board_files.h"

#include "files/file_exists.h"
#include "files/file_journal.h"
#include "rules/settings_fields.h"

std::optional<Settings> stored_settings(Report& report) {
  if (!settings_stored()) {
    report.problem(
        std::string(SETTINGS_FILE) +
            " not found here: run 'orvek-install configure' in the IGM's directory first",
        SETTINGS_FILE);
    return std::nullopt;
  }
  return read_settings();
}

bool lord_files_found(const Settings& s, const std::vector<const char*>& files, Report& report) {
  bool found = true;
  for (const char* file : files) {
    const std::string name = s.lord_dir + file;
    const FileAnswer a = file_readable(name);
    if (a.ok()) continue;
    if (a.missing()) {
      report.problem(
          not_found_in(file, "the LORD directory '" + printable_in_locale(s.lord_dir) + "'"), name);
    } else {
      report.problem("cannot read " + printable_in_locale(name) + ": " + a.reason, name);
    }
    found = false;
  }
  return found;
}

bool lord_file_writable(const std::string& name, LordWrite how, bool only_appends, Report& report,
                        bool* unjournaled) {
  // The first failure the change would meet: the file opened, then its
  // journal made beside it (or, for appends where no name may be made,
  // none).
  if (const FileAnswer a = file_writable(name); !a.ok()) {
    report.problem(std::string(how == LordWrite::Append ? "cannot append to " : "cannot rewrite ") +
                       printable_in_locale(name) + ": " + a.reason,
                   name);
    return false;
  }
  if (const FileAnswer a = directory_writable(name);
      !a.ok() && !goes_ahead_unjournaled(a.cause, only_appends)) {
    report.problem(
        "cannot write the change's journal beside " + printable_in_locale(name) + ": " + a.reason,
        name);
    return false;
  } else if (!a.ok()) {
    *unjournaled = true;
  }
  return true;
}

bool settings_writable(Report& report) {
  const FileAnswer a = directory_writable(SETTINGS_FILE);
  if (a.ok()) return true;
  report.problem(std::string("cannot save the settings in ") + SETTINGS_FILE + ": " + a.reason,
                 SETTINGS_FILE);
  return false;
}
