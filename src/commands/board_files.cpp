#include "commands/board_files.h"

#include "rules/file_exists.h"
#include "rules/settings_fields.h"

std::optional<Settings> stored_settings(Report& report) {
  if (!settings_stored()) {
    report.problem(std::string(SETTINGS_FILE) +
                   " not found here: run 'orvek-install configure' in the IGM's directory first");
    return std::nullopt;
  }
  return load_settings();
}

bool lord_files_found(const Settings& s, const std::vector<const char*>& files, Report& report) {
  bool found = true;
  for (const char* file : files) {
    if (!file_exists(s.lord_dir + file)) {
      report.problem(not_found_in(file, "the LORD directory '" + shown_name(s.lord_dir) + "'"));
      found = false;
    }
  }
  return found;
}
